// How a host file's name (UTF-8) is kept in a FAT directory by the copy: a
// name of the 8.3 form in plain ASCII whose letters are of one case in its
// base and in its extension is kept as a short name alone, with the case
// told by the entry; every other name gets a long name beside a short alias.
// Names are told apart as mtools tells them, which reads the copy back, and
// as Windows does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Tessor::taval {

class FatName {
public:
    // The 11 bytes of a short name, base and extension padded with blanks.
    using ShortBytes = std::array<char, 11>;
    // A name kept as a short name alone, and the entry's case flags that
    // give back its lower-case base or extension.
    struct ShortForm {
        ShortBytes bytes;
        uint8_t caseFlags;
    };
    static std::optional<ShortForm> shortForm(const std::string& name);
    // The name's UTF-16 units, as a long name holds them.
    static std::u16string longName(const std::string& name);
    // The 32-byte directory entries `name` takes.
    static uint64_t directoryEntries(const std::string& name);
    // Why no FAT long name holds `name`: it is no UTF-8, or holds a control
    // character or one of " * / : < > ? \ |. Empty when one can.
    [[nodiscard]] static std::string whyNotHeld(const std::string& name);
    // Why the volume would not keep `name` (held by a long name) as given:
    // it ends in a dot or a blank, which the volume drops; it holds a
    // character beyond U+FFFF, which mtools does not read back; it is a name
    // Windows reserves for a device. Empty when it keeps it.
    [[nodiscard]] static std::string whyNotKept(const std::string& name);
    // `name` as the volume's readers tell names apart: without its trailing
    // dots and blanks, each character folded to lower case as mtools folds
    // it (so the Kelvin sign is a k and the dotted capital I an i). Names of
    // one folder with the same key are one name on the volume.
    static std::wstring volumeKey(const std::string& name);
    // `name` as Windows tells names apart: without its trailing dots and
    // blanks, each UTF-16 unit in capitals by its upper-case table (so both
    // small sigmas are one). Names of one folder with the same key are one
    // name there.
    static std::u16string windowsKey(const std::string& name);
    [[nodiscard]] static bool isUtf8(const std::string& text);
};

}  // namespace Tessor::taval
