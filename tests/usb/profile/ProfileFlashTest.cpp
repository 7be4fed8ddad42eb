/*
 * Tests ProfileFlash, which identifies a flash part from chip id reads and looks it up in the chip
 * table named by the FlashProfile setting. ScriptedChips implements FlashIdReader by answering
 * each chip from a script and counting reads. parseFlashId drives it, and getFlashInfo then
 * exposes the id string, chip count, channel and die flags, disk geometry and table record. The
 * fixture installs the sample table before each test and resets the process-wide forced-model
 * statics after it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SavedText.h"
#include "support/TempFolder.h"
#include "platform/orrin/Orrin.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/ConfigInfo.h"
#include "schema/data/DiskInfo.h"
#include "usb/profile/ProfileFlash.h"

using Tessor::schema::ConfigInfo;
using Tessor::schema::DeviceCode;
using Tessor::schema::DeviceResult;
using Tessor::schema::UsbConfiguration;
using Tessor::usb::FlashIdReader;
using Tessor::usb::FlashInfo;
using Tessor::usb::ProfileFlash;

namespace {

typedef std::vector<unsigned char> Answer;

// The answer given for any chip missing from the script, which the cases treat as no chip present.
const Answer NO_CHIP = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Answers each chip's id reads in turn; past its script a chip repeats the
// last answer; an empty answer is a failed command.
class ScriptedChips : public FlashIdReader {
public:
    explicit ScriptedChips(std::map<int, std::vector<Answer>> script) : m_script(std::move(script)) {}
    // Per-chip read counts index the script, and std::min holds a chip at its last answer once its
    // script runs out. The answer is kept in m_answer, so the returned pointer stays valid until
    // the next read. An empty answer returns null, which the cases treat as a failed command.
    unsigned char* readFlashId(int chip, FLASH_TYPES /*kind*/) override
    {
        ++m_reads;
        auto found = m_script.find(chip);
        if (found == m_script.end()) {
            m_answer = NO_CHIP;
        } else {
            std::vector<Answer>& answers = found->second;
            size_t n = std::min(m_readsOf[chip]++, answers.size() - 1);
            m_answer = answers[n];
        }
        return m_answer.empty() ? nullptr : m_answer.data();
    }
    const char* getReaderName() const override { return "SIM0"; }
    int reads() const { return m_reads; }

private:
    std::map<int, std::vector<Answer>> m_script;
    // Reads so far per chip; operator[] starts an unseen chip at 0.
    std::map<int, size_t> m_readsOf;
    Answer m_answer;
    int m_reads = 0;
};

// Places the four id bytes at even offsets with zeros between; the dual channel case instead
// repeats each byte.
Answer interleaved(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    return {a, 0, b, 0, c, 0, d, 0};
}

class ProfileFlashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sharedSetTimeScale(0.01);
        // Every test starts from the sample table; tests needing another table call useTable
        // again.
        useTable(std::string(TESSOR_SAMPLES) + "/releases/usr/etc/FlashChip.ini");
    }
    void TearDown() override
    {
        // Restores the timing scale and the forced-model statics that ForcedModel changes, so no
        // test sees another's values.
        sharedSetTimeScale(1.0);
        ConfigInfo::setFlashModel("");
        ConfigInfo::setChipsPerDisk(1);
        ConfigInfo::setDualChannel(false);
    }
    void useTable(const std::string& path)
    {
        UsbConfiguration::instance(m_folder.write("t.cfg", "FlashProfile string " + path + "\n"));
    }
    test_support::TempFolder m_folder;
};

TEST_F(ProfileFlashTest, IdentifiesFromChipAnswers)
{
    const Answer samsung = interleaved(0xEC, 0xD3, 0x51, 0x95);
    const Answer hynix = interleaved(0xAD, 0xD7, 0x94, 0x9A);
    // Two chips of one id add the suffix DD and four add QD, while three add none; more than one
    // chip sets dual die. A leading 0x07 byte prints as 7. Reads rise from 3 for one chip to 5 for
    // three, and a NO_CHIP first answer costs one more.
    struct Case {
        const char* name;
        std::map<int, std::vector<Answer>> script;
        std::string id;
        int chips;
        bool dualChannel;
        bool dualDie;
        int blocks;
        int pages;
        int sectors;
        int reads;
    } cases[] = {
        {"one chip", {{0, {samsung}}}, "ECD35195", 1, false, false, 1024, 64, 4, 3},
        {"two chips", {{0, {samsung}}, {1, {samsung}}}, "ECD35195DD", 2, false, true, 1024, 64, 4, 4},
        {"three chips", {{0, {samsung}}, {1, {samsung}}, {2, {samsung}}}, "ECD35195", 3, false, true, 1024, 64, 4,
         5},
        {"four chips", {{0, {hynix}}, {1, {hynix}}, {2, {hynix}}, {3, {hynix}}}, "ADD7949AQD", 4, false, true,
         1024, 128, 8, 4},
        {"dual channel", {{0, {{0xEC, 0xEC, 0xD3, 0xD3, 0x51, 0x51, 0x95, 0x95}}}}, "ECD35195", 1, true, false,
         1024, 64, 4, 3},
        {"second read answers", {{0, {NO_CHIP, samsung}}}, "ECD35195", 1, false, false, 1024, 64, 4, 4},
        {"leading zero", {{0, {interleaved(0x07, 0xD3, 0x51, 0x95)}}}, "7D35195", 1, false, false, 1024, 64, 4, 3},
        {"leading zero, two chips",
         {{0, {interleaved(0x07, 0xD3, 0x51, 0x95)}}, {1, {interleaved(0x07, 0xD3, 0x51, 0x95)}}}, "7D35195DD", 2,
         false, true, 1024, 64, 4, 4},
        {"triple-level cell", {{0, {interleaved(0x98, 0xDE, 0x94, 0x82)}}}, "98DE9482", 1, false, false, 2048,
         256, 8, 3},
    };
    for (const Case& c : cases) {
        ScriptedChips chips(c.script);
        ProfileFlash profile;
        ASSERT_TRUE(profile.parseFlashId(&chips).ok()) << c.name;
        Sptr<FlashInfo> info = profile.getFlashInfo();
        EXPECT_EQ(c.id, info->getFlashId()) << c.name;
        EXPECT_EQ(c.chips, info->getChipsPerDisk()) << c.name;
        EXPECT_EQ(c.dualChannel, info->getDualChannel()) << c.name;
        EXPECT_EQ(c.dualDie, info->getDualDie()) << c.name;
        EXPECT_EQ(c.reads, chips.reads()) << c.name;
        // Disk geometry follows the identified part; the triple-level cell id gives 2048 blocks,
        // 256 pages and 8 sectors.
        Sptr<Tessor::schema::DiskInfo> disk = info->getDiskInfo();
        EXPECT_EQ(c.chips, disk->getChipsPerDisk()) << c.name;
        EXPECT_EQ(c.blocks, disk->getBlocksPerChip()) << c.name;
        EXPECT_EQ(c.pages, disk->getPagesPerBlock()) << c.name;
        EXPECT_EQ(c.sectors, disk->getSectorsPerPage()) << c.name;
    }
}

TEST_F(ProfileFlashTest, PartRecordFromTheTable)
{
    ScriptedChips chips({{0, {interleaved(0x98, 0xDE, 0x94, 0x82)}}});
    ProfileFlash profile;
    ASSERT_TRUE(profile.parseFlashId(&chips).ok());
    // The record keeps the section's own fields, such as 1300 real blocks and 192 real pages,
    // beside the geometry the disk uses. ID holds the eight hex digits as a signed 32-bit value.
    const Tessor::usb::_FLASH_CHIP_INFO* part = profile.getFlashInfo()->getChipInfo();
    EXPECT_STREQ("(TLC)VF-TOSHIBA-TLC-DEMO", part->PartNumber);
    EXPECT_EQ(1, part->TLC);
    EXPECT_EQ(1300, part->RealBlockPerChip);
    EXPECT_EQ(192, part->RealPagePerBlock);
    EXPECT_EQ(static_cast<int32_t>(0x98DE9482u), part->ID);
    EXPECT_EQ(0x2222, part->Speed);
    EXPECT_EQ(0x55, part->ScanData);
    EXPECT_EQ(256, part->wEraseIncRowNum);
    EXPECT_EQ(1, part->toshibaMp);
    EXPECT_EQ(0, part->Reserved0);
}

// The table as editors save it (classic Mac CR, Windows CRLF, line ends
// mixed, UTF-16 with its mark) gives each part the record it gives with LF.
TEST_F(ProfileFlashTest, TheTableIsReadWhateverItsLineEnds)
{
    // Returns the identified record as raw bytes, so records read from different tables compare
    // field for field; a failed identification yields an empty string.
    const auto partRecord = [](const std::string& table) {
        ScriptedChips chips({{0, {interleaved(0x98, 0xDE, 0x94, 0x82)}}});
        ProfileFlash profile;
        const DeviceResult identified = profile.parseFlashId(&chips);
        EXPECT_TRUE(identified.ok()) << table.substr(0, 40) << ": " << identified.cause();
        const auto* part = identified.ok() ? profile.getFlashInfo()->getChipInfo() : nullptr;
        return part != nullptr ? std::string(reinterpret_cast<const char*>(part), sizeof *part) : std::string();
    };
    const std::string sample = test_support::readFile(std::string(TESSOR_SAMPLES) + "/releases/usr/etc/FlashChip.ini");
    // The sample must hold LF only, because withEnds builds every variant by replacing each LF.
    ASSERT_EQ(std::string::npos, sample.find('\r'));
    const std::string expected = partRecord(sample);
    ASSERT_FALSE(expected.empty());
    // Replaces the n-th LF with ends[n mod size], so {CRLF, LF, CR} mixes all three in turn.
    const auto withEnds = [&sample](const std::vector<std::string>& ends) {
        std::string table;
        size_t line = 0;
        for (const char c : sample) {
            table += c == '\n' ? ends[line++ % ends.size()] : std::string(1, c);
        }
        return table;
    };
    std::u16string wide;
    // Widening each byte to one UTF-16 unit keeps the ASCII text unchanged before savedAs encodes
    // it.
    for (const char c : withEnds({"\r\n"})) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    // The last variant puts the UTF-8 byte order mark before CR-ended text.
    const std::vector<std::string> tables = {withEnds({"\r"}), withEnds({"\r\n"}), withEnds({"\r\n", "\n", "\r"}),
                                             test_support::savedAs(test_support::Saved::UTF16LE, wide),
                                             "\xEF\xBB\xBF" + withEnds({"\r"})};
    for (const std::string& table : tables) {
        useTable(m_folder.write("chips.ini", table));
        // Compared with == so a mismatch prints the table's start rather than raw record bytes.
        EXPECT_TRUE(expected == partRecord(table)) << table.substr(0, 40);
    }
}

TEST_F(ProfileFlashTest, FailuresGiveNoFlashIdAndWhy)
{
    // Sections built to trip each check: one without pages and sectors, one without a part number,
    // two with sizes near the int limit, one just over the sector total, and one with 1000 blocks
    // a chip.
    std::string table = m_folder.write("chips.ini", "[ECD35195]\nPartNumber=NOGEOMETRY\nBlockPerChip=1024\n"
                                                    "[ADD7949A]\nBlockPerChip=1024\n"
                                                    "[EC010203]\nPartNumber=HUGE\nBlockPerChip=2147483647\n"
                                                    "PagePerBlock=2147483647\nSectorPerPage=2147483647\n"
                                                    "[EC010204]\nPartNumber=(TLC)HUGE\nBlockPerChip=2147483647\n"
                                                    "PagePerBlock=300\nSectorPerPage=4\n"
                                                    "[EC010205]\nPartNumber=JUSTOVER\nBlockPerChip=8192\n"
                                                    "PagePerBlock=256\nSectorPerPage=256\n"
                                                    "[EC010206]\nPartNumber=ODD\nBlockPerChip=1000\n"
                                                    "PagePerBlock=64\nSectorPerPage=4\n");
    useTable(table);
    test_support::LogCapture log;
    // Every case must return NO_FLASH_ID, with the cause and log holding the given texts. The id
    // comes from the answer's even bytes: 98, FF, FF, 00 gives 98FFFF00. JUSTOVER has 8192 x 256 x
    // 256 = 536870912 sectors a chip, and 4 chips make 2147483648, one past 2147483647.
    struct Case {
        const char* name;
        std::map<int, std::vector<Answer>> script;
        const char* message;
        const char* cause;
    } cases[] = {
        {"command fails", {{0, {Answer()}}}, "Read Flash ID Command failed on disk SIM0",
         "the device failed the flash id read of chip 0"},
        {"no chip", {{0, {NO_CHIP}}}, "No Flash ID is read out from this Chipset of SIM0",
         "no flash chip answered the flash id read"},
        {"half answer", {{0, {{0x98, 0, 0xFF, 0, 0xFF, 0, 0, 0}}}}, "No Flash ID is read out",
         "has no part number for flash id 98FFFF00"},
        {"unknown id", {{0, {interleaved(0x01, 0x02, 0x03, 0x04)}}},
         "No Part Number can be found with Flash ID of '1020304'", "has no part number for flash id 1020304"},
        {"no part number", {{0, {interleaved(0xAD, 0xD7, 0x94, 0x9A)}}},
         "No Part Number can be found with Flash ID of 'ADD7949A'", "has no part number for flash id ADD7949A"},
        {"no geometry", {{0, {interleaved(0xEC, 0xD3, 0x51, 0x95)}}}, "has no geometry",
         "entry [ECD35195] NOGEOMETRY gives no geometry (blocks 1024, pages 0, sectors 0)"},
        {"huge geometry", {{0, {interleaved(0xEC, 0x01, 0x02, 0x03)}}},
         "Flash part 'HUGE' of SIM0 is too large (blocks 2147483647, pages 2147483647, sectors 2147483647)",
         "entry [EC010203] HUGE is too large"},
        {"huge TLC geometry", {{0, {interleaved(0xEC, 0x01, 0x02, 0x04)}}}, "Flash part '(TLC)HUGE' of SIM0 is too",
         "(TLC)HUGE is too large"},
        {"one sector past the total", {{0, {interleaved(0xEC, 0x01, 0x02, 0x05)}}},
         "Flash part 'JUSTOVER' of SIM0 is too large (blocks 8192, pages 256, sectors 256): 4 chips would hold more "
         "than 2147483647 sectors",
         "JUSTOVER is too large (blocks 8192, pages 256, sectors 256)"},
        {"blocks a chip no power of two", {{0, {interleaved(0xEC, 0x01, 0x02, 0x06)}}},
         "Flash part 'ODD' of SIM0 has 1000 blocks a chip, which the configuration table cannot hold",
         "entry [EC010206] ODD gives 1000 blocks a chip, which the configuration table keeps as a power of two"},
    };
    for (const Case& c : cases) {
        ScriptedChips chips(c.script);
        ProfileFlash profile;
        const DeviceResult identified = profile.parseFlashId(&chips);
        EXPECT_EQ(DeviceCode::NO_FLASH_ID, identified.code()) << c.name;
        EXPECT_NE(identified.cause().find(c.cause), std::string::npos) << c.name << ": " << identified.cause();
        EXPECT_TRUE(log.contains(c.message)) << c.name;
    }
}

TEST_F(ProfileFlashTest, ForcedModel)
{
    // Forced models are matched by part number, and the id comes from the matched section's name.
    std::string table = m_folder.write("chips.ini",
                                       "[Empty]\nPartNumber=\n"
                                       "[Nameless]\nBlockPerChip=1\n"
                                       "[ECD3519512]\nPartNumber=TEN-DIGIT-ID\nBlockPerChip=512\nPagePerBlock=64\n"
                                       "SectorPerPage=4\n"
                                       "[7D35195DD]\nPartNumber=LEADING-ZERO-DD\nBlockPerChip=512\nPagePerBlock=64\n"
                                       "SectorPerPage=4\n"
                                       "[ECD35195]\nPartNumber=" + std::string(40, 'L') +
                                       "\nBlockPerChip=1024\nPagePerBlock=64\nSectorPerPage=4\nDualDie=1\n");
    // 600 filler sections put the real entries behind many others, so the lookup must reach far
    // into the file.
    std::string content;
    for (int i = 0; i < 600; ++i) {
        content += "[Filler" + std::to_string(i) + "]\nPartNumber=OTHER" + std::to_string(i) + "\n";
    }
    content += test_support::readFile(table);
    useTable(m_folder.write("big.ini", content));
    // A forced model reads no chip at all. The section 7D35195DD gives id value 0x07D35195, and
    // the 40-character name matches in full. An absent model, or a section name of ten digits, is
    // refused.
    struct Case {
        std::string model;
        int chips;
        bool dual;
        bool identified;
        const char* id;
        uint32_t idValue;
        const char* refusal;  // part of why a failure was refused
    } cases[] = {
        {"LEADING-ZERO-DD", 2, false, true, "7D35195DD", 0x07D35195u, ""},
        {std::string(40, 'L'), 1, true, true, "ECD35195", 0xECD35195u, ""},
        {"NOT-THERE", 1, false, false, "", 0, "has the forced flash model 'NOT-THERE'"},
        {"TEN-DIGIT-ID", 1, false, false, "", 0,
         "[ECD3519512] of the forced flash model 'TEN-DIGIT-ID' is no hexadecimal"},
    };
    for (const Case& c : cases) {
        ConfigInfo::setFlashModel(c.model);
        ConfigInfo::setChipsPerDisk(c.chips);
        ConfigInfo::setDualChannel(c.dual);
        ScriptedChips chips({});
        ProfileFlash profile;
        const DeviceResult identified = profile.parseFlashId(&chips);
        ASSERT_EQ(c.identified, identified.ok()) << c.model;
        EXPECT_EQ(0, chips.reads());
        if (!c.identified) {
            EXPECT_EQ(DeviceCode::NO_FLASH_ID, identified.code());
            EXPECT_NE(identified.cause().find(c.refusal), std::string::npos) << identified.cause();
            continue;
        }
        Sptr<FlashInfo> info = profile.getFlashInfo();
        EXPECT_EQ(c.id, info->getFlashId());
        EXPECT_EQ(c.chips, info->getChipsPerDisk());
        EXPECT_EQ(c.dual, info->getDualChannel());
        EXPECT_EQ(static_cast<int32_t>(c.idValue), info->getChipInfo()->ID);

        // setFlashId with the same forced model gives the same id string but leaves the record's
        // ID at 0.
        ProfileFlash byModel;
        ASSERT_TRUE(byModel.setFlashId(&chips).ok());
        EXPECT_EQ(c.id, byModel.getFlashInfo()->getFlashId());
        EXPECT_EQ(0, byModel.getFlashInfo()->getChipInfo()->ID);
    }
}

TEST_F(ProfileFlashTest, MissingTableFailsCleanly)
{
    // A path naming no file gives NO_FLASH_ID instead of a part.
    useTable(m_folder.file("absent.ini"));
    ScriptedChips chips({{0, {interleaved(0xEC, 0xD3, 0x51, 0x95)}}});
    ProfileFlash profile;
    EXPECT_EQ(DeviceCode::NO_FLASH_ID, profile.parseFlashId(&chips).code());
}

}  // namespace

namespace {

// A part number longer than its field would be read cut, another part's
// name: the table is refused at start naming its section, as a profile's
// text is; one that fits is taken.
TEST_F(ProfileFlashTest, APartNumberLongerThanItsFieldIsRefused)
{
    // A part number of 259 bytes fits its field and one of 260 does not. The refusal names the
    // table file and section and quotes the first 64 characters followed by "...".
    for (const size_t length : {259u, 260u}) {
        SCOPED_TRACE(length);
        const std::string part(length, 'P');
        const std::string table =
            m_folder.write("chips.ini", "[ECD35195]\nPartNumber=SHORT\n[ADD7949A]\nPartNumber=" + part + "\n");
        useTable(table);
        EXPECT_EQ(length == 259 ? std::string()
                                : table + ": [ADD7949A] PartNumber=" + part.substr(0, 64) +
                                      "... is longer than the 259 bytes its field holds",
                  ProfileFlash::tableRefusal());
    }
    // Installing the sample again clears the refusal, so tableRefusal follows whichever table is
    // installed.
    useTable(std::string(TESSOR_SAMPLES) + "/releases/usr/etc/FlashChip.ini");
    EXPECT_EQ("", ProfileFlash::tableRefusal());
}

}  // namespace
