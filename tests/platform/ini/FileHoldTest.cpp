// A settings file held by one process at a time: by any path that leads to
// it, across the renames that replace it, and let go however its holder ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/ini/FileHold.h"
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
