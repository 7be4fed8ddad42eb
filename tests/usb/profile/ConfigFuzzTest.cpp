// The configuration reader fed generated files. Lines of known tags carry
// their type word or another and values drawn at, beside and far across each
// tag's limits, among comments, blank lines and unknown tags; a model of the
// reader says what each line does. A taken value reads back, a refused one
// is told with its line and tag and stops the station, and a value not taken
// leaves the last one taken. Random bytes never break the reader nor swallow
// the line after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "schema/base/UsbConfiguration.h"
#include "support/TempFolder.h"

using Tessor::schema::UsbConfiguration;

namespace {

using Random = std::mt19937;

// The outcome the model predicts for one generated line. A Taken line must draw no notice. The
// other two must draw a notice naming the tag, and the first Refused line of a file must also make
// checkStation fail.
enum class Outcome {
    Taken,    // no notice about the line
    Noticed,  // a notice naming the tag; the station may still start
    Refused,  // a notice naming the tag, and the station does not start
};

// The model's prediction for one line. takesLine defaults to true only for Taken, but Log_Level's
// out-of-range reading sets it explicitly on a Noticed outcome, so that line still claims the
// setting and a later line of it is told.
struct Reading {
    Outcome outcome;
    std::optional<std::string> value;  // what the setting reads after the line; none: unchanged
    // Whether the line stands for the setting from now on: a later line of
    // the same setting is told.
    bool takesLine = outcome == Outcome::Taken;
};

// One known tag's behaviour. draw makes a value text, expect predicts the Reading for it, and read
// turns the loaded configuration's current value into text comparable with Reading.value. Only
// LocaleFile sets name, so its languages count as separate settings.
struct TagRule {
    const char* tag;
    std::function<std::string(Random&)> draw;
    std::function<Reading(const std::string&)> expect;
    std::function<std::string(const UsbConfiguration&)> read;
    // The name a value gives a setting of its own under the tag; none: one setting.
    std::function<std::string(const std::string&)> name = nullptr;
};

template <typename T>
const T& pick(Random& random, const std::vector<T>& from)
{
    // Takes the raw generator output modulo the size. Every caller passes a non-empty vector.
    return from[random() % from.size()];
}

long long between(Random& random, long long low, long long high)
{
    // Both ends are inclusive.
    return std::uniform_int_distribution<long long>(low, high)(random);
}

// Text of `length` bytes from `alphabet`, never blank at either end.
std::string text(Random& random, const std::string& alphabet, size_t length)
{
    std::string out;
    // An upper-half byte gets a trailing byte, so the result can be longer than `length`.
    for (size_t i = 0; i < length; ++i) {
        const char c = alphabet[random() % alphabet.size()];
        out += c;
        // A byte of the code page's upper half leads a whole character.
        if (static_cast<unsigned char>(c) >= 0x80) {
            out += '\xA1';
        }
    }
    if (!out.empty()) {
        // A blank end byte is replaced, so " ab\t" becomes "aabz". The reader may strip blanks the
        // line endings add, and a value drawn here is unaffected by that.
        out.front() = out.front() == ' ' || out.front() == '\t' ? 'a' : out.front();
        out.back() = out.back() == ' ' || out.back() == '\t' ? 'z' : out.back();
    }
    return out;
}

// A whole decimal number, sign and leading zeros allowed; none when the
// text is anything else or too long for any limit.
std::optional<long long> decimal(const std::string& value)
{
    // One leading sign is skipped only when it is the sole sign. "+5" starts digits at 1, while
    // "--5" and "-" keep 0 and fail on the sign as a non-digit.
    const size_t digits = value.find_first_not_of("+-") == 1 ? 1 : 0;
    // Empty text, a lone sign, and any non-digit such as "0x10" or "1 2" give none.
    if (value.size() <= digits || value.find_first_not_of("0123456789", digits) != std::string::npos) {
        return std::nullopt;
    }
    // The index of the first significant digit, or the size when all digits are zero. The min
    // folds npos into the size.
    const size_t first = std::min(value.find_first_not_of('0', digits), value.size());
    // More than 18 significant digits saturates instead of calling stoll. So
    // "-99999999999999999999" gives LLONG_MIN, far outside INT_MIN.
    if (value.size() - first > 18) {
        return value[0] == '-' ? LLONG_MIN : LLONG_MAX;
    }
    // "-0" and "000" give 0, and "007" gives 7.
    const long long magnitude = first == value.size() ? 0 : std::stoll(value.substr(first));
    return value[0] == '-' ? -magnitude : magnitude;
}

std::string drawNumber(Random& random, long long low, long long high)
{
    const long long inside = between(random, low, high);
    // The forms are the two limits, one past each, an inside value twice (twice as likely), a
    // signed and a zero-padded inside value, overflow both ways, trailing and leading junk, an
    // inner blank, hex, and lone signs. A negative inside value pads as "000".
    const std::vector<std::string> forms = {
        std::to_string(low),        std::to_string(high),       std::to_string(low - 1),
        std::to_string(high + 1),   std::to_string(inside),     std::to_string(inside),
        "+" + std::to_string(inside), "00" + std::to_string(std::max(0LL, inside)),
        "99999999999999999999",     "-99999999999999999999",    std::to_string(inside) + "x",
        "x" + std::to_string(inside), "1 2",                    "0x10",
        "-",                        "+",
    };
    return pick(random, forms);
}

// A number tag: taken within [low, high]; `failed` says what any other value does.
TagRule numberRule(const char* tag, long long low, long long high, std::function<int(const UsbConfiguration&)> get,
                   Reading failed = {Outcome::Refused, std::nullopt})
{
    // A taken value is expected to read back in plain decimal, so "+12" and "0012" both read "12".
    // `failed` applies to non-numbers, overflow, and out-of-range values alike.
    return {tag, [=](Random& random) { return drawNumber(random, low, high); },
            [=](const std::string& value) {
                const std::optional<long long> number = decimal(value);
                return number && *number >= low && *number <= high ? Reading{Outcome::Taken, std::to_string(*number)}
                                                                  : failed;
            },
            [=](const UsbConfiguration& c) { return std::to_string(get(c)); }};
}

// A tag that takes only the words of `known`, each read back as its text.
TagRule wordRule(const char* tag, const std::vector<std::pair<std::string, std::string>>& known,
                 const std::vector<std::string>& unknown, std::function<std::string(const UsbConfiguration&)> read)
{
    // Unknown and known words are drawn with equal chance from one list.
    std::vector<std::string> words = unknown;
    for (const auto& word : known) {
        words.push_back(word.first);
    }
    return {tag, [=](Random& random) { return pick(random, words); },
            [=](const std::string& value) {
                // Matching is exact and case-sensitive, so "true" and "TRUE" are refused. The
                // pair's second text is what read must return.
                for (const auto& word : known) {
                    if (word.first == value) {
                        return Reading{Outcome::Taken, word.second};
                    }
                }
                return Reading{Outcome::Refused, std::nullopt};
            },
            std::move(read)};
}

// Includes blanks, a comment sign, quotes, backslash, and four upper-half bytes. text() pairs each
// of those bytes with a trailing byte.
const std::string PRINTABLE = " \t%#abcdefXYZ0123456789_.-\\/'\"\xB0\xA1\xD6\xD0";

std::vector<TagRule> tagRules()
{
    using C = const UsbConfiguration&;
    // Gives the same "on"/"off" texts as the second member of each switch pair, so read and expect
    // agree.
    const auto flag = [](bool on) { return std::string(on ? "on" : "off"); };
    const std::vector<std::pair<std::string, std::string>> switches = {{"True", "on"}, {"False", "off"}};
    // Case variants, a number, a trailing word, and two words joined by a tab are all refused.
    const std::vector<std::string> notSwitches = {"true", "TRUE", "1", "yes", "False x", "True\tTrue"};
    // The order of this list fixes the index r shared by expected and rules in the test.
    // UpperRation accepts the whole int range, so only non-numbers and overflow fail it.
    return {
        numberRule("Log_Size", UsbConfiguration::LOG_SIZE_MIN, UsbConfiguration::LOG_SIZE_MAX,
                   [](C c) { return c.getLogSize(); }),
        numberRule("WatchDog_Time", 0, INT_MAX, [](C c) { return c.getWatchDogTime(); }),
        numberRule("Timeout", 0, INT_MAX, [](C c) { return c.getTimeout(); }),
        numberRule("UpperRation", INT_MIN, INT_MAX, [](C c) { return c.getUpperRation(); }),
        numberRule("CfgTableCount", 1, UsbConfiguration::MAX_CFG_TABLE_COUNT, [](C c) { return c.getCfgTableCount(); }),
        // The port count is checked only by the function that needs it.
        numberRule("Device_Count", 1, UsbConfiguration::MAX_DEVICE_COUNT,
                   [](C c) {
                       // Read through a copy switched to the factory function, so the count does
                       // not depend on the CurrentFunction the file set. A bad count is only
                       // Noticed and is expected to read "0".
                       UsbConfiguration factory(c);
                       factory.setCurrentFunction(Tessor::schema::FUNCTION_FACTORY);
                       return factory.getDeviceCount();
                   },
                   {Outcome::Noticed, "0"}),
        {"Log_Level", [](Random& random) { return drawNumber(random, -3, 13); },
         [](const std::string& value) {
             const std::optional<long long> number = decimal(value);
             // Text that is not an int, such as "-99999999999999999999", is refused and leaves the
             // level unchanged.
             if (!number || *number < INT_MIN || *number > INT_MAX) {
                 return Reading{Outcome::Refused, std::nullopt};
             }
             // An int outside 0..10, such as 13 or -1, is Noticed and expected to read "4". Draws
             // from -3..13 also give -4 and 14.
             return *number >= 0 && *number <= 10 ? Reading{Outcome::Taken, std::to_string(*number)}
                                                  : Reading{Outcome::Noticed, "4", true};
         },
         [](C c) { return std::to_string(c.getLogLevel()); }},
        wordRule("DpfSupport", switches, notSwitches, [flag](C c) { return flag(c.isDpfSupport()); }),
        wordRule("Mp3Support", switches, notSwitches, [flag](C c) { return flag(c.isMp3Support()); }),
        wordRule("CurrentFunction", {{"UDiskFactory", "0"}, {"UDiskUser", "1"}, {"Kelvo", "2"}},
                 {"Login", "udiskfactory", "UDiskFactory2"},
                 [](C c) { return std::to_string(int(c.getCurrentFunction())); }),
        wordRule("ChipSet", {{"6706", "1"}, {"6716", "3"}, {"6716V31", "4"}, {"6726", "6"}, {"6605", "7"}},
                 {"6716v31", "9999", "67 16", "Unknown"}, [](C c) { return std::to_string(c.getChipSet()); }),
        {"User_Name", [](Random& random) { return text(random, PRINTABLE, 1 + random() % 60); },
         [](const std::string& value) { return Reading{Outcome::Taken, value}; },
         [](C c) { return c.getUserName(); }},
        {"FlashProfile", [](Random& random) { return text(random, "abc019._\\/ ", 1 + random() % 40); },
         [](const std::string& value) {
             std::string path = value;
             // Backslashes read back as slashes, so "a\b.c" reads "a/b.c". Inner blanks stay part
             // of the path.
             std::replace(path.begin(), path.end(), '\\', '/');
             return Reading{Outcome::Taken, path};
         },
         [](C c) { return c.getFlashFileName(); }},
        // Two words: the language, then its file.
        {"LocaleFile",
         [](Random& random) {
             // Lower-case "schinese" and French are refused. An empty separator glues the language
             // to the file, and an empty file leaves one word; both are refused.
             return pick(random, std::vector<std::string>{"sChinese", "tChinese", "French", "schinese"}) +
                    pick(random, std::vector<std::string>{"", " ", "\t"}) + text(random, "ab1.\\ ", random() % 12);
         },
         [](const std::string& value) {
             const size_t gap = value.find_first_of(" \t");
             const std::string language = value.substr(0, gap);
             // Index where the second word starts, or npos when there is no blank or only blanks
             // follow it.
             const size_t file = gap == std::string::npos ? gap : value.find_first_not_of(" \t", gap);
             // "sChinese " with nothing after the blank is refused here, before the language is
             // checked.
             if (file == std::string::npos) {
                 return Reading{Outcome::Refused, std::nullopt};
             }
             if (language != "sChinese" && language != "tChinese") {
                 return Reading{Outcome::Refused, std::nullopt};
             }
             // Only the second word is the path. In "sChinese a\b c" the path is "a/b", and when
             // no blank follows, substr keeps the rest.
             std::string path = value.substr(file, value.find_first_of(" \t", file) - file);
             std::replace(path.begin(), path.end(), '\\', '/');
             // A tChinese line is Taken but changes nothing read back, since read reports only the
             // sChinese file.
             return Reading{Outcome::Taken, language == "sChinese" ? std::optional<std::string>(path) : std::nullopt};
         },
         [](C c) {
             // A null name reads as empty, and the defaults go through the same read, so the
             // starting expectation matches.
             const char* file = c.getLocaleFileName(Tessor::schema::LANG_SCHINESE);
             return std::string(file ? file : "");
         },
         [](const std::string& value) { return value.substr(0, value.find_first_of(" \t")); }},
    };
}

// The type word a line of `tag` gives; any other is refused.
std::string typeWord(const std::string& tag)
{
    const std::set<std::string> numbers = {"Log_Size", "WatchDog_Time", "Timeout", "UpperRation", "CfgTableCount",
                                           "Device_Count", "Log_Level"};
    // A line whose type word differs from the one given here is refused before its value is looked
    // at.
    if (numbers.count(tag) != 0) {
        return "int";
    }
    if (tag == "DpfSupport" || tag == "Mp3Support") {
        return "bool";
    }
    return tag == "LocaleFile" ? "list" : "string";
}

struct Line {
    // told is "tag X" for tag lines and "unknown tag Log_Sizes" for the unknown one. Taken lines
    // leave it empty because no notice is searched for them.
    std::string text;
    Outcome outcome;
    std::string told;  // what a notice about the line names
};

// Reads `file` as the station does, without its notices on the terminal.
const UsbConfiguration& load(const std::string& file)
{
    // Both streams are captured and the text is thrown away, so notices are checked only through
    // getNotices.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    UsbConfiguration::instance(file);
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return *UsbConfiguration::instance();
}

// The notices about line `number` of `file`.
std::vector<std::string> noticesOfLine(const UsbConfiguration& c, const std::string& file, size_t number)
{
    const std::string prefix = file + " line " + std::to_string(number) + ": ";
    std::vector<std::string> found;
    for (const std::string& notice : c.getNotices()) {
        if (notice.rfind(prefix, 0) == 0) {
            found.push_back(notice);
        }
    }
    return found;
}

TEST(ConfigFuzz, EveryLineIsTakenOrToldAsItsRulesSay)
{
    test_support::TempFolder folder;
    const std::vector<TagRule> rules = tagRules();
    // A default-built configuration gives every setting's starting expectation each round.
    UsbConfiguration defaults;
    // A fixed seed makes each failing round reproducible.
    Random random(20240611);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> expected;
        for (const TagRule& rule : rules) {
            expected.push_back(rule.read(defaults));
        }
        std::vector<Line> lines;
        // Settings claimed by an earlier line of this round's file.
        std::set<std::string> settingsTaken;
        const int count = 1 + int(random() % 40);
        for (int i = 0; i < count; ++i) {
            // Comment, blank, and unknown-tag lines each take a tenth of the lines; the other
            // seven tenths are tag lines.
            const unsigned kind = random() % 10;
            if (kind == 0) {
                lines.push_back({"#" + text(random, PRINTABLE, random() % 30), Outcome::Taken, ""});
            } else if (kind == 1) {
                lines.push_back({pick(random, std::vector<std::string>{"", " ", "\t \t"}), Outcome::Taken, ""});
            } else if (kind == 2) {
                // The tag differs from Log_Size only by a trailing s, so the reader must match
                // tags whole.
                lines.push_back({"Log_Sizes int 100", Outcome::Noticed, "unknown tag Log_Sizes"});
            } else {
                const size_t r = random() % rules.size();
                const std::string value = rules[r].draw(random);
                const std::string type = typeWord(rules[r].tag);
                // The right type word comes three times in five. For string tags "string" is also
                // right, so four in five.
                const std::string given = pick(random, std::vector<std::string>{type, type, type, "string", "x"});
                Reading reading = given == type ? rules[r].expect(value) : Reading{Outcome::Refused, std::nullopt};
                // The value is recorded before the repeat check, so a repeated line that is told
                // still sets the value. For example, "Timeout int 5" then "Timeout int 7" is
                // expected to read "7".
                if (reading.value) {
                    expected[r] = *reading.value;
                }
                // The setting key is the tag alone, or the tag and language, such as "LocaleFile
                // sChinese".
                const std::string setting = rules[r].tag + (rules[r].name ? " " + rules[r].name(value) : "");
                // Only a line with takesLine claims the setting. A repeat turns Taken into
                // Noticed, while Noticed and Refused lines keep their outcome.
                if (reading.takesLine && !settingsTaken.insert(setting).second && reading.outcome == Outcome::Taken) {
                    reading.outcome = Outcome::Noticed;
                }
                // The same gap is used on both sides of the type word.
                const std::string gap = pick(random, std::vector<std::string>{" ", "\t", "  \t "});
                lines.push_back({std::string(rules[r].tag) + gap + given + gap + value,
                                 reading.outcome, std::string("tag ") + rules[r].tag});
            }
        }
        std::string content;
        for (const Line& line : lines) {
            // Endings vary and may carry a trailing blank or carriage return. Drawn values never
            // end blank, so expected values are unchanged.
            content += line.text + pick(random, std::vector<std::string>{"\n", "\r\n", " \n", "\t\r\n"});
        }
        const std::string file = folder.write("fuzz.cfg", content);
        const UsbConfiguration& c = load(file);
        // Any failure in this round prints the whole file.
        SCOPED_TRACE("round " + std::to_string(round) + ":\n" + content);

        // Every rule is compared, so settings no line touched must still read their defaults.
        for (size_t r = 0; r < rules.size(); ++r) {
            EXPECT_EQ(rules[r].read(c), expected[r]) << rules[r].tag;
        }
        const Line* firstRefused = nullptr;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Lines are numbered from 1 in notices.
            const std::vector<std::string> told = noticesOfLine(c, file, i + 1);
            if (lines[i].outcome == Outcome::Taken) {
                EXPECT_TRUE(told.empty()) << lines[i].text << " told " << testing::PrintToString(told);
                continue;
            }
            // At least one notice must contain the told text; extra notices are allowed.
            EXPECT_TRUE(std::any_of(told.begin(), told.end(),
                                    [&](const std::string& notice) {
                                        return notice.find(lines[i].told) != std::string::npos;
                                    }))
                << lines[i].text << " told " << testing::PrintToString(told);
            if (lines[i].outcome == Outcome::Refused && !firstRefused) {
                firstRefused = &lines[i];
                std::string cause;
                // Only the earliest refused line is checked. checkStation must fail and its cause
                // must start with that line's prefix.
                EXPECT_FALSE(c.checkStation(UsbConfiguration::MAX_DEVICE_COUNT, cause)) << lines[i].text;
                EXPECT_EQ(cause.rfind(file + " line " + std::to_string(i + 1) + ": ", 0), 0u) << cause;
            }
        }
        // Stops after the first failing round so the output shows one file.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

TEST(ConfigFuzz, RandomBytesNeitherBreakTheReaderNorSwallowTheNextLine)
{
    test_support::TempFolder folder;
    Random random(99);
    // A 2000-byte token checks that long words neither break a line nor join the next one.
    const std::string longWord(2000, 'w');
    // The pieces are tag names, words foreign to the tag rules above, a comment sign, blanks, line
    // breaks, a type word, junk, a three-byte sequence, and a NUL byte.
    const std::vector<std::string> words = {"Log_Size", "PlugIn", "ScanCode", "LocaleFile", "Version", "ChipSet", "#",
                                            " ",        "\t",     "\n",       "\r\n",       "int",     "x",       longWord,
                                            "\xEF\xBB\xBF", std::string(1, '\0')};
    for (int round = 0; round < 200; ++round) {
        std::string content;
        const int pieces = int(random() % 300);
        for (int i = 0; i < pieces; ++i) {
            // Odd rounds use raw bytes, and even rounds join words with spaces.
            if (round % 2) {
                // Any byte value can appear, including NUL, CR, and LF.
                content += char(random() & 0xFF);
            } else {
                content += pick(random, words) + ' ';
            }
        }
        // The leading newline starts a fresh line even when the noise ends mid-line. The reader
        // must not let that noise consume the User_Name line.
        const std::string file = folder.write("fuzz.cfg", content + "\nUser_Name string after the noise\n");
        const UsbConfiguration& c = load(file);
        // The value is everything after the type word, inner spaces kept.
        EXPECT_EQ(c.getUserName(), "after the noise") << "round " << round;
        for (const std::string& notice : c.getNotices()) {
            // Every notice must begin with the file path, so noise never yields an unplaced
            // notice.
            EXPECT_EQ(notice.rfind(file, 0), 0u) << notice;
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

}  // namespace
