// usbsim commands on one device folder: create, ini-section, export.
#pragma once

#include <string>
#include <vector>

// Each returns the process exit code and writes its errors to stderr.
int createDevice(std::vector<std::string> args);
int printIniSection(std::vector<std::string> args);
int exportDevice(std::vector<std::string> args);
