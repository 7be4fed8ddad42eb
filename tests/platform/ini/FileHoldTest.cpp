// A settings file held by one process at a time: by any path that leads to
// it, across the renames that replace it, and let go however its holder ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/ini/FileHold.h"
#include "platform/ini/Ini.h"
#include "platform/ini/IniEdit.h"
#include "platform/ini/RegularFile.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Tessor::IO::FileHold;
using Outcome = FileHold::Outcome;

TEST(FileHold, OneHolderAtATimeByAnyPathToTheFile)
{
    test_support::TempFolder folder;
    fs::create_directories(folder.file("etc"));
    const std::string file = folder.write("etc/UserSetting.ini", "[SettingInformation]\n");
    folder.write("etc/Other.ini", "[SettingInformation]\n");
    fs::create_symlink(file, folder.file("linked.ini"));
    fs::create_directory_symlink(folder.file("etc"), folder.file("profiles"));
    const FileHold first(file);
    ASSERT_EQ(first.outcome(), Outcome::Taken) << first.reason();

    const struct {
        const char* name;
        std::string path;
        Outcome outcome;
    } cases[] = {
        {"the same path", file, Outcome::HeldElsewhere},
        {"a relative path", fs::relative(file).string(), Outcome::HeldElsewhere},
        {"a path through the folder above", folder.file("etc/../etc/./UserSetting.ini"), Outcome::HeldElsewhere},
        {"a link to the file", folder.file("linked.ini"), Outcome::HeldElsewhere},
        {"a link to its folder", folder.file("profiles/UserSetting.ini"), Outcome::HeldElsewhere},
        {"another letter case", folder.file("ETC/usersetting.INI"), Outcome::HeldElsewhere},
        {"back-slashes", folder.path() + "\\etc\\UserSetting.ini", Outcome::HeldElsewhere},
        {"another file of the folder", folder.file("etc/Other.ini"), Outcome::Taken},
        {"a file of the same name in another folder", folder.write("UserSetting.ini", "[SettingInformation]\n"),
         Outcome::Taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileHold second(c.path);
        EXPECT_EQ(second.outcome(), c.outcome) << second.reason();
    }

    // A write replaces the file by a rename: the hold stays.
    std::string reason;
    ASSERT_TRUE(Tessor::IO::replaceFile(file, "[SettingInformation]\nSerialNumber=2\n", 35, nullptr, reason)) << reason;
    EXPECT_EQ(FileHold(file).outcome(), Outcome::HeldElsewhere);
}

// Every write replaces the file, which would part its names: each would
// count on from the same number.
TEST(FileHold, AFileOfMoreThanOneNameIsNotHeld)
{
    test_support::TempFolder folder;
    fs::create_directories(folder.file("other"));
    const std::string file = folder.write("UserSetting.ini", "[SettingInformation]\n");
    for (const std::string& second : {folder.file("Second.ini"), folder.file("other/UserSetting.ini")}) {
        SCOPED_TRACE(second);
        fs::create_hard_link(file, second);
        for (const std::string& name : {file, second}) {
            const FileHold hold(name);
            EXPECT_EQ(hold.outcome(), Outcome::MoreNames);
            EXPECT_EQ(hold.reason(), "2");
        }
        fs::remove(second);
    }
    EXPECT_EQ(FileHold(file).outcome(), Outcome::Taken);
}

// The hold is the file as well as its place: the file renamed is still held,
// and so is each file a write through the hold puts in its place.
TEST(FileHold, TheFileIsHeldUnderAnyName)
{
    test_support::TempFolder folder;
    const std::string file = folder.write("UserSetting.ini", "[SettingInformation]\n");
    const FileHold hold(file);
    ASSERT_EQ(hold.outcome(), Outcome::Taken) << hold.reason();
    for (int write = 0; write < 2; ++write) {
        Tessor::IO::IniEdit edit(file);
        edit.setValue("SettingInformation", "SerialNumber", std::to_string(write));
        ASSERT_TRUE(edit.write()) << Tessor::IO::iniLastErrorText();
    }
    fs::rename(file, folder.file("Renamed.ini"));
    EXPECT_EQ(FileHold(folder.file("Renamed.ini")).outcome(), Outcome::HeldElsewhere);
}

// Once the file's path no longer leads to the file the hold last wrote, in
// the folder it holds, the hold is lost for good: nothing is written there
// any more, the cause names the file and what changed, and the file is let
// go, so a holder of its new path takes it.
TEST(FileHold, AWriteWhereThePathLeadsElsewhereLosesTheHold)
{
    const std::string profile = "[SettingInformation]\nSerialNumber=1\n";
    const struct {
        const char* name;
        // Changes the place under `root` (the hold's path is root/current/UserSetting.ini,
        // current a link to release1); the path of the file the hold wrote last, now.
        std::function<std::string(const std::string& root)> change;
        const char* told;
    } cases[] = {
        {"the folder moved and a copy put in its place",
         [](const std::string& root) {
             fs::rename(root + "/release1", root + "/restored");
             fs::copy(root + "/restored", root + "/release1");
             return root + "/restored/UserSetting.ini";
         },
         "its path leads to another folder than the one this station holds"},
        {"a link on the path flipped",
         [](const std::string& root) {
             fs::copy(root + "/release1", root + "/release2");
             fs::remove(root + "/current");
             fs::create_directory_symlink(root + "/release2", root + "/current");
             return root + "/release1/UserSetting.ini";
         },
         "its path leads to another folder than the one this station holds"},
        {"the file renamed",
         [](const std::string& root) {
             fs::rename(root + "/release1/UserSetting.ini", root + "/release1/Renamed.ini");
             return root + "/release1/Renamed.ini";
         },
         "no file stands at its path any more"},
        {"the file replaced",
         [&profile](const std::string& root) {
             fs::rename(root + "/release1/UserSetting.ini", root + "/Kept.ini");
             std::ofstream(root + "/release1/UserSetting.ini") << profile;
             return root + "/Kept.ini";
         },
         "the file at its path is another than the one this station last wrote"},
        {"a second name given",
         [](const std::string& root) {
             fs::create_hard_link(root + "/release1/UserSetting.ini", root + "/release1/Second.ini");
             return root + "/release1/Second.ini";
         },
         "the file has 2 names now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempFolder folder;
        const std::string& root = folder.path();
        fs::create_directory(root + "/release1");
        std::ofstream(root + "/release1/UserSetting.ini") << profile;
        fs::create_directory_symlink(root + "/release1", root + "/current");
        const std::string path = root + "/current/UserSetting.ini";
        const auto write = [&path](const char* number) {
            Tessor::IO::IniEdit edit(path);
            edit.setValue("SettingInformation", "SerialNumber", number);
            return edit.write();
        };
        FileHold hold(path);
        ASSERT_EQ(hold.outcome(), Outcome::Taken) << hold.reason();
        ASSERT_TRUE(write("2")) << Tessor::IO::iniLastErrorText();
        const std::string held = c.change(root);
        const std::string before = test_support::readFile(path);
        for (const char* number : {"3", "4"}) {
            EXPECT_FALSE(write(number));
            const std::string told = Tessor::IO::iniLastErrorText();
            EXPECT_NE(told.find(path + " no longer leads to the file this station holds: " + c.told), std::string::npos)
                << told;
        }
        EXPECT_EQ(test_support::readFile(path), before);
        EXPECT_EQ(test_support::readFile(held), "[SettingInformation]\nSerialNumber=2\n");
        EXPECT_NE(FileHold(held).outcome(), Outcome::HeldElsewhere);
    }
}

TEST(FileHold, TheHoldEndsWithItsHolder)
{
    test_support::TempFolder folder;
    const std::string file = folder.write("UserSetting.ini", "[SettingInformation]\n");
    {
        const FileHold first(file);
        ASSERT_EQ(first.outcome(), Outcome::Taken) << first.reason();
    }
    EXPECT_EQ(FileHold(file).outcome(), Outcome::Taken);

    // A holder killed: the next takes the file at once.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const FileHold held(file);
        const char taken = held.outcome() == Outcome::Taken ? 'y' : 'n';
        (void)!write(ready[1], &taken, 1);
        pause();
        _exit(0);
    }
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    EXPECT_EQ(FileHold(file).outcome(), Outcome::HeldElsewhere);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(FileHold(file).outcome(), Outcome::Taken);
    close(ready[0]);
    close(ready[1]);
}

TEST(FileHold, AFileThatIsNotThereIsNotHeld)
{
    test_support::TempFolder folder;
    const FileHold hold(folder.file("missing.ini"));
    EXPECT_EQ(hold.outcome(), Outcome::Unavailable);
    EXPECT_NE(hold.reason().find(folder.file("missing.ini") + ": No such file"), std::string::npos) << hold.reason();
}

}  // namespace
