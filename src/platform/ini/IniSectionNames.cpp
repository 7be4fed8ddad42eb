#include "platform/ini/IniSectionNames.h"

#include <cstring>

#include "platform/ini/Ini.h"

namespace Tessor::IO {

namespace {

constexpr unsigned FIRST_BUFFER = 4096;

}  // namespace

std::vector<std::string> iniSectionNames(const std::string& fileName)
{
    std::vector<char> buffer(FIRST_BUFFER);
    // The call answers size - 2 when it cut the list; one that fills the
    // buffer exactly is read again into a larger one.
    while (GetPrivateProfileSectionNamesA(buffer.data(), static_cast<unsigned>(buffer.size()), fileName.c_str()) ==
           buffer.size() - 2) {
        buffer.assign(buffer.size() * 2, '\0');
    }
    std::vector<std::string> names;
    for (const char* name = buffer.data(); *name != '\0'; name += std::strlen(name) + 1) {
        names.emplace_back(name);
    }
    return names;
}

}  // namespace Tessor::IO
