/*
 * Checks the scan sample file that SampleFactory creates or reuses at start: a 16-byte header of
 * four little-endian words, then N data sectors of 512 bytes, their N 16-byte zones, the N
 * complemented sectors and their zones. Each test starts the singleton through init with a path in
 * a fresh temporary folder and a seed. It then reads the file back and compares it, and the
 * buffers the factory hands out, with that layout. For example, REVERSE = 16 + 8192 * (512 + 16) =
 * 4325392.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "platform/orrin/Ecc.h"
#include "schema/base/UsbConfiguration.h"
#include "support/TempFolder.h"
#include "usb/scan/SampleFactory.h"

namespace Tessor::usb {
namespace {

// Sectors per half; each sector takes 1056 bytes in all: 512 of data and a 16-byte zone, then the
// same again for its complement.
constexpr int N = 8192;
// Header plus body: 16 + 8192 * 1056 = 8650768 bytes.
constexpr int FILE_SIZE = 8650768;
// Byte offsets of the four regions: data sectors after the 16-byte header, their zones after the N
// * 512 data bytes, complement sectors after the first N * 528, and their zones after N * 1040.
constexpr int DATA = 16;
constexpr int DATA_ZONES = DATA + N * 512;
constexpr int REVERSE = DATA + N * 528;
constexpr int REVERSE_ZONES = DATA + N * 1040;

using Bytes = std::vector<unsigned char>;

// Reads a little-endian 32-bit value; the top byte is widened to uint32_t before its shift, so a
// byte of 0x80 or more does not shift into the sign bit of an int.
uint32_t le32(const Bytes& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// Writes value low byte first, the inverse of le32; bytes must already hold at least at + 4
// entries.
void putLe32(Bytes& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

class SampleFactoryTest : public testing::Test {
protected:
    Bytes readBack() const
    {
        // A missing file gives an empty vector, since the stream then yields nothing.
        std::ifstream in(m_file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void writeFile(const Bytes& bytes) const
    {
        // A default-mode output stream truncates, so the file ends up exactly bytes long.
        std::ofstream(m_file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // What every successful start must leave, whatever the seed or the file that was there before:
    // the full size and a header of N, zero, body length N * 1056 and zero.
    void expectFreshFile() const
    {
        const Bytes file = readBack();
        ASSERT_EQ(size_t(FILE_SIZE), file.size());
        EXPECT_EQ(uint32_t(N), le32(file, 0));
        EXPECT_EQ(0u, le32(file, 4));
        EXPECT_EQ(uint32_t(N * 1056), le32(file, 8));
        EXPECT_EQ(0u, le32(file, 12));
        EXPECT_EQ(N, SampleFactory::instance()->getSectorCount());
    }

    test_support::TempFolder m_folder;
    // Declared after m_folder so the folder exists when this initializer asks it for the path.
    const std::string m_file = m_folder.file("ScanSample.bin");
};

TEST_F(SampleFactoryTest, MissingFileIsCreatedAndReadBackUnchanged)
{
    ASSERT_TRUE(SampleFactory::init(m_file, 1).ok());
    expectFreshFile();
    const Bytes written = readBack();
    // The samples are the file's body, cut where the layout puts them.
    SampleFactory* samples = SampleFactory::instance();
    // The plain sector buffer starts right after the header.
    EXPECT_EQ(0, std::memcmp(samples->getSampleBuffer(0, false), &written[DATA], N * 512));
    // With the flag set the buffer is the zone region, starting at its first byte even for a first
    // argument of 3; a full zone sample is N * 16 = 131072 bytes.
    EXPECT_EQ(0, std::memcmp(samples->getSampleBuffer(3, true), &written[DATA_ZONES], N * 16));
    EXPECT_EQ(N * 16, samples->getScanSample(0, true, N)->getLength());

    // A second start with another seed reads the file rather than remaking it.
    ASSERT_TRUE(SampleFactory::init(m_file, 2).ok());
    // Seed 2 would make other bytes, so equality shows the file was read back, not rebuilt.
    EXPECT_EQ(written, readBack());
    EXPECT_EQ(0, std::memcmp(SampleFactory::instance()->getSampleBuffer(0, false), &written[DATA], N * 512));
}

TEST_F(SampleFactoryTest, WordsKeepFifteenBitsAndTheComplementIsExact)
{
    ASSERT_TRUE(SampleFactory::init(m_file, 7).ok());
    const Bytes file = readBack();
    std::set<unsigned> distinct;
    // N * 256 little-endian 16-bit words fill the N * 512 data bytes; each word's complement sits
    // at the same index in the second half.
    for (int k = 0; k < N * 256; ++k) {
        const unsigned word = file[DATA + 2 * k] | file[DATA + 2 * k + 1] << 8;
        const unsigned reverse = file[REVERSE + 2 * k] | file[REVERSE + 2 * k + 1] << 8;
        ASSERT_EQ(0u, word & 0x8000) << "word " << k;
        ASSERT_EQ(~word & 0xFFFF, reverse) << "word " << k;
        distinct.insert(word);
    }
    // Of the 32768 values fifteen bits allow, more than 30000 must occur, so the words are spread
    // rather than a few values repeated.
    EXPECT_GT(distinct.size(), 30000u);
}

TEST_F(SampleFactoryTest, ZonesCarryPresetAndCodeOfTheirSector)
{
    ASSERT_TRUE(SampleFactory::init(m_file, 3).ok());
    Bytes file = readBack();
    const struct {
        int sectors;
        int zones;
        unsigned char preset[3];
    } halves[] = {{DATA, DATA_ZONES, {0x5A, 0xA9, 0x40}}, {REVERSE, REVERSE_ZONES, {0xA5, 0x56, 0x81}}};
    for (const auto& half : halves) {
        for (int s = 0; s < N; ++s) {
            unsigned char* sector = &file[half.sectors + s * 512];
            unsigned char* zone = &file[half.zones + s * 16];
            ASSERT_EQ(0, std::memcmp(zone, half.preset, 3)) << "sector " << s;
            // The preset with zeros after it, completed by generateEccCode from the sector, must
            // equal the stored zone byte for byte.
            unsigned char expected[16] = {half.preset[0], half.preset[1], half.preset[2], 0};
            generateEccCode(sector, expected);
            ASSERT_EQ(0, std::memcmp(zone, expected, 16)) << "sector " << s;
            // Ten 10-bit codes packed low bit first from byte 3, as a zone reader takes them.
            for (int i = 0; i < 10; ++i) {
                unsigned code = 0;
                for (int bit = 0; bit < 10; ++bit) {
                    // Code i starts at bit 24 + 10 * i, so code 1 covers bits 34 to 43: from bit 2
                    // of byte 4 up to bit 3 of byte 5. The ten codes end at bit 123, inside the
                    // 16-byte zone.
                    const int at = 24 + 10 * i + bit;
                    code |= ((zone[at / 8] >> (at % 8)) & 1u) << bit;
                }
                ASSERT_EQ(code, Ecc::zoneCode(zone, i)) << "sector " << s << " code " << i;
            }
            // An untouched sector checked against its own zone needs no correction.
            ASSERT_EQ(Ecc::Result::Clean, Ecc::checkAndCorrect(sector, zone)) << "sector " << s;
        }
    }
}

TEST_F(SampleFactoryTest, SeedDecidesTheData)
{
    ASSERT_TRUE(SampleFactory::init(m_file, 11).ok());
    const Bytes first = readBack();
    // Removing the file makes the next start generate again instead of reading.
    std::filesystem::remove(m_file);
    ASSERT_TRUE(SampleFactory::init(m_file, 11).ok());
    EXPECT_EQ(first, readBack());
    std::filesystem::remove(m_file);
    ASSERT_TRUE(SampleFactory::init(m_file, 12).ok());
    EXPECT_NE(first, readBack());
}

TEST_F(SampleFactoryTest, InvalidFileIsReplacedAtStart)
{
    ASSERT_TRUE(SampleFactory::init(m_file, 5).ok());
    const Bytes valid = readBack();
    // A well-formed file for 2 sectors, which must still be replaced because it does not hold N.
    Bytes twoSectors(16 + 2 * 1056, 0x11);
    putLe32(twoSectors, 0, 2);
    putLe32(twoSectors, 4, 0);
    putLe32(twoSectors, 8, 2 * 1056);
    putLe32(twoSectors, 12, 0);
    Bytes empty(16, 0);
    Bytes wrongCount = valid;
    putLe32(wrongCount, 0, N + 1);
    Bytes wrongLength = valid;
    putLe32(wrongLength, 8, N * 1056 - 1);
    // One byte short of the full size, header left intact.
    Bytes cut(valid.begin(), valid.end() - 1);
    // Header agrees with the size, yet the body is short of the last sector.
    Bytes shortBody(3 * 1056 + 10, 0);
    putLe32(shortBody, 0, 3);
    // 16 + 3 * 1056 - 6 equals the file size of 3 * 1056 + 10, so only the sector count shows the
    // 6 missing bytes.
    putLe32(shortBody, 8, 3 * 1056 - 6);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a valid sample of another size", twoSectors},
        {"an empty sample", empty},
        {"a wrong sector count", wrongCount},
        {"a wrong length", wrongLength},
        {"a cut file", cut},
        {"a body shorter than its header says", shortBody},
        {"a file shorter than the header", Bytes(8, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.bytes);
        // Each case overwrites the file and starts again; the start must succeed by rebuilding,
        // not fail.
        ASSERT_TRUE(SampleFactory::init(m_file, 6).ok());
        expectFreshFile();
    }
}

TEST_F(SampleFactoryTest, LaterRequestsNeverReplaceTheSamples)
{
    ASSERT_TRUE(SampleFactory::init(m_file, 9).ok());
    const Bytes written = readBack();
    SampleFactory* samples = SampleFactory::instance();
    char* before = samples->getSampleBuffer(0, false);
    Sptr<ScanSample> other = samples->getScanSample(1, false, 4096);
    // Asking for another sample hands out the buffer already loaded, at the same address.
    EXPECT_EQ(before, other->getBuffer());
    EXPECT_EQ(N, samples->getSectorCount());
    EXPECT_EQ(written, readBack());
}

TEST_F(SampleFactoryTest, ConfiguredFileIsCreatedAtStart)
{
    const std::string configuration = m_folder.file("tool.cfg");
    // One configuration line names the sample path; init without arguments takes it from the
    // configuration loaded next.
    std::ofstream(configuration) << "SampleFile string " << m_file << "\n";
    schema::UsbConfiguration::instance(configuration);
    ASSERT_TRUE(SampleFactory::init().ok());
    expectFreshFile();
}

TEST_F(SampleFactoryTest, UnwritableFileFailsTheStart)
{
    // The parent folder does not exist, so the file cannot be created and init returns this code
    // instead of ok.
    EXPECT_EQ(0x1004, SampleFactory::init(m_folder.file("missing/ScanSample.bin"), 1).code());
}

TEST_F(SampleFactoryTest, AStartAgainKeepsTheSamplesOfAnUnchangedFileAndReadsAChangedOne)
{
    // Files older than a second: a stamp taken sooner after a change is not trusted.
    const auto aged = [this] {
        // Sets the modification time five seconds back.
        std::filesystem::last_write_time(m_file, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(5));
    };
    ASSERT_TRUE(SampleFactory::init(m_file, 21).ok());
    const Bytes first = readBack();
    std::filesystem::remove(m_file);
    ASSERT_TRUE(SampleFactory::init(m_file, 22).ok());
    const Bytes second = readBack();
    ASSERT_NE(first, second);

    writeFile(first);
    aged();
    // The file holds seed 21's bytes, so this start with seed 1 must load them rather than
    // generate.
    ASSERT_TRUE(SampleFactory::init(m_file, 1).ok());
    const char* read = SampleFactory::instance()->getSampleBuffer(0, false);
    EXPECT_EQ(0, std::memcmp(read, &first[DATA], N * 512));
    ASSERT_TRUE(SampleFactory::init(m_file, 1).ok());
    // A second start on the unchanged file keeps the same buffer address.
    EXPECT_EQ(read, SampleFactory::instance()->getSampleBuffer(0, false)) << "the samples were read again";

    // Same size, time stamp put back: the change time still tells it.
    writeFile(second);
    aged();
    ASSERT_TRUE(SampleFactory::init(m_file, 1).ok());
    EXPECT_EQ(0, std::memcmp(SampleFactory::instance()->getSampleBuffer(0, false), &second[DATA], N * 512));
    std::filesystem::remove(m_file);
    ASSERT_TRUE(SampleFactory::init(m_file, 21).ok());
    // With the file gone, seed 21 rebuilds exactly the bytes of first, even after other samples
    // were loaded.
    EXPECT_EQ(first, readBack());
}

}  // namespace
}  // namespace Tessor::usb
