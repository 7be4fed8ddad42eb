#include <gtest/gtest.h>

#include "usb/cmd/TlcDeviceFixture.h"
#include "usb/cmd/TlcPartnerPages.h"

using Tessor::schema::BaseAddress;
using Tessor::usb::TlcPartnerPages;

namespace {

TEST(TlcPartnerPagesTest, PartnerTable)
{
    struct Case {
        int realPages;
        std::vector<std::pair<int, int>> partners;
        std::vector<int> none;
    };
    const Case cases[] = {
        {192, {{4, 1}, {7, 3}, {10, 6}, {190, 186}, {191, 189}}, {0, 1, 2, 3, 5, 6, 8, 189, 192}},
        {94, {{6, 2}, {9, 5}, {93, 89}}, {0, 1, 2, 3, 4, 5, 7, 8, 92, 94, 96}},
        {128, {}, {4, 6, 7, 10, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.realPages);
        for (auto [p, q] : c.partners) {
            EXPECT_EQ(TlcPartnerPages::partnerPage(c.realPages, p), std::optional<int>(q)) << p;
        }
        for (int p : c.none) {
            EXPECT_EQ(TlcPartnerPages::partnerPage(c.realPages, p), std::nullopt) << p;
        }
    }
    int partners = 0;
    for (int p = 0; p < 192; ++p) {
        partners += TlcPartnerPages::partnerPage(192, p) ? 1 : 0;
    }
    EXPECT_EQ(partners, 64);  // 4, 191 and 62 of the 7 + 3j pages
}

// A duplicate goes to the partner in the target's own chip and block,
// unless a system page sits there; system pages of other blocks and
// missing ones do not matter.
TEST_F(TlcOnDevice, DuplicateOnlyWhereNoSystemPageSits)
{
    Sptr<BaseAddress> partner =
        TlcPartnerPages::_allocatAdd(device, {at(21, 6), Sptr<BaseAddress>()}, at(64 + 20, 10, 2));
    ASSERT_TRUE(partner);
    EXPECT_EQ(partner->getChipNo(), 1);
    EXPECT_EQ(partner->getBlockNo(), 20);
    EXPECT_EQ(partner->getPageNo(), 6);
    EXPECT_EQ(partner->getSectorNo(), 2);

    EXPECT_FALSE(TlcPartnerPages::_allocatAdd(device, {at(21, 6), at(20, 6)}, at(20, 10)));
    EXPECT_FALSE(TlcPartnerPages::_allocatAdd(device, {}, at(20, 9)));
}

}  // namespace
