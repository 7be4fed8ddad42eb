// The section names of an INI file as a list, read through the platform's
// call with a buffer that grows until the whole list fits.
#pragma once

#include <string>
#include <vector>

namespace Tessor::IO {

// Every section name in file order, however many and however long; none for
// a file that is missing or cannot be read.
std::vector<std::string> iniSectionNames(const std::string& fileName);

}  // namespace Tessor::IO
