/*
 * Decides whether a whole-device page index is one where a configuration-table page may stand. The
 * 8-step check walks its rising candidates stage by stage and stops at the first one past n. The
 * V31 check binary-searches a rising list that is built once per width and chosen by the mode byte
 * that v31Mode assembles.
 */
#include "usb/cfg/CfgPageSteps.h"

#include <algorithm>

#include "schema/base/Log.h"
#include "usb/cfg/EccRule.h"

namespace Tessor::usb {

namespace {

constexpr int kStages8 = 11;
constexpr int kSteps8 = 32;
constexpr int kStagesV31 = 6;

}  // namespace

bool CfgPageSteps::cfgTable8StepCheck(int n)
{
    if (n < 0) {
        return false;
    }
    for (int r = 0; r < kStages8; ++r) {
        for (int k = 0; k < kSteps8; ++k) {
            // Each stage r starts at 1024 x (2^r - 1) and steps by 32 x 2^r, with odd k one page
            // further on. So r=0 gives 0, 33, 64 and on, r=1 gives 1024, 1089 and on, and the last
            // candidate, r=10 with k=31, is LAST_8_STEP.
            const int x = 1024 * ((1 << r) - 1) + k * (32 << r) + k % 2;
            if (n == x) {
                return true;
            }
            if (n < x) {
                return false;
            }
        }
    }
    return false;
}

const std::vector<uint32_t>& CfgPageSteps::v31Positions(uint8_t m)
{
    static const auto walk = [](uint32_t base, int perStage) {
        std::vector<uint32_t> positions;
        uint32_t x = 0;
        for (int t = 0; t < kStagesV31 * perStage; ++t) {
            positions.push_back(x);
            x += (base << (t / perStage)) + 13;
        }
        return positions;
    };
    // Never destroyed: device threads may still look a page up while the process exits.
    static const auto* const narrow = new std::vector<uint32_t>(walk(64, 256));
    static const auto* const wide = new std::vector<uint32_t>(walk(128, 128));
    return m > 1 ? *wide : *narrow;
}

bool CfgPageSteps::v31CfgTable8stepCheck(int n, uint8_t m)
{
    const std::vector<uint32_t>& positions = v31Positions(m);
    // A negative n casts to at least 2^31, which is above every position, so it is never found.
    return std::binary_search(positions.begin(), positions.end(), static_cast<uint32_t>(n));
}

uint8_t CfgPageSteps::v31Mode(int flashMode, int eccOpen, int sectorsPerPage, uint32_t flashId)
{
    const int e = usesTwelveBitEcc(sectorsPerPage, flashId) ? 1 : eccOpen;
    const uint8_t m = static_cast<uint8_t>(2 * flashMode + e);
    CPLOG(7, "bCnt = %d   EccOpen = %d", m, e);
    return m;
}

}  // namespace Tessor::usb
