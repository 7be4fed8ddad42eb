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
    // Why the volume would not keep `name` (UTF-8, held by a long name) as
    // given: it ends in a dot or a blank, which the volume drops; it holds a
    // character beyond U+FFFF, which the copy tool cannot store; it is a
    // reserved device name. Empty when it keeps it.
    [[nodiscard]] static std::string whyNotKept(const std::string& name);
    // `name` (UTF-8) as the volume tells names apart: without its trailing
    // dots and blanks, its letters of one case. Names of one folder with the
    // same key are one name on the volume.
    static std::wstring volumeKey(const std::string& name);
    [[nodiscard]] static bool isUtf8(const std::string& text);
};

}  // namespace Tessor::taval
