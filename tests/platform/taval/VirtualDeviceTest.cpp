/*
 * Drives a simulated flash device through the test engine's hub. Each test writes a device
 * description folder from keys, plugs it into a port, and calls the record's operation table. It
 * then checks the returned status, the record's data buffer and the state the device reports.
 * Plugged owns the temporary folder and a one-port engine, and keeps the record and operations for
 * port 0. Its replug pulls and replugs the same folder, so flash contents survive while the record
 * is replaced. Helpers build deterministic sector patterns, sealed table sectors and sealed code
 * pieces. Fault keys in each description fix which operations fail.
 */
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TavalTestSupport.h"
#include "platform/taval/ConfigTableSector.h"
#include "platform/taval/FaultRules.h"
#include "platform/taval/TimingModel.h"

using taval_test::Engine;
using taval_test::Keys;
using taval_test::makeDevice;
using taval_test::TempFolder;

namespace {

// 2 chips x 64 blocks x 16 pages x 4 sectors.
constexpr int kSpc = 64 * 16 * 4;
// A block is 16 pages of 4 sectors, so 64 sectors, and a chip is 64 blocks, so 4096 sectors.
// Device-wide sector numbers of chip 1 therefore start at kSpc.
constexpr int kSpb = 16 * 4;

// Each byte mixes its index, the seed and its sector number (i >> 9), so neighbouring sectors and
// different seeds differ. With seed 0, byte 512 is (67072 + 1) & 0xFF = 1. The bytes depend only
// on i, so the first n sectors of a longer pattern equal a shorter one with the same seed.
std::vector<unsigned char> pattern(int sectors, unsigned seed) {
    std::vector<unsigned char> v(size_t(sectors) * 512);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] = static_cast<unsigned char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    }
    return v;
}

std::vector<unsigned char> tableSector(int length) {
    std::vector<unsigned char> t(size_t(length), 0);
    const unsigned char sig[8] = {0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5};
    std::memcpy(t.data(), sig, 8);
    for (int i = 12; i < 512; ++i) {
        t[size_t(i)] = static_cast<unsigned char>(i * 3);
    }
    Tessor::taval::sealTable(t.data());
    return t;
}

// A 4 KiB code piece whose last little-endian word is the XOR of the others.
std::vector<unsigned char> sealedCode() {
    // The body bytes are i * 7 + 3, truncated to a byte.
    std::vector<unsigned char> sealed(4096);
    for (size_t i = 0; i < sealed.size(); ++i) {
        sealed[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    uint32_t seal = 0;
    // The loop stops once i + 4 reaches 4096, so its last word starts at 4088. The word at 4092 is
    // left out of the XOR and then overwritten with the seal, low byte first.
    for (size_t i = 0; i + 4 < sealed.size(); i += 4) {
        seal ^= uint32_t(sealed[i]) | uint32_t(sealed[i + 1]) << 8 | uint32_t(sealed[i + 2]) << 16 |
                uint32_t(sealed[i + 3]) << 24;
    }
    for (int b = 0; b < 4; ++b) {
        sealed[4092 + size_t(b)] = static_cast<unsigned char>(seal >> (8 * b));
    }
    return sealed;
}

// Test fixture for one device plugged into port 0 of a one-port engine. The folder is kept so
// replug can plug the same description again.
struct Plugged {
    TempFolder dir;
    Engine engine{1};
    std::string folder;
    _USB_DEVICE_T* r = nullptr;
    DEV_OPERATIONS_T* ops = nullptr;

    // makeDevice writes the description with the given keys under folder d0. A failed plug is
    // reported with the hub's error text, but construction continues.
    explicit Plugged(const Keys& keys = {}) {
        folder = makeDevice(dir.path(), "d0", keys);
        std::string error;
        EXPECT_EQ(engine.hub().plug(0, folder, &error), 0) << error;
        r = engine.record(0);
        ops = r->operations;
    }
    // Pulls the device and plugs it in again: a new record.
    void replug() {
        test_support::pullAndLetGo(engine.init, 0);
        std::string error;
        ASSERT_EQ(engine.hub().plug(0, folder, &error), 0) << error;
        r = engine.record(0);
    }
    // Copies the first sectors * 512 bytes of the record's data buffer. It should only ask for
    // what the last operation filled.
    std::vector<unsigned char> buffer(int sectors) const {
        return {r->dataBuffer, r->dataBuffer + size_t(sectors) * 512};
    }
    // Dereferences the hub's device for port 0, so it is only usable while a device is plugged
    // there.
    Tessor::taval::VirtualDevice& device() { return *engine.hub().device(0); }
};

}  // namespace

// Runs the same plug-in, identification, ECC and boot-table checks for each variant. The expected
// version text depends on whether a table has been written to flash.
TEST(VirtualDevice, PlugInAnswersVersionAndFlashIdPerVariant) {
    const struct {
        const char* variant;
        const char* untabled;  // bytes 4..7 without a table
        const char* digits;    // bytes 4..7 with a table
        int length;
        bool dual;
    } cases[] = {
        {"6706", "2.40", "2.40", 512, false},    {"6716", "3.00", "3.00", 512, true},
        {"6716V31", "3.10", "3.10", 512, false}, {"6716V32", "3.20", "3.20", 512, true},
        {"6726", "4.00", "4.00", 513, false},    {"6605", "..0p", "6.00", 512, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        // Four chips are declared and only two answer. Sector 64 (kSpb) carries 5 symbol errors
        // and sector 65 carries 6, which the ECC reads below rely on.
        Plugged p(Keys{{"Device.Variant", c.variant}, {"Device.DualChannel", c.dual ? "1" : "0"},
                   {"Device.Chips", "4"}, {"Device.ChipsAnswering", "2"},
                   {"Faults.ReadErrorSectors", "64:5,65:6"}});
        // Plugging in must deliver exactly the layer-ready and plug-in events, in that order.
        EXPECT_EQ(p.engine.kinds(), (std::vector<int>{HW_EVT_LAYER_READY, HW_EVT_PLUG_IN}));
        EXPECT_EQ(p.r->slotIndex, 0);
        EXPECT_STREQ(p.r->driveText, "SIMd0");

        ASSERT_NE(p.ops->readVersionInfo(p.r), 0);
        EXPECT_EQ(p.r->dataLength, c.length);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p.r->dataBuffer) + 4, 4), c.untabled);
        // Without a table in flash, the version block must not begin with the table signature
        // bytes.
        EXPECT_NE(std::memcmp(p.r->dataBuffer, "\x5A\xA5\x5A\xA5", 4), 0);

        // Chips 0 and 1 answer (each byte twice on dual channel); 2 and 3 do not.
        const unsigned char id[4] = {0xEC, 0xD3, 0x51, 0x95};
        for (int chip = 0; chip < 4; ++chip) {
            // An interleaved ID read places the first channel's bytes at even offsets and the
            // second channel's at odd offsets. The odd offsets are filled only on dual-channel
            // variants; chips that do not answer read 0xFF.
            ASSERT_NE(p.ops->readFlashId(p.r, chip, FLASH_TYPE_INTERLEAVED), 0);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(p.r->dataBuffer[2 * i], chip < 2 ? id[i] : 0xFF) << chip << ":" << i;
                EXPECT_EQ(p.r->dataBuffer[2 * i + 1], chip < 2 && c.dual ? id[i] : 0xFF) << chip << ":" << i;
            }
        }
        // The plain form returns the four ID bytes packed together at the start of the buffer.
        ASSERT_NE(p.ops->readFlashId(p.r, 0, FLASH_TYPE_PLAIN), 0);
        EXPECT_EQ(std::memcmp(p.r->dataBuffer, id, 4), 0);
        // Chip 4 is past the four declared chips, so it is refused.
        EXPECT_EQ(p.ops->readFlashId(p.r, 4, FLASH_TYPE_INTERLEAVED), 0);

        // Erase, program and read with the code correcting 5 symbols, not 6.
        const std::vector<unsigned char> data = pattern(2, 9);
        // Sector kSpb is block 1's first sector. Sector 64 (5 errors) is corrected and reads back,
        // while sector 65 (6 errors) fails.
        ASSERT_NE(p.ops->eraseBlocks(p.r, 0, kSpb, 1), 0);
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, kSpb, 2, data.data()), 0);
        ASSERT_NE(p.ops->readFlashSectors(p.r, 0, kSpb, 1), 0);
        EXPECT_EQ(p.buffer(1), std::vector<unsigned char>(data.begin(), data.begin() + 512));
        EXPECT_EQ(p.ops->readFlashSectors(p.r, 0, kSpb + 1, 1), 0);
        EXPECT_EQ(p.device().addressDisagreements(), 0u);

        // A table written to flash is found at the next plug-in and answers
        // as the version block, with the version digits over bytes 4..7.
        const std::vector<unsigned char> table = tableSector(c.length);
        // Chip 1, in-chip sector 2 * 64 + 4 = 132, is device-wide sector 4096 + 132 = 4228. That
        // is the boot sector expected after replug.
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 1, 2 * kSpb + 4, 1, table.data()), 0);
        p.replug();
        ASSERT_NE(p.ops->readVersionInfo(p.r), 0);
        EXPECT_EQ(p.device().bootSector(), kSpc + 2 * kSpb + 4);
        EXPECT_EQ(std::memcmp(p.r->dataBuffer, table.data(), 4), 0);
        // The version digits replace bytes 4..7 of the stored table, and every other byte from 8
        // up to the variant's length matches what was written.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p.r->dataBuffer) + 4, 4), c.digits);
        EXPECT_EQ(std::memcmp(p.r->dataBuffer + 8, table.data() + 8, size_t(c.length) - 8), 0);
    }
}

// Sector 8 gets 5 symbol errors and sector 9 gets 6. The seed fixes which bits flip.
TEST(VirtualDevice, EccCorrectsFiveSymbolsAndFailsOnSix) {
    Plugged p(Keys{{"Faults.ReadErrorSectors", "8:5,9:6"}, {"Faults.Seed", "11"}});
    const std::vector<unsigned char> data = pattern(4, 1);
    ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 8, 4, data.data()), 0);

    ASSERT_NE(p.ops->readFlashSectors(p.r, 0, 8, 1), 0);
    EXPECT_EQ(p.buffer(1), std::vector<unsigned char>(data.begin(), data.begin() + 512));
    EXPECT_EQ(p.ops->readFlashSectors(p.r, 0, 9, 1), 0);
    // One uncorrectable sector fails a whole multi-sector read, while the run 10..11 after it is
    // served.
    EXPECT_EQ(p.ops->readFlashSectors(p.r, 0, 8, 4), 0);  // sector 9 spoils the run
    ASSERT_NE(p.ops->readFlashSectors(p.r, 0, 10, 2), 0);
    EXPECT_EQ(p.buffer(2), std::vector<unsigned char>(data.begin() + 1024, data.end()));

    // Without correction the flipped bits show.
    ASSERT_NE(p.ops->readSectorsNoEcc(p.r, 0, 8, 1), 0);
    EXPECT_NE(p.buffer(1), std::vector<unsigned char>(data.begin(), data.begin() + 512));
}

// Sectors may be passed either within the chip or device-wide. Both must reach the same place, and
// a device-wide sector on another chip is still served but counted.
TEST(VirtualDevice, AddressFormsNormaliseAndCountDisagreements) {
    Plugged p;
    const std::vector<unsigned char> data = pattern(1, 2);
    // Within-chip form on chip 1 ...
    ASSERT_NE(p.ops->writeFlashSectors(p.r, 1, 5 * kSpb, 1, data.data()), 0);
    // ... is the same sector as the device-wide form.
    ASSERT_NE(p.ops->readFlashSectors(p.r, 1, kSpc + 5 * kSpb, 1), 0);
    // In-chip sector 320 on chip 1 and device-wide sector 4096 + 320 = 4416 hold the same data.
    EXPECT_EQ(p.buffer(1), data);
    EXPECT_EQ(p.device().addressDisagreements(), 0u);
    // Erase passes the block start inside the chip.
    ASSERT_NE(p.ops->eraseBlocks(p.r, 1, 5 * kSpb, 1), 0);
    ASSERT_NE(p.ops->readFlashSectors(p.r, 1, 5 * kSpb, 1), 0);
    EXPECT_EQ(p.buffer(1), std::vector<unsigned char>(512, 0xFF));
    EXPECT_EQ(p.device().addressDisagreements(), 0u);

    // A device-wide sector on another chip than the one passed is served and counted.
    ASSERT_NE(p.ops->readFlashSectors(p.r, 0, kSpc + 1, 1), 0);
    EXPECT_EQ(p.device().addressDisagreements(), 1u);

    // Out of range: no such chip, beyond the flash, a run past the end, bad counts.
    EXPECT_EQ(p.ops->readFlashSectors(p.r, 2, 0, 1), 0);
    EXPECT_EQ(p.ops->readFlashSectors(p.r, -1, 0, 1), 0);
    // 8192 is one past the last device-wide sector, and a 2-sector run from 8191 ends past it.
    EXPECT_EQ(p.ops->readFlashSectors(p.r, 1, 2 * kSpc, 1), 0);
    EXPECT_EQ(p.ops->readFlashSectors(p.r, 1, 2 * kSpc - 1, 2), 0);
    EXPECT_EQ(p.ops->readFlashSectors(p.r, 0, 0, 0), 0);
    // A run of 801 sectors is refused even though it fits in the flash.
    EXPECT_EQ(p.ops->readFlashSectors(p.r, 0, 0, 801), 0);
    EXPECT_EQ(p.ops->readFlashSectors(p.r, 0, -5, 1), 0);
    EXPECT_EQ(p.ops->eraseBlocks(p.r, 0, 3, 1), 0);  // not a block start
    // Block 63 is the chip's last, so a two-block erase from it runs past the chip.
    EXPECT_EQ(p.ops->eraseBlocks(p.r, 1, 63 * kSpb, 2), 0);
}

// Programming can only clear bits: 0xF0 programmed over 0xF0 leaves 0xF0, and 0x0F over it leaves
// 0x00. The stored parity then no longer matches, so the corrected read fails.
TEST(VirtualDevice, ProgrammingClearsBitsOnlyAndStrictModeRefusesOtherData) {
    std::vector<unsigned char> ones(512, 0xF0);
    std::vector<unsigned char> other(512, 0x0F);
    {
        Plugged p;
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 0, 1, ones.data()), 0);
        // Reprogramming identical data needs no bit set, so it succeeds.
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 0, 1, ones.data()), 0);  // same data again: fine
        ASSERT_NE(p.ops->readFlashSectors(p.r, 0, 0, 1), 0);
        EXPECT_EQ(p.buffer(1), ones);
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 0, 1, other.data()), 0);
        ASSERT_NE(p.ops->readSectorsNoEcc(p.r, 0, 0, 1), 0);
        EXPECT_EQ(p.buffer(1), std::vector<unsigned char>(512, 0x00));
        // The two parities no longer describe the data.
        EXPECT_EQ(p.ops->readFlashSectors(p.r, 0, 0, 1), 0);
        // Partial-page programming: the next sector of the page is still free.
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 1, 1, other.data()), 0);
        ASSERT_NE(p.ops->readFlashSectors(p.r, 0, 1, 1), 0);
        EXPECT_EQ(p.buffer(1), other);
    }
    {
        // In strict mode a write whose data differs from what is already programmed is refused.
        // The first data stays readable.
        Plugged p(Keys{{"Device.StrictProgram", "1"}});
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 0, 1, ones.data()), 0);
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 0, 1, ones.data()), 0);
        EXPECT_EQ(p.ops->writeFlashSectors(p.r, 0, 0, 1, other.data()), 0);
        ASSERT_NE(p.ops->readFlashSectors(p.r, 0, 0, 1), 0);
        EXPECT_EQ(p.buffer(1), ones);
    }
}

TEST(VirtualDevice, LongWritesCrossPagesAndBlocksAndSurviveReplug) {
    Plugged p;
    const std::vector<unsigned char> data = pattern(400, 3);
    // Starting at sector 54, the 400 sectors end at sector 453 in block 7. The write therefore
    // starts mid-page and crosses several page and block boundaries.
    const int start = kSpb - 10;
    ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, start, 400, data.data()), 0);
    // Reading after replug shows the data is kept in the device folder, not in the record.
    p.replug();
    ASSERT_NE(p.ops->readFlashSectors(p.r, 0, start, 400), 0);
    EXPECT_EQ(p.buffer(400), data);
    // 400 sectors * 512 bytes = 204800 bytes.
    EXPECT_EQ(p.r->dataLength, 400 * 512);
}

// The logical disk has 1000 sectors; 872 + 128 = 1000 fills it exactly.
TEST(VirtualDevice, LogicalDiskReadsBackAndRefusesBeyondCapacity) {
    Plugged p(Keys{{"Device.LogicalSectors", "1000"}});
    const std::vector<unsigned char> data = pattern(128, 4);
    ASSERT_NE(p.ops->writeLogicalSectors(p.r, 872, 128, data.data()), 0);
    ASSERT_NE(p.ops->readLogicalSectors(p.r, 872, 128), 0);
    EXPECT_EQ(p.buffer(128), data);
    ASSERT_NE(p.ops->readLogicalSectors(p.r, 0, 1), 0);
    // A logical sector never written reads as zeros.
    EXPECT_EQ(p.buffer(1), std::vector<unsigned char>(512, 0));
    // 873 + 128 = 1001 and 999 + 2 = 1001 both pass the end. 0xFFFFFFFF tests a start that would
    // wrap when a count is added.
    EXPECT_EQ(p.ops->writeLogicalSectors(p.r, 873, 128, data.data()), 0);
    EXPECT_EQ(p.ops->readLogicalSectors(p.r, 999, 2), 0);
    EXPECT_EQ(p.ops->readLogicalSectors(p.r, 0xFFFFFFFFu, 1), 0);
    // A run of 801 sectors is refused on the logical disk too.
    EXPECT_EQ(p.ops->readLogicalSectors(p.r, 0, 801), 0);
}

TEST(VirtualDevice, DeclaredFaultsFailTheirOperations) {
    // Each key fails a different operation. Every operation below, failed or not, adds one entry
    // to the device's operation log, which has 12 entries by the end.
    Plugged p(Keys{{"Faults.BadBlocks", "5"},
               {"Faults.EraseFailBlocks", "3"},
               {"Faults.ProgramFailPages", "33"},  // block 2, page 1
               {"Faults.ChangedPages", "40"},      // block 2, page 8
               {"Faults.FailRead", "2"},
               {"Faults.FailTableToRam", "always"}});
    const std::vector<unsigned char> data = pattern(4, 5);
    // Block 3 is marked to fail erase: log entry 0, recorded as not ok.
    EXPECT_EQ(p.ops->eraseBlocks(p.r, 0, 3 * kSpb, 1), 0);
    EXPECT_NE(p.ops->eraseBlocks(p.r, 0, 5 * kSpb, 1), 0);  // a bad block erases and stays bad
    EXPECT_NE(p.ops->eraseBlocks(p.r, 0, 4 * kSpb, 1), 0);
    // Block 5 is factory bad, so programming it fails even though its erase was accepted.
    EXPECT_EQ(p.ops->writeFlashSectors(p.r, 0, 5 * kSpb, 1, data.data()), 0);
    // 33 * 4 + 3 = 135 is the last sector of page 33 (block 2, page 1), which is marked to fail
    // programming.
    EXPECT_EQ(p.ops->writeFlashSectors(p.r, 0, 33 * 4 + 3, 1, data.data()), 0);
    // Page 32 is block 2, page 0, so this 4-sector write succeeds.
    EXPECT_NE(p.ops->writeFlashSectors(p.r, 0, 32 * 4, 4, data.data()), 0);

    EXPECT_NE(p.ops->readFlashSectors(p.r, 0, 32 * 4, 4), 0);
    // FailRead 2 fails the second read. Counting from entry 0, that read is log entry 7.
    EXPECT_EQ(p.ops->readFlashSectors(p.r, 0, 32 * 4, 4), 0);  // the second read fails
    EXPECT_NE(p.ops->readFlashSectors(p.r, 0, 32 * 4, 4), 0);
    EXPECT_EQ(p.buffer(4), data);

    // Page 40 is marked as changed: it programs and reads without error but returns different
    // data.
    ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 40 * 4, 1, data.data()), 0);
    ASSERT_NE(p.ops->readFlashSectors(p.r, 0, 40 * 4, 1), 0);
    EXPECT_NE(p.buffer(1), std::vector<unsigned char>(data.begin(), data.begin() + 512));

    // FailTableToRam always refuses every table sent to RAM; this is log entry 11, the twelfth.
    EXPECT_EQ(p.ops->writeConfigTable2Ram(p.r, tableSector(512).data(), 0), 0);

    const std::vector<Tessor::taval::OpRecord> log = p.device().opLog();
    ASSERT_EQ(log.size(), 12u);
    EXPECT_EQ(log[0].kind, Tessor::taval::OpKind::Erase);
    EXPECT_EQ(log[0].args[1], 3 * kSpb);
    EXPECT_FALSE(log[0].ok);
    EXPECT_EQ(log[7].kind, Tessor::taval::OpKind::Read);
    EXPECT_FALSE(log[7].ok);
}

// A lost program is acknowledged and read back as written from the
// controller's RAM until a table is sent to it, it is reset or the block is
// erased: then its page reads erased, and the page beside it, programmed
// whole, as written.
TEST(VirtualDevice, ALostProgramIsReadFromRamUntilTheControllerLetsItGo) {
    // Writing 8 sectors from 160 covers pages 40 and 41 of block 2. Only page 40 is lost.
    Plugged p(Keys{{"Faults.LostPages", "40"}});  // block 2, page 8
    const std::vector<unsigned char> data = pattern(8, 9);
    const std::vector<unsigned char> erased(4 * 512, 0xFF);
    const std::vector<unsigned char> lost(data.begin(), data.begin() + 4 * 512);
    const std::vector<unsigned char> kept(data.begin() + 4 * 512, data.end());
    // Uses EXPECT rather than ASSERT because a lambda returning a value cannot use ASSERT. A
    // failed read is still recorded.
    const auto page = [&](int n) {
        EXPECT_NE(p.ops->readFlashSectors(p.r, 0, n * 4, 4), 0);
        return p.buffer(4);
    };
    const std::pair<const char*, std::function<int()>> lettingGo[] = {
        {"a table sent", [&] { return p.ops->writeConfigTable2Ram(p.r, tableSector(512).data(), 0); }},
        {"a reset", [&] { return p.ops->resetDevice(p.r, 0); }},
        {"the block erased", [&] { return p.ops->eraseBlocks(p.r, 0, 2 * kSpb, 1); }},
    };
    // Each round first erases block 2, so the three ways of releasing the lost page start from the
    // same state.
    for (const auto& [what, letGo] : lettingGo) {
        SCOPED_TRACE(what);
        ASSERT_NE(p.ops->eraseBlocks(p.r, 0, 2 * kSpb, 1), 0);
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 40 * 4, 8, data.data()), 0);
        EXPECT_EQ(page(40), lost);
        ASSERT_NE(letGo(), 0);
        EXPECT_EQ(page(40), erased);
        // Erasing the block also erases page 41, so the written data is only checked on page 41 in
        // the other two rounds.
        if (std::string(what) != "the block erased") {
            EXPECT_EQ(page(41), kept);
        }
    }
}

// A bad-block fraction is drawn from the seed. The same seed must give the same set, and a
// different seed a different one.
TEST(VirtualDevice, FractionFaultsFollowTheSeed) {
    Tessor::taval::Geometry g;
    g.blocksPerChip = 4096;
    auto badSet = [&](const char* seed) {
        Tessor::taval::DescriptionFile file;
        file.set("Faults.Seed", seed);
        file.set("Faults.BadBlockFraction", "0.05");
        Tessor::taval::FaultRules rules;
        std::string error;
        EXPECT_TRUE(rules.parse(file, g, &error)) << error;
        std::vector<int> bad;
        for (int b = 0; b < g.blocksPerChip; ++b) {
            if (rules.isFactoryBad(b)) {
                bad.push_back(b);
            }
        }
        return bad;
    };
    const std::vector<int> a = badSet("7");
    EXPECT_EQ(a, badSet("7"));
    EXPECT_NE(a, badSet("8"));
    // 4096 blocks * 0.05 is about 205 bad blocks; the bounds 150..260 leave room for the random
    // spread.
    EXPECT_GT(a.size(), 150u);
    EXPECT_LT(a.size(), 260u);
}

TEST(VirtualDevice, RemovalAndErrorRulesRaiseTheirEvents) {
    // The error rule and the removal rule are counted over operations. Here the third version read
    // fails and leaves the port empty.
    Plugged p(Keys{{"Faults.ErrorAfter", "1"}, {"Faults.ErrorCode", "5"}, {"Faults.RemoveAfter", "2"}});
    EXPECT_NE(p.ops->readVersionInfo(p.r), 0);
    EXPECT_NE(p.ops->readVersionInfo(p.r), 0);
    EXPECT_EQ(p.ops->readVersionInfo(p.r), 0);
    const std::vector<DEVICE_EVENT_T> events = p.engine.delivered();
    // Events 0 and 1 are layer-ready and plug-in from Plugged. Then come the error, carrying code
    // 5 and this record, and the removal.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].kind, HW_EVT_ERROR);
    EXPECT_EQ(events[2].errorCode, 5);
    EXPECT_EQ(events[2].device, p.r);
    EXPECT_EQ(events[3].kind, HW_EVT_REMOVED);
    EXPECT_EQ(p.engine.hub().device(0), nullptr);
}

TEST(VirtualDevice, ControllerRamTakesValidTablesOnlyAndCloseDropsIt) {
    // Variant 6726 uses 513-byte tables.
    Plugged p(Keys{{"Device.Variant", "6726"}});
    std::vector<unsigned char> table = tableSector(513);
    // Flipping one bit breaks the seal, so the table is refused. Flipping it back restores a table
    // that is accepted and stored byte for byte.
    table[100] ^= 1;
    EXPECT_EQ(p.ops->writeConfigTable2Ram(p.r, table.data(), 0), 0);
    table[100] ^= 1;
    ASSERT_NE(p.ops->writeConfigTable2Ram(p.r, table.data(), 0), 0);
    EXPECT_EQ(p.device().ramTable(), table);
    // The words are 0x00030201, 0, 0 and 0x00030201, and the first three XOR to the last. A zero
    // length leaves no word to check, so it is refused and nothing is added.
    const unsigned char code[16] = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};  // sealed
    EXPECT_NE(p.ops->downloadExternalCode(p.r, 1, code, 16), 0);
    EXPECT_EQ(p.ops->downloadExternalCode(p.r, 0, code, 0), 0);
    ASSERT_EQ(p.device().ramCode().size(), 1u);
    EXPECT_EQ(p.device().ramCode()[0].mode, 1);
    EXPECT_EQ(p.device().ramCode()[0].bytes, std::vector<uint8_t>(code, code + 16));

    // Closing the device clears the slot index and drops both the RAM table and the RAM code.
    EXPECT_NE(p.engine.init.commandEntry(&p.engine.init, p.r, HW_CMD_AFTER_PLUG_IN), 0);
    EXPECT_NE(p.engine.init.commandEntry(&p.engine.init, p.r, HW_CMD_CLOSE_DEVICE), 0);
    EXPECT_EQ(p.r->slotIndex, -1);
    EXPECT_TRUE(p.device().ramTable().empty());
    EXPECT_TRUE(p.device().ramCode().empty());
}

// The controller's loader takes a piece only in firmware mode 0 or 1 and only
// when its last little-endian word is the XOR of the others; a 6605 piece
// carries no seal. The modes entered stay on record after the tool closes.
TEST(VirtualDevice, ControllerTakesSealedCodeInItsTwoModes) {
    // broken changes the body, so its seal no longer matches. flippedSeal keeps the body and
    // changes the top bit of the seal word.
    const std::vector<unsigned char> sealed = sealedCode();
    std::vector<unsigned char> broken = sealed;
    broken[100] ^= 1;
    std::vector<unsigned char> flippedSeal = sealed;
    flippedSeal[4095] ^= 0x80;
    const struct {
        const char* variant;
        int mode;
        const std::vector<unsigned char>* piece;
        int length;
        bool taken;
    } cases[] = {
        {"6716", 0, &sealed, 4096, true},      {"6716", 1, &sealed, 4096, true},
        {"6716", 2, &sealed, 4096, false},     {"6716", 0, &broken, 4096, false},
        {"6716", 1, &flippedSeal, 4096, false}, {"6716", 0, &sealed, 4, false},  // no word to seal
        {"6605", 0, &broken, 4096, true},      {"6605", 2, &sealed, 4096, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " mode " + std::to_string(c.mode) + " length " +
                     std::to_string(c.length) + (c.piece == &sealed ? " sealed" : " unsealed"));
        Plugged p(Keys{{"Device.Variant", c.variant}});
        // A piece that is taken is stored once, and its mode is added to the modes on record. A
        // refused piece leaves both empty.
        EXPECT_EQ(p.ops->downloadExternalCode(p.r, c.mode, c.piece->data(), c.length) != 0, c.taken);
        EXPECT_EQ(p.device().ramCode().size(), c.taken ? 1u : 0u);
        EXPECT_EQ(p.device().firmwareModes(), c.taken ? std::vector<int>{c.mode} : std::vector<int>{});
    }

    // The logical disk is served by the firmware the device booted with and
    // by the high-format image, not while a mode-0 image runs.
    Plugged p;
    const std::vector<unsigned char> data(512, 0x33);
    const struct {
        int mode;  // -1: the tool closes the device
        bool serves;
    } steps[] = {{0, false}, {0, false}, {1, true}, {1, true}, {0, false}, {-1, true}};
    // Before any download, the booted firmware serves the logical disk.
    EXPECT_NE(p.ops->readLogicalSectors(p.r, 0, 1), 0);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mode);
        if (step.mode < 0) {
            EXPECT_NE(p.engine.init.commandEntry(&p.engine.init, p.r, HW_CMD_CLOSE_DEVICE), 0);
        } else {
            ASSERT_NE(p.ops->downloadExternalCode(p.r, step.mode, sealed.data(), 4096), 0);
        }
        EXPECT_EQ(p.ops->readLogicalSectors(p.r, 0, 1) != 0, step.serves);
        EXPECT_EQ(p.ops->writeLogicalSectors(p.r, 0, 1, data.data()) != 0, step.serves);
    }
    EXPECT_TRUE(p.device().ramCode().empty());
    EXPECT_EQ(p.device().firmwareModes(), (std::vector<int>{0, 1, 0}));
}

// A table in block mode over two planes of two ganged chips, four units:
// the firmware booted from it reads raw page q in multi-plane block q / 64,
// on unit q mod 4 (plane u mod 2 of chip u / 2) at page (q mod 64) / 4, and
// erases a raw block as the whole multi-plane block. Downloaded firmware, and
// a table without block mode, read the flash as it lies.
TEST(VirtualDevice, BlockModeTableGroupsTheAddressesOfTheBootedFirmware) {
    // The boot table is written at sector 0 of chip 0, and each page lies in a known block and
    // page. The test compares where the booted firmware finds a page with where it physically
    // lies.
    struct Page {
        int block, page;  // where it lies
        int rawPage;      // where the booted firmware finds it
    };
    // Block 5 is chip 0, plane 5 % 2 = 1, multi-plane block 5 / 2 = 2, unit 1: q = 128 + 28 + 1 =
    // 157. Block 66 is chip 1 block 2, plane 0, multi-plane block 1, unit 2: q = 64 + 12 + 2 = 78.
    // Block 67 gives 64 + 60 + 3 = 127.
    const Page pages[] = {
        {5, 7, 2 * 64 + 7 * 4 + 1},   // plane 1 of chip 0, as the tool converts a block-mode page
        {66, 3, 1 * 64 + 3 * 4 + 2},  // plane 0 of chip 1
        {67, 15, 1 * 64 + 15 * 4 + 3},
    };
    for (const bool blockMode : {true, false}) {
        SCOPED_TRACE(blockMode ? "block mode" : "no block mode");
        Plugged p;
        std::vector<unsigned char> table = tableSector(512);
        table[0x0C + 15] = 0x21;                  // MaxPlanes 1, MaxChips 1 of the 6716's FLASH_INFO
        table[0x7F + 1] = blockMode ? 0x04 : 0x00;  // its CODE_CTRL's block-mode bit
        // The two bytes above change the table, so it is sealed again before it is written.
        Tessor::taval::sealTable(table.data());
        ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 0, 1, table.data()), 0);
        for (const Page& g : pages) {
            const std::vector<unsigned char> data = pattern(4, unsigned(g.block));
            ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, (g.block * 16 + g.page) * 4, 4, data.data()), 0);
        }
        p.replug();
        ASSERT_EQ(p.device().bootSector(), 0);
        for (const Page& g : pages) {
            SCOPED_TRACE(g.block);
            const std::vector<unsigned char> data = pattern(4, unsigned(g.block));
            const int raw = blockMode ? g.rawPage : g.block * 16 + g.page;
            // Reads the middle two sectors of the page (raw * 4 + 1 and + 2) and compares them to
            // sectors 1..2 of the written pattern.
            ASSERT_NE(p.ops->readFlashSectors(p.r, 0, raw * 4 + 1, 2), 0);
            EXPECT_EQ(p.buffer(2), std::vector<unsigned char>(data.begin() + 512, data.begin() + 3 * 512));
        }
        if (!blockMode) {
            continue;
        }
        // Raw block 4 is multi-plane block 1: blocks 2 and 3 of both chips.
        ASSERT_NE(p.ops->eraseBlocks(p.r, 0, 4 * kSpb, 1), 0);
        for (const Page& g : pages) {
            EXPECT_EQ(p.device().pageState(g.block * 16 + g.page) == Tessor::taval::PageState::Erased, g.block >= 66);
        }
        const std::vector<unsigned char> code = sealedCode();
        // While the downloaded mode-0 image runs, addresses are not grouped. Sector (5 * 16 + 7) *
        // 4 = 348 is block 5, page 7 as it lies, whose first sector equals pattern(1, 5).
        ASSERT_NE(p.ops->downloadExternalCode(p.r, 0, code.data(), 4096), 0);
        ASSERT_NE(p.ops->readFlashSectors(p.r, 0, (5 * 16 + 7) * 4, 1), 0);
        EXPECT_EQ(p.buffer(1), std::vector<unsigned char>(pattern(1, 5)));
    }
}

// LUN tables written byte by byte at the variant's offset: the controller
// serves the units they list.
TEST(VirtualDevice, RamTableGivesTheControllerItsLogicalUnits) {
    // Each variant keeps its unit table at its own offset and its second flag bytes at its own
    // distance into it. On 6706, unused slot bytes read 0xFF instead of a slot number.
    struct Case {
        const char* variant;
        int offset;
        int flagsB;
        bool slotBytesMarkEmpty;
    };
    for (const Case& c : {Case{"6716", 0x3E, 0x39, false}, Case{"6706", 0x49, 0x35, true},
                          Case{"6726", 0x43, 0x39, false}, Case{"6605", 0x3C, 0x39, false}}) {
        SCOPED_TRACE(c.variant);
        Plugged p(Keys{{"Device.Variant", c.variant}});
        std::vector<unsigned char> table = tableSector(c.variant == std::string("6726") ? 513 : 512);
        unsigned char* t = table.data() + c.offset;
        // Clears 0x3D bytes of the i * 3 fill, so every field not set below is zero and slot 2 has
        // capacity 0.
        std::memset(t, 0, 0x3D);
        t[0] = 1;                                        // last LUN
        t[1] = 0, t[2] = 1, t[3] = c.slotBytesMarkEmpty ? 0xFF : 2, t[4] = c.slotBytesMarkEmpty ? 0xFF : 3;
        t[5] = 0x11, t[6] = 0x12;                        // flags A
        t[9] = 0x85, t[10] = 0x80;                       // disk types
        // Multi-byte fields are stored high byte first: bytes 00 01 02 03 give start 0x00010203.
        t[13] = 0x00, t[14] = 0x01, t[15] = 0x02, t[16] = 0x03;  // slot 1 start
        // Bytes 00 00 10 00 at 0x19 give slot 0 a capacity of 0x1000. Bytes 00 02 00 05 at 0x1D
        // give slot 1 a capacity of 0x20005.
        t[0x19 + 2] = 0x10;                              // slot 0: 0x1000 sectors
        t[0x1D + 1] = 0x02, t[0x1D + 3] = 0x05;          // slot 1: 0x20005 sectors
        t[c.flagsB + 1] = 0x0A;                          // slot 1 hidden, write-protected
        Tessor::taval::sealTable(table.data());
        ASSERT_NE(p.ops->writeConfigTable2Ram(p.r, table.data(), 0), 0);
        const Tessor::taval::RamLunTable units = p.device().ramUnits();
        EXPECT_EQ(units.lastLun, 1);
        EXPECT_EQ(units.slot[0].start, 0u);
        EXPECT_EQ(units.slot[0].capacity, 0x1000u);
        EXPECT_EQ(units.slot[0].diskType, 0x85);
        EXPECT_EQ(units.slot[0].flagsA, 0x11);
        EXPECT_FALSE(units.slot[0].hidden());
        EXPECT_EQ(units.slot[1].start, 0x00010203u);
        EXPECT_EQ(units.slot[1].capacity, 0x00020005u);
        EXPECT_EQ(units.slot[1].diskType, 0x80);
        EXPECT_TRUE(units.slot[1].hidden() && units.slot[1].writeProtected());
        EXPECT_FALSE(units.slot[1].readProtected());
        EXPECT_EQ(units.slot[2].capacity, 0u);

        // A refused table leaves the units of the last good one.
        table[0x100] ^= 1;
        // A bit flipped at 0x100 after sealing makes the table refused, and the units parsed from
        // the earlier table stay.
        EXPECT_EQ(p.ops->writeConfigTable2Ram(p.r, table.data(), 0), 0);
        EXPECT_EQ(p.device().ramUnits().slot[1].capacity, 0x00020005u);
    }
}

TEST(VirtualDevice, EjectReportsItsOutcome) {
    {
        // The first eject command is accepted but raises an eject-failed event, and the device
        // still answers. The second eject succeeds, and the device stops answering.
        Plugged p(Keys{{"Faults.FailEjectOutcome", "1"}});
        ASSERT_NE(p.ops->ejectDisk(p.r), 0);
        EXPECT_NE(p.ops->readVersionInfo(p.r), 0);  // still there after a failed eject
        ASSERT_NE(p.ops->ejectDisk(p.r), 0);
        EXPECT_EQ(p.ops->readVersionInfo(p.r), 0);
        EXPECT_EQ(p.engine.kinds(), (std::vector<int>{HW_EVT_LAYER_READY, HW_EVT_PLUG_IN, HW_EVT_EJECT_FAILED,
                                                      HW_EVT_EJECTED}));
    }
    {
        // When the eject command itself fails, no event beyond the plug-in is raised.
        Plugged p(Keys{{"Faults.FailEjectCommand", "always"}});
        EXPECT_EQ(p.ops->ejectDisk(p.r), 0);
        EXPECT_EQ(p.engine.kinds(), (std::vector<int>{HW_EVT_LAYER_READY, HW_EVT_PLUG_IN}));
    }
}

TEST(VirtualDevice, VolumeAndPartitionOperations) {
    // FailSwitch 2 fails the second partition switch.
    Plugged p(Keys{{"Faults.FailSwitch", "2"}});
    EXPECT_NE(p.ops->volumeLock(p.r), 0);
    EXPECT_NE(p.ops->volumeLockAgain(p.r), 0);
    EXPECT_NE(p.ops->volumeUnlock(p.r), 0);
    // After a lock, a second lock and one unlock, the lock count must be 1.
    EXPECT_EQ(p.device().lockCount(), 1);
    EXPECT_NE(p.ops->volumeControl(p.r->volume, VOLUME_RUN_START), 0);
    EXPECT_NE(p.ops->volumeControl(p.r->volume, VOLUME_AFTER_FLASH_ID), 0);
    // Control code 5 is not a known volume command, so it is refused.
    EXPECT_EQ(p.ops->volumeControl(p.r->volume, 5), 0);
    EXPECT_NE(p.ops->switchPartition(p.r, 0, 0), 0);
    EXPECT_EQ(p.ops->switchPartition(p.r, 0, 0), 0);  // the second switch fails by its rule
    EXPECT_EQ(p.ops->switchPartition(p.r, 0, 1), 0);  // without a table only unit 0 is served
    EXPECT_EQ(p.ops->switchPartition(p.r, 0, 4), 0);
    // Protection is accepted for partition 3 and refused for 4.
    EXPECT_NE(p.ops->partitionProtect(p.r, 3, 0), 0);
    EXPECT_EQ(p.ops->partitionProtect(p.r, 4, 0), 0);
    EXPECT_NE(p.ops->resetDevice(p.r, 0), 0);
}

TEST(VirtualDevice, ScanCommandsTheFirmwareDoesNotKnowAnswerCheckCondition) {
    Plugged p;
    const unsigned char param[4] = {0, 0x55, 0xAA, 1};
    // Neither scan command is served by the default firmware, so both return 0.
    EXPECT_EQ(p.ops->readScanSectors(p.r, 0, 0, param, 7, 4, 1, 1), 0);
    EXPECT_EQ(p.ops->writeScanSectors(p.r, 0, 0, 0, 3, 0, 0, 1, param), 0);  // prepare needs FF FF
    unsigned char cdb[16] = {0xD4};  // operation 0
    unsigned char buf[1024];
    int status = -1;
    // The pass-through itself succeeds and returns SCSI status 2, CHECK CONDITION, for an
    // operation the firmware does not know. Once the port is unplugged, the same handle fails at
    // the transport.
    ASSERT_NE(scsiPassThroughIn(p.r->diskHandle, cdb, buf, sizeof buf, 20, &status), 0);
    EXPECT_EQ(status, 2);
    ASSERT_EQ(p.engine.hub().unplug(0), 0);
    EXPECT_EQ(scsiPassThroughIn(p.r->diskHandle, cdb, buf, sizeof buf, 20, &status), 0);
}

// Each bad key and value must make the plug fail. The error must name device.ini, the key, and the
// value after an apostrophe, and the port must stay empty.
TEST(VirtualDevice, MalformedDescriptionsAreRefusedNamingFileKeyAndValue) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"Device.Variant", "6799"},           {"Device.SectorsPerPage", "3"},  {"Device.Chips", "5"},
        {"Device.BlocksPerChip", "0"},        {"Device.PagesPerBlock", "x1"},  {"Device.FlashId", "XYZ"},
        {"Device.FlashId", "FFD35195"},       {"Device.ChipsAnswering", "3"},  {"Device.Timing", "fast"},
        {"Device.Colour", "blue"},            {"Faults.BadBlocks", "999999"},  {"Faults.BadBlocks", "4-2"},
        {"Faults.BadBlockFraction", "2"},     {"Faults.Bogus", "1"},           {"Faults.FailNothing", "1"},
        {"Faults.FailRead", "0"},             {"Faults.ReadErrorSectors", "5"}, {"Device.BlocksPerChip", "2000000"},
    };
    TempFolder dir;
    Engine engine(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Each case writes the folder named bad again with only its one key.
        const std::string folder = makeDevice(dir.path(), "bad", {{c.key, c.value}});
        std::string error;
        EXPECT_LT(engine.hub().plug(0, folder, &error), 0);
        EXPECT_NE(error.find("device.ini"), std::string::npos) << error;
        EXPECT_NE(error.find(c.key), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("'") + c.value), std::string::npos) << error;
        EXPECT_EQ(engine.hub().device(0), nullptr);
    }
    std::string error;
    // A folder that does not exist fails, and so does port 3 on a one-port engine.
    EXPECT_LT(engine.hub().plug(0, dir.path() + "/none", &error), 0);
    EXPECT_LT(engine.hub().plug(3, makeDevice(dir.path(), "good"), &error), 0);
    // Failed plugs raise no events, so only the layer-ready event remains.
    EXPECT_EQ(engine.kinds(), std::vector<int>{HW_EVT_LAYER_READY});
}

TEST(VirtualDevice, OneFolderPlugsIntoOnePortOnly) {
    TempFolder dir;
    Engine engine(2);
    const std::string folder = makeDevice(dir.path(), "d");
    std::string error;
    ASSERT_EQ(engine.hub().plug(0, folder, &error), 0);
    // folder + "/." names the same folder, so it must be refused on a second port.
    EXPECT_LT(engine.hub().plug(1, folder + "/.", &error), 0);
    // Port 0 is taken, so another folder cannot be plugged into it.
    EXPECT_LT(engine.hub().plug(0, makeDevice(dir.path(), "e"), &error), 0);
    // Unplugging an empty port returns -1.
    EXPECT_EQ(engine.hub().unplug(1), -1);
}

TEST(VirtualDevice, RealisticTimingTakesTheModelledTimeScaled) {
    using Tessor::taval::TimingModel;
    // The four arguments are page reads, page programs, block erases and bytes over USB. One read
    // costs 25, one program 200, one erase 2000, and 35,000,000 bytes cost 1,000,000 of the same
    // unit.
    EXPECT_EQ(TimingModel::cost(1, 0, 0, 0), 25);
    EXPECT_EQ(TimingModel::cost(0, 1, 0, 0), 200);
    EXPECT_EQ(TimingModel::cost(0, 0, 1, 0), 2000);
    EXPECT_EQ(TimingModel::cost(0, 0, 0, 35 * 1000 * 1000), 1000 * 1000);

    Plugged p(Keys{{"Device.Timing", "realistic"}});
    const double scale = sharedGetTimeScale();
    // The time scale is shared state, so the old scale is saved and put back after timing.
    sharedSetTimeScale(0.05);
    const std::vector<unsigned char> data = pattern(64, 6);
    const auto start = std::chrono::steady_clock::now();
    // Erasing 32 blocks from 0, writing 64 sectors and reading them back costs 32 erases, 16 page
    // programs and 16 page reads.
    ASSERT_NE(p.ops->eraseBlocks(p.r, 0, 0, 32), 0);
    ASSERT_NE(p.ops->writeFlashSectors(p.r, 0, 0, 64, data.data()), 0);
    ASSERT_NE(p.ops->readFlashSectors(p.r, 0, 0, 64), 0);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    sharedSetTimeScale(scale);
    // 32 erases, 16 pages programmed and read, 64 KiB over USB.
    const int64_t modelled = TimingModel::cost(16, 16, 32, 2 * 64 * 512);
    // The modelled cost is 400 + 3200 + 64000 for the flash plus about 1872 for 65536 bytes, about
    // 69,470 in all. At scale 0.05 the run must take at least about 3,470 µs, less 50 µs of slack.
    EXPECT_GE(us.count(), int64_t(double(modelled) * 0.05) - 50);
}
