// Files copied onto a simulated device's FAT volume by the device library,
// read back by fsck.fat and mtools: every name and byte as given, whatever
// the FAT, the names alike, the links or the free space; and copies the
// volume cannot hold as given refused at once with their real cause.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TavalTestSupport.h"
#include "platform/taval/DeviceDescription.h"
#include "support/OutsideTools.h"

using taval_test::Engine;
using taval_test::TempFolder;
using test_support::runTool;

namespace fs = std::filesystem;

namespace {

// A device whose logical disk is one volume mkfs.fat made with `options`,
// plugged into a port of its own.
class FormattedDevice {
public:
    FormattedDevice(const std::string& options, int64_t sectors)
    {
        m_device = taval_test::makeDevice(m_folder.path(), "COPY", {{"Device.LogicalSectors", std::to_string(sectors)}});
        m_disk = m_device + "/" + Tessor::taval::LOGICAL_FILE;
        std::ofstream{m_disk};
        fs::resize_file(m_disk, uint64_t(sectors) * 512);
        const auto made = runTool("mkfs.fat " + options + " " + m_disk);
        EXPECT_EQ(made.status, 0) << made.output;
        std::string error;
        EXPECT_EQ(m_engine.hub().plug(0, m_device, &error), 0) << error;
    }

    const std::string& disk() const { return m_disk; }
    const TempFolder& folder() const { return m_folder; }

    // Copies `source` as a station does: true when the copy is made, else
    // why in `refusal`. `during` runs each time the copy asks whether to
    // stop once it has written onto the volume, and `stopWhen` answers
    // every time.
    bool copy(const std::string& source, std::string* refusal, std::function<void()> during = {},
              std::function<bool()> stopWhen = {})
    {
        m_during = std::move(during);
        m_stopWhen = std::move(stopWhen);
        // Any write the copy makes dates the disk anew.
        m_unwritten = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(m_disk, m_unwritten);
        const int copied = copyDirectory2FlashUntil(source.c_str(), "SIMCOPY:", 1, &FormattedDevice::asked, this);
        *refusal = getCopyRefusal();
        return copied != 0;
    }

    // Whether the last copy wrote onto the volume.
    bool written() const { return fs::last_write_time(m_disk) != m_unwritten; }

    // fsck.fat finds nothing wrong, and mtools reads back every name and
    // byte of folder `expected`, and nothing else.
    void expectHolds(const std::string& expected) const
    {
        const auto fsck = runTool("fsck.fat -n " + m_disk);
        EXPECT_EQ(fsck.status, 0) << fsck.output;
        const std::string back = m_folder.file("back");
        fs::remove_all(back);
        fs::create_directories(back);
        const auto read = runTool("mcopy -s -n -i " + m_disk + " ::/ " + back + "/");
        ASSERT_EQ(read.status, 0) << read.output;
        const auto diff = runTool("diff -r " + expected + " " + back);
        EXPECT_EQ(diff.status, 0) << diff.output;
        // No two entries of a folder share a short name, as mdir lists them.
        const auto listing = runTool("mdir -/ -a -i " + m_disk + " ::/");
        std::istringstream lines(listing.output);
        std::set<std::string> folder;
        bool listed = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Directory for ", 0) == 0 || line.rfind("Total files listed", 0) == 0) {
                folder.clear();
                listed = line[0] == 'D';
            } else if (listed && line.size() > 12 && line[0] != ' ' && line[0] != '.') {
                std::string name = line.substr(0, 12);
                std::transform(name.begin(), name.end(), name.begin(), ::toupper);
                EXPECT_TRUE(folder.insert(name).second) << line;
            }
        }
    }

private:
    static int asked(void* self)
    {
        const auto* device = static_cast<FormattedDevice*>(self);
        if (device->m_during && device->written()) {
            device->m_during();
        }
        return device->m_stopWhen && device->m_stopWhen() ? 1 : 0;
    }

    TempFolder m_folder;
    Engine m_engine{1};
    std::string m_device;
    std::string m_disk;
    std::function<void()> m_during;
    std::function<bool()> m_stopWhen;
    fs::file_time_type m_unwritten;
};

void writeFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A folder like an operator's: many names alike in two folders (one of them
// the top, where its root grows), distinct bases that are cut alike for
// their tails, names kept as short names alone in either case, names whose
// alias another entry's name is (in both orders), names beyond ASCII in both
// of Unicode's forms, empty files and folders, a deep tree, and files of many
// clusters.
void fillFolder(const std::string& folder, int alike, const std::string& alikeFolder)
{
    for (int i = 0; i < alike; ++i) {
        writeFile(folder + "/" + alikeFolder + "file number " + std::to_string(i) + " with a long name.txt",
                  std::to_string(i));
        writeFile(folder + "/tracks/Track " + std::to_string(i) + " of the album.mp3", std::string(i % 7, 't'));
    }
    // Enough for tails of three digits.
    for (int i = 0; i < 300; ++i) {
        char base[16];
        std::snprintf(base, sizeof base, "ab%06d", i);
        writeFile(folder + "/bases/" + base + " long name.txt", base);
    }
    for (const std::string& sub : {std::string(), std::string("sub/")}) {
        writeFile(folder + "/" + sub + "1234567890.txt", "long first");
        writeFile(folder + "/" + sub + "123456~1.TXT", "short first");
        writeFile(folder + "/" + sub + "LONGNA~1.TXT", "short second");
        writeFile(folder + "/" + sub + "longname1.txt", "long second");
    }
    for (const char* name : {"README.TXT", "readme", "Mixed.Txt", "ünï.txt", "ÅÄÖ.TXT", "═.TXT", "中文 名字.txt",
                             "caf\xC3\xA9.txt", "cafe\xCC\x81.txt", "x+y,z;w=v[1].txt", ".hidden", "a.b.c.d",
                             "empty.bin"}) {
        writeFile(folder + "/odd/" + name, std::string(name) == "empty.bin" ? "" : name);
    }
    fs::create_directories(folder + "/empty folder");
    std::string deep = folder + "/deep";
    for (int level = 0; level < 40; ++level) {
        deep += "/l " + std::to_string(level);
    }
    writeFile(deep + "/bottom.txt", "bottom");
    std::string large(300000, '\0');
    for (size_t i = 0; i < large.size(); ++i) {
        large[i] = char(i * 7919 % 251);
    }
    writeFile(folder + "/large.bin", large);
}

}  // namespace

// Every FAT, with free space in one piece and in many: the copy reads back
// name- and byte-exact and fsck.fat finds the volume sound.
TEST(DeviceCopy, EveryFatHoldsAFolderAsGiven)
{
    struct Case {
        const char* name;
        std::string mkfs;
        int64_t sectors;
        int alike;
        std::string alikeFolder;  // "" for the top
        bool fragmented;          // files already on the volume, some of them deleted
    };
    const Case cases[] = {
        {"FAT12", "-F 12 -s 16", 40000, 300, "album/", false},
        {"FAT16", "-F 16 -s 4", 131072, 1200, "album/", false},
        {"FAT16 fragmented", "-F 16 -s 2", 131072, 1200, "album/", true},
        {"FAT32", "-F 32 -s 1", 600000, 1200, "", false},
        {"FAT32 fragmented", "-F 32 -s 1", 600000, 1200, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormattedDevice device(c.mkfs, c.sectors);
        const std::string folder = device.folder().file("copy");
        fillFolder(folder, c.alike, c.alikeFolder);
        // What the copy reads back as: the folder, and the files of a folder
        // already on the volume, of one cluster with one of three between
        // them deleted, so free clusters lie apart.
        const std::string expected = device.folder().file("expected");
        fs::copy(folder, expected, fs::copy_options::recursive);
        if (c.fragmented) {
            const std::string before = device.folder().file("before");
            for (int i = 0; i < 200; ++i) {
                writeFile(before + "/s" + std::to_string(i), std::string(512, 's'));
                writeFile(before + "/l" + std::to_string(i), std::string(1500, 'l'));
            }
            ASSERT_EQ(runTool("mcopy -s -i " + device.disk() + " " + before + " ::/old").status, 0);
            ASSERT_EQ(runTool("mdel -i " + device.disk() + " '::/old/l*'").status, 0);
            fs::create_directories(expected + "/old");
            for (int i = 0; i < 200; ++i) {
                fs::copy(before + "/s" + std::to_string(i), expected + "/old/");
            }
        }
        std::string refusal;
        ASSERT_TRUE(device.copy(folder, &refusal)) << refusal;
        device.expectHolds(expected);
    }
}

// Names mtools or Windows takes for one are refused naming both: by mtools'
// folding of letters to lower case (the dotted capital I is an i, the
// Kelvin sign a k, the Ohm sign an omega, the Angstrom sign an a with a
// ring, the capital sharp s a sharp s), by Windows' upper-case table (both
// small sigmas are the capital sigma); and pairs both keep apart are built:
// the long s and s, the dotless i and i, the micro sign and mu.
TEST(DeviceCopy, NamesAReaderTakesForOneAreRefusedNamingBoth)
{
    const std::string asOne = "': the volume would keep these names as one, as it drops trailing dots and blanks and "
                              "does not tell letter case apart";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"i.txt", "\u0130.txt"}, "'i.txt' and '\u0130.txt" + asOne},
        {{"sub/k.txt", "sub/\u212A.txt"}, "'sub/k.txt' and 'sub/\u212A.txt" + asOne},
        {{"\u03C9", "\u2126"}, "'\u03C9' and '\u2126" + asOne},
        {{"\u00E5 ring", "\u212B RING"}, "'\u00E5 ring' and '\u212B RING" + asOne},
        {{"stra\u00DFe.txt", "STRA\u1E9EE.TXT"}, "'STRA\u1E9EE.TXT' and 'stra\u00DFe.txt" + asOne},
        {{"\u03C3.txt", "sub/\u03C2.txt", "sub/\u03C3.TXT"}, "'sub/\u03C2.txt' and 'sub/\u03C3.TXT" + asOne},
        {{"s.txt", "\u017F.txt", "i.doc", "\u0131.doc", "\u00B5.txt", "\u03BC.txt"}, ""},
    };
    for (const auto& [names, refused] : cases) {
        SCOPED_TRACE(refused);
        FormattedDevice device("-F 16", 40000);
        const std::string folder = device.folder().file("copy");
        for (const std::string& name : names) {
            writeFile(folder + "/" + name, name);
        }
        std::string refusal;
        EXPECT_EQ(device.copy(folder, &refusal), refused.empty());
        EXPECT_EQ(refusal, refused);
        if (refused.empty()) {
            device.expectHolds(folder);
        }
    }
}

// A copy that cannot be made as given is refused with its real cause: what
// can be known before it starts (an entry no file or folder, a link that
// leads nowhere, round or into a folder it lies in, a file larger than FAT
// files or the volume) before anything is written; a file that changes, a
// file or the copy folder removed, as it is copied.
TEST(DeviceCopy, ACopyThatCannotBeMadeIsRefusedWithItsCause)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> make;
        std::string refusal;  // how the refusal starts, after the folder's path when it starts with '/' or ':'
        std::function<void(const std::string& folder)> during;
    };
    const auto sparse = [](const std::string& path, uint64_t bytes) {
        writeFile(path, "");
        fs::resize_file(path, bytes);
    };
    const Case cases[] = {
        {"device", [](const std::string& f) { fs::create_symlink("/dev/null", f + "/null"); },
         "/null is not a regular file", {}},
        {"loop", [](const std::string& f) { fs::create_symlink("round", f + "/round"); },
         "round: a link that leads round in a loop", {}},
        {"nowhere", [](const std::string& f) { fs::create_symlink("../gone.txt", f + "/sub/gone.txt"); },
         "sub/gone.txt: a link to nothing (../gone.txt)", {}},
        {"above", [](const std::string& f) { fs::create_directory_symlink("..", f + "/sub/up"); },
         "sub/up: a link to a folder it lies in, which would be copied into itself without end", {}},
        {"back from outside",
         [](const std::string& f) {
             fs::create_directories(f + "/../o");
             fs::create_directory_symlink("../copy", f + "/../o/back");
             fs::create_directory_symlink("../o", f + "/too");
         },
         "too/back: a link to a folder it lies in, which would be copied into itself without end", {}},
        {"fat", [&](const std::string& f) { sparse(f + "/sub/huge.bin", 5ull << 30); },
         "sub/huge.bin: its 5368709120 bytes are more than a FAT file can hold (4294967295 bytes)", {}},
        {"volume", [&](const std::string& f) { sparse(f + "/big.bin", 30u << 20); },
         "big.bin: its 31457280 bytes are more than the volume of unit 0 holds (", {}},
        {"grows", [](const std::string&) {}, "sub/a.txt: it changed while it was copied",
         [](const std::string& f) { std::ofstream(f + "/sub/a.txt", std::ios::app) << "more"; }},
        {"file removed", [](const std::string&) {}, "sub/a.txt: it was removed while it was copied",
         [](const std::string& f) { fs::remove(f + "/sub/a.txt"); }},
        {"folder removed", [](const std::string&) {}, ": the copy folder was removed while it was copied",
         [](const std::string& f) { fs::remove_all(f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormattedDevice device("-F 16", 40000);
        const std::string folder = device.folder().file("copy");
        writeFile(folder + "/sub/a.txt", "a");
        c.make(folder);
        std::string refusal;
        EXPECT_FALSE(device.copy(folder, &refusal, [&] {
            if (c.during) {
                c.during(folder);
            }
        }));
        const std::string expected = (c.refusal[0] == '/' || c.refusal[0] == ':' ? folder : "") + c.refusal;
        EXPECT_EQ(refusal.substr(0, expected.size()), expected);
    }
}

// A device folder moved during the copy, another volume put at its path (a
// pull and a plug the ports folder has yet to see): before the read-back,
// the copy reads the device's own volume back where it went; amid it, the
// copy is refused saying so. Either way the other volume is left as it was,
// and no read-back behind.
TEST(DeviceCopy, AMovedDeviceIsReadBackWhereItWentOrRefused)
{
    for (const bool amid : {false, true}) {
        SCOPED_TRACE(amid ? "amid the read-back" : "before the read-back");
        FormattedDevice device("-F 16", 40000);
        const std::string folder = device.folder().file("copy");
        // Enough files for the read-back to be asked whether to stop.
        for (int i = 0; i < 600; ++i) {
            writeFile(folder + "/sub/file " + std::to_string(i) + ".txt", std::to_string(i));
        }
        const fs::path disk = device.disk();
        const fs::path home = disk.parent_path();
        const fs::path other = device.folder().file("other.bin");
        fs::copy_file(disk, other);
        const fs::path moved = home.string() + ".moved";
        std::string refusal;
        const bool copied = device.copy(folder, &refusal, [&] {
            if (!fs::exists(moved) && (!amid || fs::exists(home / Tessor::taval::READ_BACK_FOLDER))) {
                fs::rename(home, moved);
                fs::create_directory(home);
                fs::copy_file(other, disk);
            }
        });
        ASSERT_TRUE(fs::exists(moved));
        EXPECT_EQ(copied, !amid);
        EXPECT_EQ(refusal, amid ? "the device's folder was moved during the copy" : "");
        EXPECT_EQ(runTool("cmp " + other.string() + " " + disk.string()).status, 0);
        EXPECT_FALSE(fs::exists(moved / Tessor::taval::READ_BACK_FOLDER));
        if (!amid) {
            fs::remove_all(home);
            fs::rename(moved, home);
            device.expectHolds(folder);
        }
    }
}

// A stop asked once the copy tool has read the volume back ends the
// comparison of what it read: a station stopping, or a pull, amid a folder
// of many names is not kept waiting for it.
TEST(DeviceCopy, AStopEndsTheComparisonOfTheReadBack)
{
    FormattedDevice device("-F 16", 40000);
    const std::string folder = device.folder().file("copy");
    for (int i = 0; i < 50; ++i) {
        writeFile(folder + "/file " + std::to_string(i) + ".txt", std::to_string(i));
    }
    const fs::path readBack = fs::path(device.disk()).parent_path() / Tessor::taval::READ_BACK_FOLDER;
    // While the tool runs the copy asks every 20 ms; the comparison asks
    // before each entry, one right after another.
    auto last = std::chrono::steady_clock::time_point();
    std::string refusal;
    const bool copied = device.copy(folder, &refusal, {}, [&] {
        const auto now = std::chrono::steady_clock::now();
        const bool quick = now - last < std::chrono::milliseconds(5);
        last = now;
        std::error_code ec;
        const auto read = std::distance(fs::directory_iterator(readBack, ec), fs::directory_iterator());
        return quick && read == 50;
    });
    EXPECT_FALSE(copied);
    EXPECT_EQ(refusal, "");
}

// A stop reaches the walk of the copy folder: asked from the start, it ends
// the copy before the walk comes to an entry it would refuse, and nothing
// is written.
TEST(DeviceCopy, AStopEndsTheWalk)
{
    FormattedDevice device("-F 16", 40000);
    const std::string folder = device.folder().file("copy");
    for (int i = 0; i < 100; ++i) {
        writeFile(folder + "/file " + std::to_string(i) + ".txt", std::to_string(i));
    }
    ASSERT_EQ(::mkfifo((folder + "/zz fifo").c_str(), 0600), 0);
    std::string refusal;
    EXPECT_FALSE(device.copy(folder, &refusal, {}, [] { return true; }));
    EXPECT_EQ(refusal, "");
    EXPECT_FALSE(device.written());
}

// A file swapped for a FIFO after the walk fails the copy at once, naming
// it: its open waits on nothing.
TEST(DeviceCopy, AFileSwappedForAFifoFailsTheCopyAtOnce)
{
    FormattedDevice device("-F 16", 40000);
    const std::string folder = device.folder().file("copy");
    const std::string swapped = folder + "/sub/a.txt";
    writeFile(swapped, "a");
    // A copy that waits on the FIFO is let go after a while, too late.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread release([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!ended.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
            const int writer = ::open(swapped.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        }
    });
    const auto start = std::chrono::steady_clock::now();
    std::string refusal;
    const bool copied = device.copy(folder, &refusal, [&] {
        if (fs::is_regular_file(swapped)) {
            fs::remove(swapped);
            EXPECT_EQ(::mkfifo(swapped.c_str(), 0600), 0);
        }
    });
    const auto took = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    release.join();
    EXPECT_FALSE(copied);
    EXPECT_EQ(refusal, "sub/a.txt: it changed while it was copied");
    EXPECT_LT(took, std::chrono::seconds(5));
}

// FAT's limits are kept to the last: a folder and a FAT32 root of 65,536
// entries (long-name entries and a folder's "." and ".." among them) and a
// path of 256 characters are built; one entry or character more is refused
// before anything is written, naming the folder or the entry and the limit.
TEST(DeviceCopy, FatLimitsAreKeptToTheLast)
{
    FormattedDevice device("-F 32 -s 1", 600000);
    const std::string folder = device.folder().file("copy");
    // Names of 247 characters take 20 entries each: 3,276 of them 65,520.
    // Beside them the root holds "d", "p" and 14 short names, and "d" its
    // "." and "..", and 14 short names.
    for (const std::string& sub : {std::string(), std::string("/d")}) {
        for (int i = 0; i < 3276; ++i) {
            char head[16];
            std::snprintf(head, sizeof head, "%05d ", i);
            writeFile(folder + sub + "/" + head + std::string(241, 'n'), head);
        }
        for (int i = 0; i < 14; ++i) {
            writeFile(folder + sub + "/S" + std::to_string(i), "");
        }
    }
    // "p/" and 254 characters.
    const std::string longest = std::string(250, 'p') + ".txt";
    writeFile(folder + "/p/" + longest, "p");
    struct Case {
        std::string added;
        std::string refusal;
    };
    const Case cases[] = {
        {"/d/ONEMORE", "d: its 3291 names take 65537 directory entries with its '.' and '..', more than the 65536 a "
                        "FAT folder holds"},
        {"/ONEMORE", "its 3293 names at the top take 65537 root-directory entries on unit 0, whose root directory "
                      "holds at most 65536 entries, 0 of them in use"},
        {"/p/" + longest + "x", "p/" + longest + "x: its path on the volume is 257 characters long, more than the 256 "
                                "Windows opens below a volume's root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        writeFile(folder + c.added, "");
        std::string refusal;
        EXPECT_FALSE(device.copy(folder, &refusal));
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_FALSE(device.written());
        fs::remove(folder + c.added);
    }
    std::string refusal;
    ASSERT_TRUE(device.copy(folder, &refusal)) << refusal;
    device.expectHolds(folder);
}
