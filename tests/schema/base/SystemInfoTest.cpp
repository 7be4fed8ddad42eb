/*
 * Tests SystemInfo's time conversions, its id counter, its working-directory helpers and its debug
 * text and buffer dumps, reading the captured log back to check what was written. Time tests pin
 * the process time zone and restore it afterwards, so the UTC results do not depend on the host.
 * The debug tests share a fixture that captures debug-level records, and messagesOf splits that
 * capture into one message per record. Thread tests run conversions and dumps concurrently and
 * check afterwards that no dump was split.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "schema/base/SystemInfo.h"

namespace {

using Tessor::schema::SystemClock;
using Tessor::schema::SystemInfo;

// The search resumes one character past each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
        ++n;
    }
    return n;
}

// The messages of the log's records, each line checked to be one.
std::vector<std::string> messagesOf(const std::string& text)
{
    std::vector<std::string> messages;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // "[label] LEVL file:line message"
        const std::size_t level = line.find("] ");
        // A line that does not open with '[' or lacks "] " fails the check and is named in the
        // failure, but it is still parsed.
        EXPECT_TRUE(line.rfind('[', 0) == 0 && level != std::string::npos) << line;
        // level + 7 skips "] ", the four-letter level and its space, landing on the file name; the
        // next space ends file:line. Example: "[x] DBUG a.cpp:9 hi" gives "hi".
        messages.push_back(line.substr(line.find(' ', level + 7) + 1));
    }
    return messages;
}

// Local times in winter, in summer and in the hour before the clocks go
// forward, whose offset is not the one in force at the same UTC time.
TEST(SystemInfo, FileTimeAndClockConvertBackAndForthThroughLocalTime)
{
    // The POSIX rule puts local time one hour ahead of UTC in winter and two in summer; tzset
    // makes the C library read it now.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const struct {
        long long localSeconds;  // since 1970, as if the local time were UTC
        int milliseconds;
        int month, day, dayOfWeek, hour, minute, second;
    } cases[] = {
        {1293025070LL, 250, 12, 22, 3, 12, 37, 50},  // 2010-12-22 13:37:50.250 CET
        {1277991470LL, 0, 7, 1, 4, 11, 37, 50},      // 2010-07-01 13:37:50 CEST
        {1269739800LL, 999, 3, 28, 0, 0, 30, 0},     // 2010-03-28 01:30:00.999 CET
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.localSeconds);
        // Adding 11644473600 moves the seconds from 1970 to FILETIME's start in 1601; a second is
        // 10,000,000 ticks of 100 ns and a millisecond 10,000, so 250 ms adds 2,500,000.
        const unsigned long long ticks = static_cast<unsigned long long>(c.localSeconds + 11644473600LL) * 10000000ULL +
                                         static_cast<unsigned long long>(c.milliseconds) * 10000ULL;
        FILETIME local{static_cast<uint32_t>(ticks & 0xFFFFFFFFu), static_cast<uint32_t>(ticks >> 32)};

        // 13:37:50 CET gives 12:37:50 UTC, 13:37:50 CEST gives 11:37:50, and 01:30 on the switch
        // day, still CET, gives 00:30. Days of the week count from Sunday as 0.
        Sptr<SystemClock> utc = SystemInfo::getSystemClock(&local);
        EXPECT_EQ(utc->year, 2010);
        EXPECT_EQ(utc->month, c.month);
        EXPECT_EQ(utc->day, c.day);
        EXPECT_EQ(utc->dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(utc->hour, c.hour);
        EXPECT_EQ(utc->minute, c.minute);
        EXPECT_EQ(utc->second, c.second);
        EXPECT_EQ(utc->milliseconds, c.milliseconds);

        FILETIME back{};
        EXPECT_EQ(SystemInfo::getFileTime(&back, utc), 0u);
        EXPECT_EQ(back.dwLowDateTime, local.dwLowDateTime);
        EXPECT_EQ(back.dwHighDateTime, local.dwHighDateTime);
    }
    // Clearing TZ and rereading it puts the default zone back for the tests that follow.
    unsetenv("TZ");
    tzset();
}

// Devices stamp their build information each on its own thread: the clock
// is read and converted on all of them at once, the first time included,
// with nothing between them that a thread sanitizer could take for order.
TEST(SystemInfo, ClocksAreConvertedOnManyThreadsAtOnce)
{
    const long long localSeconds = 1293025070LL + 11644473600LL;
    const unsigned long long ticks = static_cast<unsigned long long>(localSeconds) * 10000000ULL;
    const FILETIME local{static_cast<uint32_t>(ticks & 0xFFFFFFFFu), static_cast<uint32_t>(ticks >> 32)};
    std::vector<std::thread> threads;
    // Four threads of fifty rounds each; the lambda reads local by reference, which holds because
    // every thread is joined before the test returns.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&local] {
            for (int i = 0; i < 50; ++i) {
                FILETIME back{};
                EXPECT_EQ(SystemInfo::getSystemClock(&local)->year, 2010);
                EXPECT_EQ(SystemInfo::getFileTime(&back, SystemInfo::getSystemClock(nullptr)), 0u);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

TEST(SystemInfo, GlobalUniqueIdIsHandedOutAndCountedUp)
{
    // Setting the counter first keeps the expected values independent of ids handed out earlier.
    SystemInfo::uniqueId = 0x12340000;
    int first = 0;
    int second = 0;
    SystemInfo::getGlobalUniqueID(&first);
    SystemInfo::getGlobalUniqueID(&second);
    EXPECT_EQ(first, 0x12340000);
    EXPECT_EQ(second, 0x12340001);
}

TEST(SystemInfo, WorkingDirectoryThatCannotBeReadGivesDot)
{
    test_support::LogCapture log(Tessor::schema::LOG_ERR);
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string gone = log.dir() + "/gone";
    std::filesystem::create_directory(gone);
    ASSERT_TRUE(SystemInfo::setCurrentWorkingDirectory(gone.c_str()));
    EXPECT_EQ(std::string(SystemInfo::getCurrentWorkingDirectory()), gone);
    // Removing the directory while it is current leaves no path to report, so the next read logs
    // its failure and gives ".".
    std::filesystem::remove(gone);
    EXPECT_STREQ(SystemInfo::getCurrentWorkingDirectory(), ".");
    // The original directory comes back before the removed one is tried again, so later tests do
    // not run inside it.
    ASSERT_TRUE(SystemInfo::setCurrentWorkingDirectory(before.c_str()));
    EXPECT_FALSE(SystemInfo::setCurrentWorkingDirectory(gone.c_str()));
    const std::string text = log.text();
    EXPECT_NE(text.find("GetCurrentDirectory failed : "), std::string::npos);
    EXPECT_NE(text.find("SetCurrentDirectory as " + gone + " failed : "), std::string::npos);
}

class DebugDump : public testing::Test {
protected:
    test_support::LogCapture log{Tessor::schema::LOG_DBUG};
};

// The header's two lines and every row of sixteen bytes are records of their
// own, a block's rows following the one before.
TEST_F(DebugDump, EachRowOfSixteenBytesIsARecord)
{
    std::vector<unsigned char> bytes(1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i);
    }
    SystemInfo::debugBuffer(bytes.data(), 32, "small");
    std::vector<std::string> messages = messagesOf(log.text());
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Dumping information about 'small':");
    EXPECT_EQ(messages[1].rfind("\\x09buffer is ", 0), 0u) << messages[1];
    EXPECT_NE(messages[1].find(" with length 32"), std::string::npos) << messages[1];
    EXPECT_EQ(messages[2], "0x00 \\x09: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
    EXPECT_EQ(messages[3], "0x10 \\x09: 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f");

    // The log accumulates, so this dump's two header lines and 64 rows follow the first four
    // records; index 4 + 2 + 32 is its row at 32 × 16 = 0x200, where byte i mod 256 starts again
    // at 00.
    SystemInfo::debugBuffer(bytes.data(), 1024, "block");
    messages = messagesOf(log.text());
    ASSERT_EQ(messages.size(), 4u + 2 + 64);
    EXPECT_EQ(messages[4 + 2 + 32], "0x200 \\x09: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
    EXPECT_EQ(messages.back(), "0x3f0 \\x09: f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff");
}

TEST_F(DebugDump, ShortLastRowShowsOnlyTheBytesThatAreThere)
{
    const std::vector<unsigned char> bytes(20, 0xab);  // exactly 20: reading on would be caught
    SystemInfo::debugBuffer(bytes.data(), static_cast<int>(bytes.size()), "short");
    EXPECT_EQ(messagesOf(log.text()).back(), "0x10 \\x09: ab ab ab ab");
}

TEST_F(DebugDump, LengthIsBoundedAndANegativeOneDumpsNothing)
{
    std::vector<unsigned char> bytes(20000, 0x11);
    // 20000 is cut to 16384, giving 1024 rows from 0x00 to 0x3ff0.
    SystemInfo::debugBuffer(bytes.data(), 20000, "long");
    std::string text = log.text();
    EXPECT_NE(text.find("with length 16384\n"), std::string::npos);
    // Rows are logged in parts before the dump ends: its header comes first.
    EXPECT_LT(text.find("'long'"), text.find("0x00 \\x09: "));
    EXPECT_EQ(count(text, "\\x09: "), 16384 / 16);
    EXPECT_NE(text.find("0x3ff0 \\x09: "), std::string::npos);
    EXPECT_EQ(text.find("0x4000 \\x09: "), std::string::npos);

    // A negative length logs the header only: the row count over the whole log stays 1024.
    SystemInfo::debugBuffer(bytes.data(), -5, "negative");
    text = log.text();
    EXPECT_NE(text.find("'negative':\n"), std::string::npos);
    EXPECT_EQ(count(text, "\\x09: "), 16384 / 16);
}

TEST_F(DebugDump, TextThatOverrunsTheBufferIsCutAndTheBufferStaysUsable)
{
    const std::string huge(20000, 'x');
    SystemInfo::debug("%s", huge.c_str());
    SystemInfo::debug("%s", "after");
    // debugOut logs its title, then the text gathered so far as its own record; that record being
    // exactly "after" shows nothing of the overrun text stayed in front.
    SystemInfo::debugOut("title");
    const std::string text = log.text();
    EXPECT_NE(text.find("System Info Buffer is out of range : 20000"), std::string::npos);
    const std::vector<std::string> messages = messagesOf(text);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "title");
    EXPECT_EQ(messages.back(), "after");
    EXPECT_LT(text.find(std::string(16383, 'x')), text.size());
    EXPECT_EQ(text.find(std::string(16384, 'x')), std::string::npos);
}

TEST_F(DebugDump, DebugInfoLogsAndEmptiesTheText)
{
    // debug only appends; debugInfo appends, logs the whole text as one record and empties it, so
    // debugOut then logs its title alone.
    SystemInfo::debug("first %d;", 1);
    SystemInfo::debugInfo("second %d", 2);
    SystemInfo::debugOut("empty now");
    EXPECT_EQ(messagesOf(log.text()), (std::vector<std::string>{"first 1;second 2", "empty now"}));
}

TEST_F(DebugDump, DumpsFromManyThreadsStayWhole)
{
    const std::vector<unsigned char> bytes(64, 0xaa);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                SystemInfo::debugBuffer(bytes.data(), static_cast<int>(bytes.size()), "whole");
                SystemInfo::debug("%s", "stray;");
                SystemInfo::debugInfo("%s", "info;");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Every dump is its four rows and nothing else.
    const std::string text = log.text();
    const std::string rows = "0x30 \\x09: aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa\n";
    // Each slice runs from a header's length line up to, not including, its row at 0x30, so it
    // must hold exactly three rows and no text logged by another thread.
    for (auto pos = text.find("with length 64\n"); pos != std::string::npos; pos = text.find("with length 64\n", pos + 1)) {
        const auto end = text.find(rows, pos);
        ASSERT_NE(end, std::string::npos);
        const std::string dump = text.substr(pos, end - pos);
        EXPECT_EQ(dump.find("info;"), std::string::npos);
        EXPECT_EQ(count(dump, "\\x09: "), 3);
    }
    EXPECT_EQ(count(text, "with length 64\n"), 150);
}

}  // namespace
