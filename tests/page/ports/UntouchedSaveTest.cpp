// Every file the window writes, met by an operator who opens every page and
// tab (the hidden flash-chip and MP3 pages too) and clicks Apply and Save
// with nothing touched: each integer key of the user, photo-frame and MP3
// profiles at the least and the greatest value of its range as the
// station's own tables give them and at values drawn from the range, the
// numbers written in the other forms the reader takes, partitions the
// count leaves unset, and values the run uses otherwise than the file holds
// them. Every file keeps its bytes, and a value a control
// cannot show is named in a box with its key. Then one control of each
// profile changed changes its key's line alone.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "page/dpf/PageDpfBasicSetting.h"
#include "page/ports/PageMp3Setting.h"
#include "page/ports/PageProgress.h"
#include "page/ports/PageUdisk.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "support/CodeTree.h"
#include "support/DpfTree.h"
#include "support/SavedText.h"
#include "support/TempFolder.h"
#include "support/ToolProcess.h"
#include "support/WindowActing.h"
#include "usb/profile/DpfProfileRecord.h"
#include "usb/profile/Mp3ProfileRecord.h"
#include "usb/profile/UserProfileRecord.h"

namespace {

using namespace Tessor;
namespace fs = std::filesystem;
using test_support::ToolProcess;

const char* const USER = "releases/usr/etc/UserSetting.ini";
const char* const DPF = "releases/usr/etc/DpfConfig.ini";
const char* const MP3 = "releases/usr/etc/Mp3Config.ini";
// Written by the flash-chip page and by the choice of an LCD type.
const char* const WRITTEN[] = {USER, DPF, MP3, "releases/usr/etc/FlashChip.ini", "releases/usr/etc/LCD.INI"};

struct Profile {
    const char* file;
    const schema::profile_t* table;
};

const Profile PROFILES[] = {{USER, &usb::UserProfileFields}, {DPF, &usb::DpfProfileFields}, {MP3, &usb::Mp3ProfileFields}};

// The user profile's keys whose values the page weighs together: each is
// met alone, over the sample's others.
bool partitionKey(const std::string& key)
{
    for (const char* prefix : {"Ptn", "BootType", "realCapacity", "configCapacity", "capacityPolicy"}) {
        if (key.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Values as written, by file and key.
using Values = std::map<std::string, std::map<std::string, std::string>>;

struct Case {
    std::string name;
    Values values;
    // Keys that must be named in the box as the pages open.
    std::vector<std::string> named;
    // Whether the station locks block mode.
    bool blockModeLocked = false;
};

// `text` with each key of `values` given its value: the value of its line
// replaced, or a line added at the end.
std::string withValues(const std::string& text, const std::map<std::string, std::string>& values)
{
    std::map<std::string, std::string> missing = values;
    std::istringstream lines(text);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        const std::string key = line.substr(0, line.find('='));
        if (const auto it = missing.find(key); line.find('=') != std::string::npos && it != missing.end()) {
            line = key + "=" + it->second;
            missing.erase(it);
        }
        out += line + "\n";
    }
    for (const auto& [key, value] : missing) {
        out += key + "=" + value + "\n";
    }
    return out;
}

// The integer keys of `profile` the window shows or keeps.
std::vector<const schema::profile_entry_t*> integerKeys(const Profile& profile)
{
    std::vector<const schema::profile_entry_t*> keys;
    for (int i = 0; i < profile.table->count; ++i) {
        const schema::profile_entry_t& entry = profile.table->entries[i];
        // The serial counter's number is the station's to write.
        if (entry.type == schema::PROFILE_INT && std::string(entry.key) != "SerialNumber") {
            keys.push_back(&entry);
        }
    }
    return keys;
}

// A case for each way `pick` gives values: the photo-frame and MP3 keys
// all at once, whose controls stand alone; the user profile's others at
// once too, its partition keys one at a time.
std::vector<Case> sweep(const std::string& name, const std::function<int64_t(const schema::profile_entry_t&)>& pick)
{
    std::vector<Case> cases(1);
    cases[0].name = name;
    for (const Profile& profile : PROFILES) {
        for (const schema::profile_entry_t* entry : integerKeys(profile)) {
            const std::string value = std::to_string(pick(*entry));
            if (profile.file == USER && partitionKey(entry->key)) {
                // A third partition set after the unset second is the run's second.
                cases.push_back({name + " " + entry->key, {{USER, {{entry->key, value}}}}, {}});
            } else {
                cases[0].values[profile.file][entry->key] = value;
            }
        }
    }
    return cases;
}

// The window of the station in the working folder, locking block mode or
// not: it opens each page, the hidden ones too, changes what `change`
// changes, clicks Apply and Save on the settings page, and leaves with Exit.
int windowActing(const std::function<void(shell::WndMavikMain&)>& change, bool blockModeLocked)
{
    int step = 0;
    return test_support::runWindowActing([&](shell::WndMavikMain& sheet) {
        if (!sheet.isVisible()) {
            return false;
        }
        // One page a turn: each opens, and tells what it tells, before the next.
        const int turn = step++;
        if (turn == 0) {
            schema::UsbConfiguration::instance()->setBlockModeLocked(blockModeLocked);
            sheet.SetActivePage(1);
            QTest::keyClick(sheet.GetPage(1), Qt::Key_X, Qt::ControlModifier);
            QTest::keyClick(sheet.GetPage(1), Qt::Key_C, Qt::ControlModifier);
            return false;
        }
        if (turn < sheet.GetPageCount()) {
            sheet.SetActivePage(turn);
            return false;
        }
        change(sheet);
        sheet.SetActivePage(1);
        mfc::CDialog* settings = sheet.GetPage(1);
        QTest::mouseClick(settings->GetDlgItem(page::PageUdisk::IDC_APPLY), Qt::LeftButton);
        sheet.SetActivePage(1);
        QTest::mouseClick(settings->GetDlgItem(page::PageUdisk::IDC_SAVE), Qt::LeftButton);
        sheet.SetActivePage(0);
        QTest::mouseClick(sheet.GetPage(0)->GetDlgItem(page::PageProgress::IDC_EXIT), Qt::LeftButton);
        return true;
    });
}

class UntouchedSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = m_station.path();
        fs::copy(TESSOR_SAMPLES, m_folder, fs::copy_options::recursive);
        code_test::makeTree(m_folder);
        dpf_test::makeTree(m_folder);
        fs::create_directories(m_folder + "/ports");
        const std::string config = test_support::readFile(m_folder + "/tessor.cfg");
        std::string station;
        std::istringstream lines(config);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("DpfSupport", 0) == 0 || line.rfind("Mp3Support", 0) == 0) {
                line = line.substr(0, line.find(' ')) + " bool True";
            }
            station += line + "\n";
        }
        std::ofstream(m_folder + "/tessor.cfg") << station;
        for (const char* file : WRITTEN) {
            m_samples[file] = test_support::readFile(m_folder + "/" + file);
        }
    }

    // Lays out the profiles of `values` over the samples, runs the window
    // with `change`, and gives back the boxes it told, one a line.
    std::string run(const Values& values, const std::function<void(shell::WndMavikMain&)>& change,
                    bool blockModeLocked = false)
    {
        for (const auto& [file, sample] : m_samples) {
            const auto it = values.find(file);
            std::ofstream(m_folder + "/" + file, std::ios::binary)
                << (it == values.end() ? sample : withValues(sample, it->second));
        }
        fs::remove(m_folder + "/tessor.log");
        ToolProcess window(m_folder,
                           {{"TAVAL_PORTS", m_folder + "/ports"}, {"QT_QPA_PLATFORM", "offscreen"},
                            {"TESSOR_MESSAGE_BOX", "log"}, {"LC_ALL", "en_US.UTF-8"}},
                           [&change, blockModeLocked] {
                               const int status = windowActing(change, blockModeLocked);
                               // The process ends without its exit handlers.
                               schema::flushLog();
                               return status;
                           });
        EXPECT_EQ(0, window.wait(std::chrono::seconds(60))) << window.errors();
        std::istringstream log(test_support::readFile(m_folder + "/tessor.log"));
        std::string boxes;
        for (std::string line; std::getline(log, line);) {
            if (line.find("Message box") != std::string::npos) {
                boxes += line + "\n";
            }
        }
        return boxes;
    }

    std::string written(const char* file) const { return test_support::readFile(m_folder + "/" + file); }

    // Each case over an untouched window: every file keeps its bytes, and
    // the box names the keys it must.
    void expectKept(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::map<std::string, std::string> laidOut;
            const std::string boxes = run(c.values, [&](shell::WndMavikMain&) {}, c.blockModeLocked);
            for (const char* file : WRITTEN) {
                const auto it = c.values.find(file);
                const std::string& sample = m_samples[file];
                EXPECT_EQ(it == c.values.end() ? sample : withValues(sample, it->second), written(file))
                    << file << "\n" << boxes;
            }
            for (const std::string& key : c.named) {
                EXPECT_NE(std::string::npos, boxes.find(key + "=")) << key << " not named:\n" << boxes;
            }
        }
    }

    test_support::TempFolder m_station;
    std::string m_folder;
    std::map<std::string, std::string> m_samples;
};

TEST_F(UntouchedSave, KeepsEveryValueOfTheRangeTheStationTakes)
{
    std::vector<Case> cases = sweep("least", [](const schema::profile_entry_t& e) { return e.min; });
    const std::vector<Case> greatest = sweep("greatest", [](const schema::profile_entry_t& e) { return e.max; });
    cases.insert(cases.end(), greatest.begin(), greatest.end());
    const unsigned seed = std::random_device()();
    std::printf("values drawn with seed %u\n", seed);
    std::mt19937_64 random(seed);
    const std::vector<Case> drawn = sweep("drawn", [&random](const schema::profile_entry_t& e) {
        return std::uniform_int_distribution<int64_t>(e.min, e.max)(random);
    });
    cases.insert(cases.end(), drawn.begin(), drawn.end());
    // The values the operator met, each named as its page opens.
    cases.push_back({"unshown",
                     {{USER, {{"BootType", "2"}, {"EccBytes", "200"}, {"realCapacity", "131073"}}},
                      {DPF,
                       {{"BackLight", "0"}, {"ContrastVal", "13"}, {"SwPicVal", "6"}, {"AutoShutVal", "255"},
                        {"HighLevel", "255"}, {"LogoVal", "255"}, {"AlarmRowMin", "0"}, {"PhotoDirect", "9"}}}},
                     {"BootType", "EccBytes", "realCapacity", "BackLight", "ContrastVal", "SwPicVal", "AutoShutVal",
                      "HighLevel", "LogoVal", "AlarmRowMin", "PhotoDirect"}});
    expectKept(cases);
}

TEST_F(UntouchedSave, KeepsThePartitionsTheCountLeavesUnset)
{
    const std::string folder = m_folder + "/content";
    fs::create_directories(folder + "/second");
    fs::create_directories(folder + "/third");
    const std::map<std::string, std::string> unset = {
        {"PtnType1", "1"},         {"PtnType2", "2"},
        {"PtnWrProtect1", "1"},    {"PtnWrProtect2", "1"},
        {"PtnEncrypt1", "1"},      {"PtnEncrypt2", "1"},
        {"VolumeLabel1", "SECOND"}, {"VolumeLabel2", "THIRD"},
        {"CopyPath1", folder + "/second"}, {"CopyPath2", folder + "/third"},
    };
    std::map<std::string, std::string> secondSet = unset;
    secondSet["PtnCapacity0"] = "65536";
    secondSet["PtnCapacity1"] = "65536";
    secondSet["PtnType1"] = "0";
    secondSet["PtnEncrypt1"] = "0";
    expectKept({{"one partition set", {{USER, unset}}, {"PtnType1", "VolumeLabel1", "CopyPath2", "PtnEncrypt2"}},
                {"two partitions set", {{USER, secondSet}}, {"VolumeLabel2", "PtnWrProtect2"}}});
}

// A line of `text` per key whose value differs from `sample`'s.
std::map<std::string, std::string> changedLines(const std::string& sample, const std::string& text)
{
    const auto lines = [](const std::string& whole) {
        std::map<std::string, std::string> byKey;
        std::istringstream in(whole);
        for (std::string line; std::getline(in, line);) {
            byKey[line.substr(0, line.find('='))] = line;
        }
        return byKey;
    };
    const auto before = lines(sample);
    std::map<std::string, std::string> changed;
    for (const auto& [key, line] : lines(text)) {
        if (before.count(key) == 0 || before.at(key) != line) {
            changed[key] = line;
        }
    }
    return changed;
}

// Each integer key of the samples written in each other form the reader
// takes, over an untouched window and over one where another key's control
// changed: the writer writes a changed key alone.
TEST_F(UntouchedSave, KeepsNumbersWrittenInOtherForms)
{
    const std::pair<const char*, const char*> forms[] = {{"hexadecimal", "0x%llX"}, {"leading zeros", "00%lld"},
                                                         {"signed", "+%lld"}, {"quoted", "\"%lld\""}};
    std::vector<Case> cases;
    for (const auto& [name, format] : forms) {
        // Named as their pages open, each with the line as written.
        Case form{name, {}, {"VendorCode", "ScanLevel", "PtnCapacity0", "BootType", "capacityPolicy", "BackLight",
                             "LogoVal", "AlarmRowMin", "TimeMenuExitStyle", "bKeyNEXT0"}};
        for (const Profile& profile : PROFILES) {
            std::istringstream lines(m_samples[profile.file]);
            for (std::string line; std::getline(lines, line);) {
                const size_t equals = line.find('=');
                const std::string key = line.substr(0, equals);
                const auto keys = integerKeys(profile);
                const bool integer = std::any_of(keys.begin(), keys.end(), [&key](const auto* e) { return key == e->key; });
                if (equals != std::string::npos && integer) {
                    const long long value = std::stoll(line.substr(equals + 1));
                    form.values[profile.file][key] = value < 0 ? std::to_string(value) : QString::asprintf(format, value).toStdString();
                }
            }
        }
        cases.push_back(form);
    }
    expectKept(cases);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)run(c.values, [](shell::WndMavikMain& sheet) {
            auto* ecc = static_cast<QComboBox*>(sheet.GetPage(1)->GetDlgItem(page::PageUdisk::IDC_ECC));
            ecc->setCurrentIndex(3);
            emit ecc->activated(3);
        });
        // The quotes around a value stay, the number in them changes.
        const std::string ecc = c.name == "quoted" ? "EccBytes=\"3\"" : "EccBytes=3";
        EXPECT_EQ(changedLines(withValues(m_samples[USER], c.values.at(USER)), written(USER)),
                  (std::map<std::string, std::string>{{"EccBytes", ecc}}));
        for (const char* file : {DPF, MP3}) {
            EXPECT_EQ(withValues(m_samples[file], c.values.at(file)), written(file)) << file;
        }
    }
}

// Values the run uses otherwise than the file holds them: block mode on a
// station that locks it (the run goes without), a partition set after an
// unset one (the run's next partition), and menu entries the order lists
// show at another place than their position (past the entries shown, a
// place shared) or numbers written in another form. Each is named as its
// page opens and kept over an untouched Save; one control changed then
// changes its key's line alone.
TEST_F(UntouchedSave, KeepsWhatTheRunUsesOtherwise)
{
    const std::string third = m_folder + "/content/third";
    fs::create_directories(third);
    const struct {
        Case layout;
        std::function<void(shell::WndMavikMain&)> change;
        const char* file;
        std::map<std::string, std::string> changed;
    } rows[] = {
        {{"block mode locked", {{USER, {{"blockMode", "1"}}}}, {"blockMode"}, true},
         [](shell::WndMavikMain& sheet) {
             auto* ecc = static_cast<QComboBox*>(sheet.GetPage(1)->GetDlgItem(page::PageUdisk::IDC_ECC));
             ecc->setCurrentIndex(3);
             emit ecc->activated(3);
         },
         USER,
         {{"EccBytes", "EccBytes=3"}}},
        {{"partition gap",
          {{USER,
            {{"PtnCapacity2", "65536"}, {"VolumeLabel2", "THIRD"}, {"CopyPath2", third}, {"PtnWrProtect2", "1"},
             {"VolumeLabel1", "SECOND"}}}},
          {"PtnCapacity2"}},
         [](shell::WndMavikMain& sheet) {
             static_cast<QLineEdit*>(sheet.GetPage(1)->GetDlgItem(1180))->setText("NEW");
         },
         USER,
         {{"VolumeLabel2", "VolumeLabel2=NEW"}}},
        {{"menu entries",
          {{DPF,
            {{"AutoOffOptionPosition", "9"}, {"SlideOptionPosition", "2"}, {"MainMenuExitPosition", "05"},
             {"ClockMenuEn", "+1"}}}},
          {"AutoOffOptionPosition", "SlideOptionPosition", "MainMenuExitPosition", "ClockMenuEn"}},
         [](shell::WndMavikMain& sheet) {
             for (int i = 0; i < sheet.GetPageCount(); ++i) {
                 if (auto* basic = dynamic_cast<page::PageDpfBasicSetting*>(sheet.GetPage(i))) {
                     basic->slider(1)->setValue(7);
                 }
             }
         },
         DPF,
         {{"BackLight", "BackLight=7"}}},
    };
    for (const auto& row : rows) {
        expectKept({row.layout});
        SCOPED_TRACE(row.layout.name);
        (void)run(row.layout.values, row.change, row.layout.blockModeLocked);
        for (const char* file : WRITTEN) {
            const auto laid = row.layout.values.find(file);
            const std::string before = laid == row.layout.values.end() ? m_samples[file] : withValues(m_samples[file], laid->second);
            const std::map<std::string, std::string> expected =
                std::string(file) == row.file ? row.changed : std::map<std::string, std::string>();
            EXPECT_EQ(expected, changedLines(before, written(file))) << file;
        }
    }
}

TEST_F(UntouchedSave, OneControlChangedChangesItsKeyAlone)
{
    const std::string boxes = run({}, [](shell::WndMavikMain& sheet) {
        auto* settings = sheet.GetPage(1);
        auto* ecc = static_cast<QComboBox*>(settings->GetDlgItem(page::PageUdisk::IDC_ECC));
        ecc->setCurrentIndex(3);
        emit ecc->activated(3);
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            if (auto* basic = dynamic_cast<page::PageDpfBasicSetting*>(sheet.GetPage(i))) {
                basic->slider(1)->setValue(7);
            }
            if (auto* mp3 = dynamic_cast<page::PageMp3Setting*>(sheet.GetPage(i))) {
                static_cast<QLineEdit*>(mp3->GetDlgItem(1376))->setText("77");
                // Its edits are taken as the page is left.
                sheet.SetActivePage(i);
                sheet.SetActivePage(0);
            }
        }
    });
    EXPECT_EQ(changedLines(m_samples[USER], written(USER)),
              (std::map<std::string, std::string>{{"EccBytes", "EccBytes=3"}}));
    EXPECT_EQ(changedLines(m_samples[DPF], written(DPF)),
              (std::map<std::string, std::string>{{"BackLight", "BackLight=7"}}));
    EXPECT_EQ(changedLines(m_samples[MP3], written(MP3)),
              (std::map<std::string, std::string>{{"bKeyNEXT0", "bKeyNEXT0=77"}}));
    EXPECT_EQ(std::string::npos, boxes.find("Message box")) << boxes;
}

}  // namespace
