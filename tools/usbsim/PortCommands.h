// usbsim commands on the ports folder of a running tool: plug, unplug.
#pragma once

#include <string>
#include <vector>

// Each returns the process exit code and writes its errors to stderr.
int plugDevice(std::vector<std::string> args);
int unplugDevice(std::vector<std::string> args);
