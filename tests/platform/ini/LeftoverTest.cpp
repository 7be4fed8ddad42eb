// What whole-file writes killed before their end leave, and what of it a
// start removes: only files named as their temporary files that no running
// write holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ini/RegularFile.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(Leftovers, OnlyUnheldTemporaryFilesAreRemoved)
{
    test_support::TempFolder folder;
    fs::create_directories(folder.file("sub"));
    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {"ScanBitmap.tessor-3EGic1", true},
        {"1_ConfigTable.tessor-L76xbb", true},
        {"ScanBitmap.3EGic1", false},  // named by no write of this system
        {"notes.abc123", false},
        {"notes.tessor-abc12", false},
        {"notes.tessor-abc1234", false},
        {"notes.tessor-abc-12", false},
        {".tessor-abc123", false},
        {"held.tessor-Held01", false},
        {"sub/deeper.tessor-abc123", false},  // below, when not asked for
    };
    for (const auto& f : files) {
        folder.write(f.name, "");
    }
    fs::create_directory(folder.file("folder.tessor-abc123"));
    fs::create_symlink(folder.file("notes.abc123"), folder.file("link.tessor-abc123"));
    // As a running write holds its temporary file.
    const int held = ::open(folder.file("held.tessor-Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(Tessor::IO::removeLeftovers(folder.path(), false), 2);
    for (const auto& f : files) {
        EXPECT_EQ(!fs::exists(folder.file(f.name)), f.removed) << f.name;
    }
    EXPECT_TRUE(fs::is_directory(folder.file("folder.tessor-abc123")));
    EXPECT_TRUE(fs::is_symlink(folder.file("link.tessor-abc123")));
    EXPECT_EQ(Tessor::IO::removeLeftovers(folder.path(), true), 1);
    EXPECT_FALSE(fs::exists(folder.file("sub/deeper.tessor-abc123")));
    ::close(held);
    EXPECT_EQ(Tessor::IO::removeLeftovers(folder.path(), false), 1);
    EXPECT_EQ(Tessor::IO::removeLeftovers(folder.file("missing"), true), 0);
}

}  // namespace
