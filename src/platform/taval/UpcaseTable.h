// The upper-case table Windows compares FAT names by (the one exFAT volumes
// are formatted with): each UTF-16 unit to its capital, or to itself. It
// differs from Unicode's own mapping: the micro sign, the dotless i and the
// long s keep their forms, and both small sigmas are the capital sigma.
#pragma once

namespace Tessor::taval {

class UpcaseTable {
public:
    static char16_t upper(char16_t unit);
};

}  // namespace Tessor::taval
