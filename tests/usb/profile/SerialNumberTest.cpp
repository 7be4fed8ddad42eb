#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ini/Ini.h"
#include "schema/base/DeviceCode.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "usb/profile/uniSerialNO.h"

using Tessor::schema::uniSerialNO;
// Why a used-up counter hands out nothing.
const char* const USED_UP = "all serial numbers up to 99999999 are used, set a new start number";

namespace {

// The next number, which must be one no device had.
uint32_t takeFrom(uniSerialNO& counter)
{
    const auto taken = counter.takeSerialNO();
    EXPECT_TRUE(taken.result().ok()) << taken.result().cause();
    return taken.result().ok() ? taken.number() : 0;
}

class SerialNumber : public ::testing::Test {
protected:
    uint32_t take() { return takeFrom(m_counter); }

    // The counter's next number as kept in the settings file, unpacked.
    uint32_t kept() const
    {
        const unsigned packed = GetPrivateProfileIntA("Section", "SerialNumber", -1, m_file.c_str());
        return Tessor::schema::unpackSerialNumber(packed);
    }

    test_support::TempFolder m_folder;
    std::string m_file = m_folder.file("UserSetting.ini");
    uniSerialNO m_counter{0};
};

TEST_F(SerialNumber, SeedAndReseed)
{
    m_counter.seed(100);
    EXPECT_EQ(100u, take());
    EXPECT_EQ(101u, take());
    m_counter.seed(500);
    EXPECT_EQ(500u, take());
}

// Never counted again from 0 nor cut to eight digits: both would repeat
// numbers devices already carry.
TEST_F(SerialNumber, StopsAtTheLastEightDigitNumber)
{
    m_counter.seed(99999999);
    EXPECT_EQ(99999999u, take());
    EXPECT_EQ(USED_UP, m_counter.takeSerialNO().result().cause());
    m_counter.seed(123456789);
    EXPECT_EQ(USED_UP, m_counter.takeSerialNO().result().cause());
    m_counter.seed(7);
    EXPECT_EQ(7u, take());
}

// Used up survives a restart: the next run hands out nothing rather than
// the last number again.
TEST_F(SerialNumber, UsedUpIsKeptForTheNextRun)
{
    m_counter.seed(99999999);
    ASSERT_EQ("", m_counter.keepIn(m_file, "Section"));
    EXPECT_EQ(99999999u, take());
    EXPECT_EQ(100000000u, kept());
    EXPECT_EQ(std::nullopt, m_counter.takeLastSerialNO());
    EXPECT_EQ(100000000u, kept());
    EXPECT_TRUE(m_counter.keepWith([](uint32_t next) { return next == 100000000u; }));
    m_counter.seed(kept());
    const auto none = m_counter.takeSerialNO().result();
    EXPECT_EQ(Tessor::schema::DeviceCode::NO_USER_SETTING_FILE, none.code());
    EXPECT_EQ(USED_UP, none.cause());
}

// However the run ends after a take, the settings file already names a
// number after it.
TEST_F(SerialNumber, EachNumberIsKeptBeforeItIsHandedOut)
{
    m_counter.seed(41);
    ASSERT_EQ("", m_counter.keepIn(m_file, "Section"));
    EXPECT_EQ(41u, take());
    EXPECT_EQ(42u, kept());
    EXPECT_EQ(42u, take());
    EXPECT_EQ(43u, kept());

    // The end of a run takes one more and keeps that very one.
    EXPECT_EQ(43u, m_counter.takeLastSerialNO());
    EXPECT_EQ(43u, kept());

    // A writer of more settings stores the next number under the counter.
    EXPECT_TRUE(m_counter.keepWith([](uint32_t next) { return next == 44; }));
    EXPECT_FALSE(m_counter.keepWith([](uint32_t) { return false; }));
}

// A number that cannot be kept is not handed out: the counter stays, says
// why, and hands the number out once it can be kept.
TEST_F(SerialNumber, ANumberThatCannotBeKeptIsNotTaken)
{
    m_counter.seed(7);
    ASSERT_EQ("", m_counter.keepIn(m_file, "Section"));
    std::filesystem::create_directory(m_file);
    test_support::LogCapture log;
    const auto none = m_counter.takeSerialNO().result();
    EXPECT_EQ(Tessor::schema::DeviceCode::NO_USER_SETTING_FILE, none.code());
    EXPECT_EQ(0u, none.cause().find("the serial number could not be kept for the next run in " + m_file)) << none.cause();
    EXPECT_TRUE(log.contains("Serial number " + std::to_string(Tessor::schema::packSerialNumber(8)) + " not saved to " +
                             m_file))
        << log.text();
    EXPECT_EQ(7u, m_counter.peekSerialNO());
    std::filesystem::remove(m_file);
    EXPECT_EQ(7u, take());
    EXPECT_EQ(8u, kept());
}

// A clock reading of the automatic mode; seconds never count.
Tessor::schema::SystemClock at(int year, int month, int day, int hour, int minute)
{
    Tessor::schema::SystemClock clock;
    clock.year = static_cast<uint16_t>(year);
    clock.month = static_cast<uint16_t>(month);
    clock.day = static_cast<uint16_t>(day);
    clock.hour = static_cast<uint16_t>(hour);
    clock.minute = static_cast<uint16_t>(minute);
    clock.second = 42;
    return clock;
}

// The automatic number taken at `now`, as its 16 digits.
std::string takeAuto(uniSerialNO& counter, const Tessor::schema::SystemClock& now)
{
    const auto taken = counter.takeAutoSerialNO(now);
    EXPECT_TRUE(taken.result().ok()) << taken.result().cause();
    if (!taken.result().ok()) {
        return std::string();
    }
    const Tessor::schema::SystemClock& serial = taken.number();
    char text[32];
    snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%04d", serial.year, serial.month, serial.day, serial.hour,
             serial.minute, serial.milliseconds);
    return text;
}

// The automatic sequence goes on from run to run: a station started again
// in the same minute, however the last run ended, hands out none of its
// numbers again; nor does a clock set back, nor a sequence come round
// within one minute.
TEST_F(SerialNumber, AutomaticNumbersNeverRepeat)
{
    struct Case {
        const char* name;
        const char* kept;  // the last number of the run before; null: none
        Tessor::schema::SystemClock now;
        std::vector<std::string> handedOut;
    } cases[] = {
        {"first run", nullptr, at(2026, 12, 12, 15, 58), {"2026121215580001", "2026121215580002"}},
        {"again in the same minute", "2026121215580002", at(2026, 12, 12, 15, 58),
         {"2026121215580003", "2026121215580004"}},
        {"a later minute", "2026121215580002", at(2026, 12, 12, 16, 5), {"2026121216050003"}},
        {"the clock set back", "2026121215580002", at(2026, 12, 12, 14, 58), {"2026121215580003"}},
        {"the sequence comes round", "2026121215589997", at(2026, 12, 12, 15, 58),
         {"2026121215589998", "2026121215590000", "2026121215590001"}},
        {"round at the year's end", "2026123123599998", at(2026, 12, 31, 23, 59), {"2027010100000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_file);
        if (c.kept != nullptr) {
            ASSERT_NE(0, WritePrivateProfileStringA("Section", "AutoSerialNumber", c.kept, m_file.c_str()));
        }
        m_counter.seed(1);
        ASSERT_EQ("", m_counter.keepIn(m_file, "Section"));
        for (const std::string& expected : c.handedOut) {
            EXPECT_EQ(expected, takeAuto(m_counter, c.now));
            // Kept before the device has it.
            char kept[32] = {};
            GetPrivateProfileStringA("Section", "AutoSerialNumber", "", kept, sizeof kept, m_file.c_str());
            EXPECT_EQ(expected, kept);
        }
    }
}

// A number that cannot be kept is not handed out, and says why; a kept
// number that is none is refused with its key, and nothing is kept.
TEST_F(SerialNumber, AutomaticNumbersThatCannotBeKept)
{
    m_counter.seed(1);
    ASSERT_EQ("", m_counter.keepIn(m_file, "Section"));
    EXPECT_EQ("2026121215580001", takeAuto(m_counter, at(2026, 12, 12, 15, 58)));
    std::filesystem::remove(m_file);
    std::filesystem::create_directory(m_file);
    const auto none = m_counter.takeAutoSerialNO(at(2026, 12, 12, 15, 58)).result();
    EXPECT_EQ(Tessor::schema::DeviceCode::NO_USER_SETTING_FILE, none.code());
    EXPECT_NE(std::string::npos, none.cause().find("could not be kept for the next run in " + m_file)) << none.cause();
    std::filesystem::remove(m_file);
    EXPECT_EQ("2026121215580002", takeAuto(m_counter, at(2026, 12, 12, 15, 58)));

    const std::string tooLong(100, '1');
    for (const std::string& kept : {std::string("abc"), std::string(), std::string("202612121558000"),
                                     std::string("-026121215580001"), tooLong}) {
        ASSERT_NE(0, WritePrivateProfileStringA("Section", "AutoSerialNumber", kept.c_str(), m_file.c_str()));
        const std::string shown = kept.size() > 64 ? kept.substr(0, 64) + "..." : kept;
        EXPECT_EQ(m_file + ": [Section] AutoSerialNumber=" + shown + " is not the last automatic serial number, 16 digits",
                  m_counter.keepIn(m_file, "Section"));
    }
    // Refused, it is left as it is: the counter keeps nothing.
    EXPECT_EQ("2026121215580001", takeAuto(m_counter, at(2026, 12, 12, 15, 58)));
    char kept[128] = {};
    GetPrivateProfileStringA("Section", "AutoSerialNumber", "", kept, sizeof kept, m_file.c_str());
    EXPECT_EQ(tooLong, kept);
}

TEST_F(SerialNumber, PackedForm)
{
    struct Case {
        uint32_t number;
        uint32_t packed;
    } cases[] = {{12345678, 0x78563412u}, {1, 0x01000000u}, {123, 0x23010000u},
                 {0, 0}, {99999999, 0x99999999u}, {80000000, 0x00000080u},
                 {100000000, 0x000000A0u}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.packed, Tessor::schema::packSerialNumber(c.number)) << c.number;
        EXPECT_EQ(c.number, Tessor::schema::unpackSerialNumber(c.packed)) << c.number;
    }
    EXPECT_EQ(12345678u, Tessor::schema::unpackSerialNumber(2018915346u));
}

}  // namespace
