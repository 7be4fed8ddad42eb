// What a copy onto a volume left there, read back into a host folder and held
// against what was given: every entry of the source under its own name in
// its folder, each file with its own bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Tessor::taval {

class CopySource;

class CopiedTree {
public:
    // `readBack` is the folder the volume's root was read into. Why the
    // first entry of `what` that is not there as it was given is not: it
    // changed meanwhile, or the volume reads it back otherwise; empty when
    // all are there, nothing when `stop` (asked before each entry) ended the look.
    static std::optional<std::string> firstDifference(const CopySource& what, const std::string& readBack,
                                                      const std::function<bool()>& stop);
};

}  // namespace Tessor::taval
