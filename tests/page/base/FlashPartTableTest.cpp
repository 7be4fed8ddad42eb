// The flash parts offered for selection, read from the flash-chip table.
#include <gtest/gtest.h>

#include <fstream>

#include "page/base/FlashPartTable.h"
#include "support/TempFolder.h"

namespace {

using Tessor::page::FlashPart;
using Tessor::page::readFlashParts;

// m_dir refers to the folder's own path string; m_folder is declared first, so it is built before
// the reference binds.
class FlashPartTableTest : public ::testing::Test {
protected:
    test_support::TempFolder m_folder;
    const std::string& m_dir = m_folder.path();
};

// Capacity is BlockPerChip*PagePerBlock*SectorPerPage/2048: 4096*128*8 and 8192*128*4 both give
// 2048. The NONE part and the section with no PartNumber are left out.
TEST_F(FlashPartTableTest, EachPartNumberCarriesItsOwnSectionsCapacity)
{
    const std::string table = m_dir + "/FlashChip.ini";
    std::ofstream(table) << "[ECD35195]\nPartNumber=K9G8G08U0M\nBlockPerChip=4096\nPagePerBlock=128\nSectorPerPage=8\n"
                         << "[NoPart]\nPartNumber=NONE\nBlockPerChip=1024\nPagePerBlock=64\nSectorPerPage=4\n"
                         << "[Unnamed]\nBlockPerChip=2048\n"
                         << "[ADD7949A]\nPartNumber=HY27UT088G2A\nBlockPerChip=8192\nPagePerBlock=128\n"
                            "SectorPerPage=4\n";
    EXPECT_EQ(readFlashParts(table),
              std::vector<FlashPart>({{"K9G8G08U0M", 2048}, {"HY27UT088G2A", 2048}}));
}

TEST_F(FlashPartTableTest, EverySectionIsReadHoweverLongTheTable)
{
    const std::string table = m_dir + "/Big.ini";
    std::ofstream out(table);
    // Six hundred sections with long names check that no section is lost however large the table.
    // Each gives 2048*64*4/2048 = 256.
    for (int i = 0; i < 600; ++i) {
        out << "[FlashSectionWithALongName" << i << "]\nPartNumber=P" << i
            << "\nBlockPerChip=2048\nPagePerBlock=64\nSectorPerPage=4\n";
    }
    out.close();
    const std::vector<FlashPart> parts = readFlashParts(table);
    ASSERT_EQ(parts.size(), 600u);
    EXPECT_EQ(parts.back(), (FlashPart{"P599", 256}));
    // A table that does not exist gives an empty list.
    EXPECT_TRUE(readFlashParts(m_dir + "/missing.ini").empty());
}

}  // namespace
