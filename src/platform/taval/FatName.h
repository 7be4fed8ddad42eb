// How the copy tool (mtools, in a UTF-8 locale) names a host file in a FAT
// directory: a name of the 8.3 form whose letters are of one case in its
// base and in its extension, and whose capitals all lie in code page 850,
// is kept as a short name alone; every other name gets a long name beside
// its short one.
#pragma once

#include <cstdint>
#include <string>

namespace Tessor::taval {

class FatName {
public:
    // `name` (UTF-8) is kept as a short name alone with a byte of code
    // page 850 beyond ASCII: readers of another code page show it otherwise.
    static bool shortNameBeyondAscii(const std::string& name);
    // The 32-byte directory entries `name` (UTF-8) takes.
    static uint64_t directoryEntries(const std::string& name);
    // Why no FAT long name holds `name`: it is no UTF-8, or holds a control
    // character or one of " * / : < > ? \ |. Empty when one can.
    [[nodiscard]] static std::string whyNotHeld(const std::string& name);
    [[nodiscard]] static bool isUtf8(const std::string& text);
};

}  // namespace Tessor::taval
