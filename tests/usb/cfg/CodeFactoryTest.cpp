/*
 * Checks how the code factory cuts each configured image file into pieces for the chip set and
 * photo-frame setting held by UsbConfiguration, and what init and resetExtCode report when a file
 * is missing or too large. Each case calls UsbConfiguration::instance(""), fills the image lists
 * through configure, then calls CodeFactory::init before reading codes and commands from
 * CodeFactory::instance(). expectPieces compares every piece byte by byte with its file at 4 KB
 * steps. Where a piece is sealed, it also checks the piece's last word against the XOR of the
 * words before it. The last test rereads the external code while another thread reads the factory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "schema/base/UsbConfiguration.h"
#include "support/StationFolder.h"
#include "support/TempFolder.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cfg/CodeData.h"
#include "usb/cfg/CodeFactory.h"

using Tessor::schema::UsbConfiguration;
using Tessor::usb::CmdExternalCode;
using Tessor::usb::CodeData;
using Tessor::usb::CodeFactory;
using Tessor::usb::ExternalCode;
namespace fs = std::filesystem;

namespace {

// The external image's name, with backslashes; image() compares it with configName as it stands.
const std::string kExternal = "releases\\code\\VOR_MP3_Code.img";

// Accepts a configName given in full or as a bare file name under releases/code/. It throws when
// nothing matches, so a wrong name fails the test instead of comparing against an empty image.
const code_test::Image& image(const std::string& configName)
{
    for (const code_test::Image& i : code_test::images()) {
        if (i.configName == configName || i.configName == "releases/code/" + configName) {
            return i;
        }
    }
    throw std::runtime_error("no image " + configName);
}

// Reads the i-th 32-bit word in host byte order; memcpy allows any alignment of p.
uint32_t wordAt(const unsigned char* p, int i)
{
    uint32_t w;
    std::memcpy(&w, p + 4 * i, 4);
    return w;
}

class CodeFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        station.emplace(folder.path());
        UsbConfiguration::instance("");
    }
    void TearDown() override
    {
        // station is declared before folder, so folder would be destroyed first; resetting station
        // here tears it down while the temp folder still exists.
        station.reset();
    }

    // The variant with its lists as the station's configuration fills them.
    void configure(const std::string& chip, bool dpf)
    {
        UsbConfiguration* c = UsbConfiguration::instance();
        c->setChipSet(chip);
        c->setDpfSupport(dpf);
        // 6716V31 reuses the 6716 scan and udisk files; every other chip names files of its own.
        const std::string variant = chip == "6716V31" ? "6716" : chip;
        c->addScanCodeImage(chip, "releases/code/scan_" + variant + ".img");
        c->addUdiskCodeImage(chip, "releases/code/udisk_" + variant + ".img");
        // The photo-frame list is always filed under 6716V31, whatever chip is configured.
        c->addDpfCodeImage("6716V31", "releases/code/dpf_6716V31.img");
    }

    // Every piece holds its file's bytes at its 4 KB step, zero past the
    // file's end, and is sealed unless `sealed` is false.
    static void expectPieces(const ExternalCode& code, const code_test::Image& file, int pieces, int sectors,
                             bool sealed)
    {
        ASSERT_EQ(code.getCount(), pieces);
        EXPECT_EQ(code.getCodeLength(), pieces * sectors);
        const dpf_test::Bytes bytes = code_test::contentOf(file);
        for (int k = 0; k < pieces; ++k) {
            Sptr<CodeData> piece = const_cast<ExternalCode&>(code).getData(k);
            ASSERT_TRUE(piece);
            EXPECT_EQ(piece->getOffset(), k);
            ASSERT_EQ(piece->getLength(), sectors);
            const unsigned char* p = piece->getCodeBuffer();
            const int n = sectors * 512;
            const int words = n / 4;
            // A sealed piece keeps its last 4 bytes for the seal, so only n - 4 bytes are
            // compared: 8 sectors give n = 4096, 4092 bytes compared, and the seal is word 1023.
            for (int b = 0; b < (sealed ? n - 4 : n); ++b) {
                // Piece k starts at file offset k * 4096 whatever its sector count. On the 6605
                // the single 40-sector piece spans 20,480 bytes, so its last 480 bytes must be
                // zero past the 20,000-byte file.
                const size_t at = static_cast<size_t>(k) * 4096 + static_cast<size_t>(b);
                ASSERT_EQ(p[b], at < bytes.size() ? bytes[at] : 0) << "piece " << k << " byte " << b;
            }
            if (sealed) {
                // The seal is the XOR of every other word of the piece.
                uint32_t x = 0;
                for (int i = 0; i < words - 1; ++i) {
                    x ^= wordAt(p, i);
                }
                EXPECT_EQ(wordAt(p, words - 1), x) << "piece " << k;
            }
        }
    }

    std::optional<code_test::StationFolder> station;
    test_support::TempFolder folder;
};

TEST_F(CodeFactoryTest, PiecesAndSealsFollowTheVariant)
{
    struct Case {
        const char* chip;
        bool dpf;
        int sectors;
        int scanPieces, udiskPieces, externalPieces, dpfPieces;
        int externalSectors;
    };
    // 20,000 external bytes: four whole steps (the tail is not used), two
    // pieces with photo-frame support, one whole-file piece on the 6605
    // (which has one piece of every image).
    const Case cases[] = {
        {"6706", false, 5, 2, 1, 4, 2, 5},
        {"6716", false, 8, 1, 1, 4, 2, 8},
        {"6716V31", true, 8, 1, 1, 2, 2, 8},
        {"6605", false, 32, 1, 1, 1, 1, 40},
    };
    // Each case rebuilds the configuration and the factory, so no case sees an earlier case's
    // lists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        UsbConfiguration::instance("");
        configure(c.chip, c.dpf);
        ASSERT_TRUE(CodeFactory::init().ok());
        CodeFactory& f = *CodeFactory::instance();
        // Only the 6605 gives unsealed pieces.
        const bool sealed = std::string(c.chip) != "6605";
        const std::string variant = std::string(c.chip) == "6716V31" ? "6716" : c.chip;
        expectPieces(*f.getCode(CODE_TYPE_SCAN), image("scan_" + variant + ".img"), c.scanPieces, c.sectors, sealed);
        expectPieces(*f.getCode(CODE_TYPE_RAM), image("udisk_" + variant + ".img"), c.udiskPieces, c.sectors,
                     sealed);
        // The high-format RAM code is always one piece of the chip's sector count, cut from the
        // external file.
        expectPieces(*f.getCode(CODE_TYPE_RAM_HIGH_FORMAT), image(kExternal), 1, c.sectors, sealed);
        expectPieces(*f.getCode(CODE_TYPE_FLASH), image(kExternal), c.externalPieces, c.externalSectors, sealed);
        // Always the 6716V31 list, always 8 sectors.
        expectPieces(*f.getCode(CODE_TYPE_DPF), image("dpf_6716V31.img"), c.dpfPieces, 8, sealed);
        // The external length is pieces times sectors: on the 6716, 4 x 8 = 32.
        EXPECT_EQ(f.getExternalCodeLength(), c.externalPieces * c.externalSectors);

        Sptr<CmdExternalCode> scan = f.getCommand(CMD_SCAN_CODE);
        ASSERT_TRUE(scan);
        EXPECT_EQ(scan->getCodeLength(), c.scanPieces * c.sectors);
        EXPECT_TRUE(f.getCommand(CMD_DEFAULT_CFG_TABLE));
        // The instance is deleted at the end of each case, before the next case's init.
        delete CodeFactory::instance();
    }
}

TEST_F(CodeFactoryTest, BadFilesGiveTheirTypesCode)
{
    configure("6716", false);
    // Removing the configured scan file makes init fail with SCAN_CODE_FAILED and a cause naming
    // that file.
    fs::remove("releases/code/scan_6716.img");
    const Tessor::schema::DeviceResult missing = CodeFactory::init();
    EXPECT_EQ(missing.code(), CodeFactory::SCAN_CODE_FAILED);
    EXPECT_NE(missing.cause().find("scan_6716.img' cannot be read: it is no file that can be opened"),
              std::string::npos)
        << missing.cause();

    UsbConfiguration::instance("");
    configure("6716", false);
    // A 100-byte scan file is shorter than one step but is no error (see ShortFilesAndEmptyLists).
    // The failure now comes from the external file, reported as UDISK_CODE_FAILED.
    dpf_test::writeFile("releases/code/scan_6716.img", dpf_test::Bytes(100, 1));
    fs::remove("releases/code/vor_mp3_code.IMG");
    EXPECT_EQ(CodeFactory::init().code(), CodeFactory::UDISK_CODE_FAILED);

    // A 6605 image larger than a piece holds.
    UsbConfiguration::instance("");
    configure("6605", false);
    // One byte more than CodeData::MAX_BYTES, the most a single 6605 piece holds.
    dpf_test::writeFile("releases/code/VOR_MP3_Code.img", dpf_test::Bytes(CodeData::MAX_BYTES + 1, 7));
    const Tessor::schema::DeviceResult large = CodeFactory::init();
    EXPECT_EQ(large.code(), CodeFactory::UDISK_CODE_FAILED);
    EXPECT_NE(large.cause().find("VOR_MP3_Code.img' cannot be read: its " + std::to_string(CodeData::MAX_BYTES + 1) +
                                 " bytes are more than"),
              std::string::npos)
        << large.cause();

    UsbConfiguration::instance("");
    configure("6716", false);
    // Even with photo-frame support off, a missing file on the 6716V31 list fails init with
    // DPF_CODE_FAILED.
    UsbConfiguration::instance()->addDpfCodeImage("6716V31", "releases/code/missing.img");
    EXPECT_EQ(CodeFactory::init().code(), CodeFactory::DPF_CODE_FAILED);
}

TEST_F(CodeFactoryTest, ShortFilesAndEmptyLists)
{
    // A scan file shorter than one step gives no piece; no list at all is
    // no error either.
    UsbConfiguration::instance()->setChipSet("6716");
    UsbConfiguration::instance()->addScanCodeImage("6716", "releases/code/short.img");
    // 3,000 bytes is less than one 4,096-byte step, so the scan code gets no piece and a length of
    // 0.
    dpf_test::writeFile("releases/code/short.img", dpf_test::Bytes(3000, 9));
    // Photo-frame pieces of a 4,196-byte file: the second holds 100 bytes.
    UsbConfiguration::instance()->setDpfSupport(true);
    // Copying the udisk file over the external file gives 4,196 bytes: with photo-frame support
    // on, that makes two pieces.
    fs::copy_file("releases/code/udisk_6716.img", "releases/code/vor_mp3_code.IMG",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(CodeFactory::init().ok());
    CodeFactory& f = *CodeFactory::instance();
    // The DPF and RAM codes have no configured list here and come out empty without failing init.
    EXPECT_EQ(f.getScanCodeLength(), 0);
    EXPECT_EQ(f.getDpfCodeLength(), 0);
    EXPECT_EQ(f.getCode(CODE_TYPE_RAM)->getCount(), 0);
    expectPieces(*f.getCode(CODE_TYPE_FLASH), image("udisk_6716.img"), 2, 8, true);
}

TEST_F(CodeFactoryTest, ResetReadsTheExternalCodeAgainWhileDevicesRead)
{
    configure("6716", false);
    ASSERT_TRUE(CodeFactory::init().ok());
    CodeFactory& f = *CodeFactory::instance();
    CmdExternalCode before("ExternalCode", CODE_TYPE_FLASH);
    // Four 8-sector pieces: 4 x 8 = 32.
    EXPECT_EQ(before.getCodeLength(), 32);

    std::thread reader([&f] {
        for (int i = 0; i < 200; ++i) {
            const int n = f.getCode(CODE_TYPE_FLASH)->getCount();
            // The reader sees either the old four pieces or the new single piece, and the command
            // lookup keeps succeeding while the resets run.
            ASSERT_TRUE(n == 4 || n == 1);
            ASSERT_TRUE(f.getCommand(CMD_EXTERNAL_4_HIGH_FORMAT));
        }
    });
    // A 4,096-byte file is one step, so after the reset the external length is 1 x 8 = 8.
    dpf_test::writeFile("releases/code/vor_mp3_code.IMG", dpf_test::Bytes(4096, 3));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f.resetExtCode().ok());
    }
    reader.join();
    EXPECT_EQ(f.getExternalCodeLength(), 8);
    // A command keeps the image it was built with.
    EXPECT_EQ(before.getCodeLength(), 32);
    EXPECT_EQ(CmdExternalCode("ExternalCode", CODE_TYPE_FLASH).getCodeLength(), 8);

    fs::remove("releases/code/vor_mp3_code.IMG");
    // A failing reset returns UDISK_CODE_FAILED and leaves the last good code (length 8) in place.
    EXPECT_EQ(f.resetExtCode().code(), CodeFactory::UDISK_CODE_FAILED);
    EXPECT_EQ(f.getExternalCodeLength(), 8);
}

}  // namespace
