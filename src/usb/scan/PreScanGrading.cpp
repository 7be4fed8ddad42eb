/*
 * Picks one pre-scan mode from per-mode error and difference counts. chooseMode ranks modes by
 * difference count and filters by errors and grade, while chooseTlcMode weights differences by
 * mode key and takes the lowest ratio.
 */
#include "usb/scan/PreScanGrading.h"

#include <algorithm>
#include <utility>

namespace Tessor::usb {

// Counts how many steps above the threshold the count exceeds, capped at 5: with threshold 4.096,
// 50 differences pass 4.096 and 34.096 but not 84.096, so the grade is 2.
int PreScanGrading::grade(int differences, double threshold)
{
    static constexpr double kSteps[] = {0, 30, 80, 160, 260};
    int g = 0;
    while (g < 5 && differences > threshold + kSteps[g]) {
        ++g;
    }
    return g;
}

std::optional<int> PreScanGrading::chooseMode(const std::vector<PreScanCounts>& modes, int reference,
                                              int sectorsPerPage)
{
    struct Position {
        int errors;
        int differences;
        int index;
    };
    const int n = static_cast<int>(modes.size());
    if (n == 0) {
        return std::nullopt;
    }
    std::vector<Position> sorted;
    for (int i = 0; i < n; ++i) {
        sorted.push_back({modes[i].errors, modes[i].differences, i});
    }
    // All blocks and all pages measure more pages than any other mode.
    sorted[0].differences /= sectorsPerPage < 16 ? 2 : 3;
    // Each position keeps its mode index through the exchange sort, so equal
    // error counts never swap which mode is credited.
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            if (sorted[j].differences < sorted[i].differences) {
                std::swap(sorted[i], sorted[j]);
            }
        }
    }
    // None is returned only when every position holds 2 × reference errors and still holds the
    // difference count of the mode at the same index.
    bool allFailed = true;
    for (int i = 0; i < n; ++i) {
        allFailed = allFailed && sorted[i].differences == modes[i].differences && sorted[i].errors == 2 * reference;
    }
    if (allFailed) {
        return std::nullopt;
    }
    const double threshold = reference * 0.001;
    // Modes with more errors than 1.98 × reference are passed over: for reference 1000, the cap is
    // 1980. If every mode passes it, index 0 is returned.
    const int cap = reference * 198 / 100;
    int i = 0;
    while (i < n && sorted[i].errors > cap) {
        ++i;
    }
    if (i == n) {
        return 0;
    }
    const auto gradeAt = [&](int p) { return p < n ? grade(sorted[p].differences, threshold) : 0; };
    int best = i;
    // Walks on while the next position has the same grade as the current best, taking it when its
    // errors are no more; equal errors go to the later position.
    while (i < n - 1 && gradeAt(i + 1) == gradeAt(best)) {
        if (sorted[i + 1].errors <= sorted[best].errors) {
            best = i + 1;
        }
        ++i;
    }
    return sorted[best].index;
}

std::optional<int> PreScanGrading::chooseTlcMode(const std::vector<PreScanCounts>& modes, const std::vector<int>& keys,
                                                 int sampled, int sectorsPerBlock)
{
    const int n = static_cast<int>(modes.size());
    // The penalty applies only when mode 0 has errors below three eighths of the sample; it then
    // adds one block of sectors to every key other than 1 and 18.
    const bool penalty = n > 0 && modes[0].errors < 3 * sampled / 8;
    const int bound = 63 * sampled / 64;
    std::optional<int> choice;
    double lowest = 0;
    for (int i = 0; i < n; ++i) {
        const int key = keys[i];
        int d = modes[i].differences;
        if (key == 19 || key == 21) {
            d = d * 3 / 2;
        } else if (key == 20 || key == 22) {
            d = d * 3;
        } else if (key != 1 && key != 18) {
            d = d * 2;
        }
        if (penalty && key != 1 && key != 18) {
            d += sectorsPerBlock;
        }
        if (modes[i].errors >= bound) {
            continue;
        }
        // Example with sampled 1024: key 1, d 100, errors 50 gives 100 / 1074 ≈ 0.093. Key 20 with
        // raw d 40 becomes 120; with errors 10 it gives 120 / 1134 ≈ 0.106, so key 1 wins. Ties
        // keep the earlier mode. `keys` needs an entry for every mode.
        const double ratio = static_cast<double>(d) / (d - modes[i].errors + sampled);
        if (!choice || ratio < lowest) {
            choice = i;
            lowest = ratio;
        }
    }
    return choice;
}

}  // namespace Tessor::usb
