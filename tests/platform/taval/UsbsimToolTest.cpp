/*
 * Runs the usbsim command-line tool as a child process and checks its exit statuses, its messages
 * and the files it leaves. The library's hub and VirtualDevice then open the folders the tool
 * made. run() hands a command to the shell with stderr folded into stdout and returns the exit
 * code with all output. usbsim() puts the tool's path in front of the arguments. Tests create
 * device folders, plug them into an Engine's hub or into a ports folder of links, write through
 * the device record's operations, then export and check the images, some with the FAT tools
 * mkfs.fat, fsck.fat and mdir. Each test works in its own TempFolder, so no state passes between
 * tests.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TavalTestSupport.h"
#include "core/Megabyte.h"
#include "platform/taval/DeviceDescription.h"
#include "platform/taval/RamLunTable.h"
#include "platform/taval/Variant.h"
#include "platform/taval/VirtualDevice.h"

using taval_test::Engine;
using taval_test::TempFolder;
using Tessor::taval::VirtualDevice;

namespace {

// The exit code of the shell command, or -1 when the pipe could not be opened or the child did not
// end by exiting (for instance, killed by a signal). A -1 never matches the 0, 1 or 2 the tests
// expect.
struct CommandResult {
    int status;
    std::string output;  // stdout and stderr
};

// popen gives the whole string to the shell, so the arguments are shell words. Quotes inside them,
// as in the ' 1' port case, are taken apart by the shell before the tool sees them.
CommandResult run(const std::string& command) {
    CommandResult r{-1, ""};
    // The added "2>&1" puts both streams into one pipe, so a message is found wherever the tool
    // prints it.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return r;
    }
    char buf[4096];
    size_t n = 0;
    // fread returns 0 only at end of stream or on error, so the loop reads until the child closes
    // its output.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) {
        r.output.append(buf, n);
    }
    // pclose waits for the shell to end and gives its wait status, which WIFEXITED and WEXITSTATUS
    // take apart.
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The tool's path comes from the USBSIM_PATH macro; args are appended after one space, unquoted.
CommandResult usbsim(const std::string& args) { return run(std::string(USBSIM_PATH) + " " + args); }

// Reads the file whole as bytes. A file that cannot be opened yields an empty vector, which then
// fails the size or content checks that follow.
std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Each word must appear somewhere in the help text, and an unknown command must end with a
// non-zero status.
TEST(UsbsimTool, HelpTellsEveryCommand) {
    const CommandResult r = usbsim("help");
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"create", "ini-section", "plug", "unplug", "export", "TAVAL_PORTS", "--fault"}) {
        EXPECT_NE(r.output.find(word), std::string::npos) << word;
    }
    EXPECT_NE(usbsim("frobnicate").status, 0);
}

TEST(UsbsimTool, FatVolumeWrittenThroughTheHubExportsCleanForFsck) {
    TempFolder dir;
    const std::string dev = dir.path() + "/dev";
    // 2 chips x 64 blocks x 64 pages x 8 sectors is 65536 flash sectors, and --logical 65536 gives
    // a logical disk of the same count, 32 MiB.
    const CommandResult created = usbsim("create " + dev +
                               " --variant 6726 --chips 2 --answering 2 --id 98D79432 --blocks 64 --pages 64"
                               " --sectors 8 --logical 65536 --drive SIMX --fault BadBlocks=3 --seed 4");
    ASSERT_EQ(created.status, 0) << created.output;
    // Creating again on a folder that already holds a device must fail and leave the first device
    // as it was.
    EXPECT_NE(usbsim("create " + dev).status, 0);  // never overwrites a device

    const CommandResult section = usbsim("ini-section " + dev);
    ASSERT_EQ(section.status, 0) << section.output;
    // rfind with position 0 only matches at the start, so the section header must be the very
    // first line of the output.
    EXPECT_EQ(section.output.rfind("[98D79432DD]\n", 0), 0u) << section.output;
    EXPECT_NE(section.output.find("PartNumber=SIM-6726-2x64\n"), std::string::npos);
    EXPECT_NE(section.output.find("BlockPerChip=64\nPagePerBlock=64\nSectorPerPage=8\n"), std::string::npos);

    // A FAT volume made on a staged image goes onto the device's logical disk.
    const std::string staged = dir.path() + "/staged.img";
    // -C makes the image file. 32768 blocks of 1 KiB are 32 MiB, exactly the 65536 x 512 bytes of
    // the logical disk checked next.
    const CommandResult mkfs = run("mkfs.fat -C -n TESSOR " + staged + " 32768");
    ASSERT_EQ(mkfs.status, 0) << mkfs.output;
    const std::vector<unsigned char> image = readAll(staged);
    ASSERT_EQ(image.size(), 65536u * 512);
    {
        Engine engine(1);
        std::string error;
        ASSERT_EQ(engine.hub().plug(0, dev, &error), 0) << error;
        _USB_DEVICE_T* r = engine.record(0);
        EXPECT_STREQ(r->driveText, "SIMX");
        // 128 sectors a call, so 512 calls cover the disk. The record's operations return non-zero
        // on success.
        for (unsigned first = 0; first < 65536; first += 128) {
            ASSERT_NE(r->operations->writeLogicalSectors(r, first, 128, image.data() + size_t(first) * 512), 0);
        }
        // The read lands in the record's dataBuffer, whose first 512 bytes must be the image's
        // boot sector.
        ASSERT_NE(r->operations->readLogicalSectors(r, 0, 1), 0);
        EXPECT_EQ(std::vector<unsigned char>(r->dataBuffer, r->dataBuffer + 512),
                  std::vector<unsigned char>(image.begin(), image.begin() + 512));
        // Only the first byte is 7; the rest of the array is zero. This sector goes to chip 1,
        // sector 10 of the raw flash, outside the logical path.
        const unsigned char data[512] = {7};
        ASSERT_NE(r->operations->writeFlashSectors(r, 1, 10, 1, data), 0);
    }

    const std::string out = dir.path() + "/out";
    const CommandResult exported = usbsim("export " + dev + " " + out);
    ASSERT_EQ(exported.status, 0) << exported.output;
    // The exported logical image must equal the staged one byte for byte, even after the raw flash
    // write.
    EXPECT_EQ(readAll(out + "/logical.img"), image);
    const CommandResult fsck = run("fsck.fat -n " + out + "/logical.img");
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    const CommandResult mdir = run("mdir -i " + out + "/logical.img ::");
    EXPECT_NE(mdir.output.find("TESSOR"), std::string::npos) << mdir.output;

    // The raw dump holds 528 bytes a sector, the written sector with its spare.
    const std::vector<unsigned char> raw = readAll(out + "/flash.raw");
    // 65536 sectors of 528 bytes each: 512 of data and 16 of spare.
    ASSERT_EQ(raw.size(), size_t(2) * 64 * 64 * 8 * 528);
    // One chip holds 64 x 64 x 8 = 32768 sectors, so chip 1's sector 10 is sector 32778, at byte
    // 32778 x 528 = 17306784.
    const size_t at = (size_t(64) * 64 * 8 + 10) * 528;
    EXPECT_EQ(raw[at], 7);
    // Byte 512 is the first spare byte after the sector's data. Here it marks the sector as
    // programmed.
    EXPECT_EQ(raw[at + 512], 0x00);  // programmed mark
    EXPECT_EQ(raw[at + 513], 0xFF);
    EXPECT_EQ(raw[0], 0x00);  // erased: a hole
}

TEST(UsbsimTool, PlugAndUnplugThroughThePortsFolder) {
    TempFolder dir;
    const std::string ports = dir.path() + "/ports";
    std::filesystem::create_directories(ports);
    ASSERT_EQ(usbsim("create " + dir.path() + "/dev").status, 0);
    const CommandResult plugged = usbsim("plug " + ports + " 1 " + dir.path() + "/dev");
    ASSERT_EQ(plugged.status, 0) << plugged.output;
    // A plug is a link named port<N> in the ports folder.
    EXPECT_TRUE(std::filesystem::is_symlink(ports + "/port1"));
    // A second plug into a taken port is refused, and so is an unplug of an empty port. A port
    // given as a non-number is refused as well.
    EXPECT_NE(usbsim("plug " + ports + " 1 " + dir.path() + "/dev").status, 0);
    EXPECT_EQ(usbsim("unplug " + ports + " 1").status, 0);
    EXPECT_FALSE(std::filesystem::exists(ports + "/port1"));
    EXPECT_NE(usbsim("unplug " + ports + " 1").status, 0);
    EXPECT_NE(usbsim("plug " + ports + " x " + dir.path() + "/dev").status, 0);
}

TEST(UsbsimTool, MalformedDevicesAreRefusedNamingFileKeyAndValue) {
    TempFolder dir;
    // Variant 9999 is unknown. The refusal must name the file, the key and the quoted value, and
    // leave no device.ini behind.
    const CommandResult bad = usbsim("create " + dir.path() + "/bad --variant 9999");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.output.find("device.ini"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Device.Variant"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("'9999'"), std::string::npos) << bad.output;
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/bad/device.ini"));

    // A fault whose name the tool does not know is refused by its full key.
    const CommandResult fault = usbsim("create " + dir.path() + "/f --fault Smoke=1");
    EXPECT_NE(fault.status, 0);
    EXPECT_NE(fault.output.find("Faults.Smoke"), std::string::npos) << fault.output;

    // A device folder broken after its creation is not plugged.
    ASSERT_EQ(usbsim("create " + dir.path() + "/dev").status, 0);
    // Rewrites the device's own keys with SectorsPerPage forced to 6. The plug must then be
    // refused on reading the description, quoting the value, and make no port link.
    test_support::writeDeviceIni(dir.path() + "/dev", test_support::readDeviceIni(dir.path() + "/dev"),
                                 {{"Device.SectorsPerPage", "6"}});
    const std::string ports = dir.path() + "/ports";
    std::filesystem::create_directories(ports);
    const CommandResult plug = usbsim("plug " + ports + " 0 " + dir.path() + "/dev");
    EXPECT_NE(plug.status, 0);
    EXPECT_NE(plug.output.find("'6'"), std::string::npos) << plug.output;
    EXPECT_FALSE(std::filesystem::exists(ports + "/port0"));
    EXPECT_NE(usbsim("export " + dir.path() + "/missing " + dir.path() + "/o").status, 0);
    EXPECT_NE(usbsim("create").status, 0);
    EXPECT_NE(usbsim("create " + dir.path() + "/g --chips").status, 0);
}

TEST(UsbsimTool, EachPresetMakesItsGeometry) {
    // A realBlocks or realPages of 0 stands for parts whose real counts are not set. The tool must
    // match every field of each preset's description.
    const struct {
        const char* name;
        const char* variant;
        int chips, blocks, realBlocks, pages, realPages, sectors, planes;
    } cases[] = {
        {"G1", "6716", 1, 256, 0, 64, 0, 4, 0},          {"G2", "6716", 2, 512, 0, 128, 0, 8, 1},
        {"G3", "6706", 1, 1024, 0, 32, 0, 1, 0},         {"G4", "6716V31", 1, 256, 200, 256, 192, 16, 0},
        {"G4-94", "6716V31", 1, 256, 200, 128, 94, 16, 0}, {"G5", "6716", 3, 1000, 0, 64, 0, 4, 0},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.path() + "/" + c.name;
        const CommandResult created = usbsim("create " + folder + " --preset " + c.name);
        ASSERT_EQ(created.status, 0) << created.output;
        Tessor::taval::DeviceDescription d;
        std::string error;
        ASSERT_TRUE(Tessor::taval::DeviceDescription::load(folder, &d, &error)) << error;
        const Tessor::taval::Geometry& g = d.geometry;
        EXPECT_STREQ(d.variant->id.name, c.variant);
        EXPECT_EQ(g.chips, c.chips);
        EXPECT_EQ(g.blocksPerChip, c.blocks);
        EXPECT_EQ(g.realBlocksPerChip, c.realBlocks);
        EXPECT_EQ(g.pagesPerBlock, c.pages);
        EXPECT_EQ(g.realPagesPerBlock, c.realPages);
        EXPECT_EQ(g.sectorsPerPage, c.sectors);
        EXPECT_EQ(d.maxPlaneNum, c.planes);
    }
    // For the triple-level-cell preset, the section shows the real counts, 200 and 192, not the
    // rounded-up 256 and 256 of the geometry.
    const std::string section = usbsim("ini-section " + dir.path() + "/G4").output;
    EXPECT_NE(section.find("PartNumber=(TLC)"), std::string::npos) << section;
    EXPECT_NE(section.find("BlockPerChip=200\nPagePerBlock=192"), std::string::npos) << section;
    EXPECT_NE(usbsim("create " + dir.path() + "/x --preset G9").output.find("unknown preset"), std::string::npos);
}

// What the tool refuses it says, with a non-zero status; what it takes from
// a file it shows escaped.
TEST(UsbsimTool, RefusalsAreToldAndEndNonZero) {
    TempFolder dir;
    const std::string ports = dir.path() + "/ports";
    const std::string a = dir.path() + "/a";
    const std::string b = dir.path() + "/b";
    std::filesystem::create_directories(ports);
    ASSERT_EQ(usbsim("create " + a).status, 0);
    ASSERT_EQ(usbsim("create " + b).status, 0);
    // Of the same drive text as `a`, the default.
    const std::string c = dir.path() + "/c";
    ASSERT_EQ(usbsim("create " + c).status, 0);
    // A port-count of 2 gives ports 0..1, so the plug into port 5 below is refused by range.
    std::ofstream(ports + "/port-count") << "2\n";  // as a running tool leaves it
    ASSERT_EQ(usbsim("plug " + ports + " 0 " + a).status, 0);

    // Plugged into a running tool's hub: the device is held.
    Engine engine(1);
    std::string error;
    // b is held by this process's hub, so the tool must see it as plugged elsewhere and refuse to
    // plug or export it without --force.
    ASSERT_EQ(engine.hub().plug(0, b, &error), 0) << error;

    const std::string crlf = dir.path() + "/crlf";
    std::filesystem::create_directories(crlf);
    // A byte-order mark and CRLF line ends must still parse, as the ini-section row that expects
    // BlockPerChip=32 shows.
    std::ofstream(crlf + "/device.ini") << "\xEF\xBB\xBF[Device]\r\nVariant=6716\r\nBlocksPerChip=32\r\n";
    // Page states cut short, as a crash of the machine may leave them.
    const std::string cutPages = dir.path() + "/cut";
    ASSERT_EQ(usbsim("create " + cutPages + " --drive CUT").status, 0);
    // One byte is far fewer than the page states the description needs, so the plug must be
    // refused with the count it found.
    std::ofstream(cutPages + "/pages.bin", std::ios::binary | std::ios::trunc) << "\x01";
    const std::string junk = dir.path() + "/junk";
    std::filesystem::create_directories(junk);
    // The value carries a raw escape byte. The tool must show it escaped as \x1B and never pass
    // the byte itself to the terminal.
    std::ofstream(junk + "/device.ini") << "[Device]\nVariant=67\x1B[31m16\n";

    const struct {
        std::string args;
        bool refused;
        std::string told;
    } cases[] = {
        {"", true, "usbsim create DIR"},
        {"plug " + ports + " 5 " + b, true, "has ports 0..1; nothing plugged"},
        {"plug " + ports + " 1 " + a, true, "is plugged into port 0 already"},
        {"plug " + ports + " 1 " + b, true, "plugged into another running tool"},
        {"plug " + ports + " 1 " + c, true, "port 0 has the drive text 'SIM' already"},
        {"plug " + ports + " 1 " + cutPages, true, "pages.bin: holds 1 bytes, but the description gives"},
        {"export " + b + " " + dir.path() + "/out", true, "pull it out first"},
        {"export " + b + " " + dir.path() + "/out --force", false, "logical.img"},
        {"ini-section " + crlf, false, "BlockPerChip=32\n"},
        {"ini-section " + junk, true, "'67\\x1B[31m16'"},
    };
    // Each row checks the status against refused, looks for the expected text, and requires that
    // no output holds a raw escape byte.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.args);
        const CommandResult r = usbsim(row.args);
        EXPECT_EQ(r.status != 0, row.refused) << r.output;
        EXPECT_NE(r.output.find(row.told), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find('\x1B'), std::string::npos);
    }
    // No refused plug may leave a link for port 1 or port 5.
    EXPECT_FALSE(std::filesystem::exists(ports + "/port1"));
    EXPECT_FALSE(std::filesystem::exists(ports + "/port5"));
}

// A file usbsim reads or writes that is no regular file (a FIFO nobody
// opens, a folder) is refused at once with its name and status 1, never
// waited on; the entries of the ports folder stay as they were.
TEST(UsbsimTool, FilesThatAreNoRegularFilesAreRefusedAtOnce) {
    TempFolder dir;
    const std::string ports = dir.path() + "/ports";
    const std::string fifoPorts = dir.path() + "/fifo-ports";
    for (const std::string& folder : {ports, fifoPorts}) {
        std::filesystem::create_directories(folder);
    }
    // The port count of this folder is a FIFO no one writes to. Opening it for reading would
    // block, so the tool must check the file's type first.
    ASSERT_EQ(::mkfifo((fifoPorts + "/port-count").c_str(), 0644), 0);
    ASSERT_EQ(usbsim("create " + dir.path() + "/good").status, 0);
    // A link on port 0 gives the unplug of port 0 something it must refuse to remove.
    ASSERT_EQ(::symlink((dir.path() + "/good").c_str(), (fifoPorts + "/port0").c_str()), 0);
    // Each device has one file of its own made a FIFO or a folder.
    const struct {
        const char* device;
        const char* file;
        bool fifo;
    } devices[] = {
        {"ini", "device.ini", true},    {"ini-folder", "device.ini", false}, {"flash", "flash.bin", true},
        {"logical", "logical.bin", true}, {"pages", "pages.bin", true},
    };
    for (const auto& d : devices) {
        const std::string folder = dir.path() + "/" + d.device;
        ASSERT_EQ(usbsim("create " + folder + " --drive " + d.device).status, 0);
        // The real file is removed first, so the FIFO or folder takes its exact name.
        std::filesystem::remove(folder + "/" + d.file);
        ASSERT_EQ(d.fifo ? ::mkfifo((folder + "/" + d.file).c_str(), 0644) : ::mkdir((folder + "/" + d.file).c_str(), 0755),
                  0);
    }
    const std::string out = dir.path() + "/out";
    std::filesystem::create_directories(out);
    // The export target's logical.img is a FIFO; writing to it would block with no reader.
    ASSERT_EQ(::mkfifo((out + "/logical.img").c_str(), 0644), 0);

    const std::string notRegular = ": is not a regular file";
    const struct {
        std::string args;
        std::string told;
    } cases[] = {
        {"ini-section " + dir.path() + "/ini", "ini/device.ini" + notRegular},
        {"ini-section " + dir.path() + "/ini-folder", "ini-folder/device.ini: is a folder"},
        {"plug " + ports + " 0 " + dir.path() + "/ini", "ini/device.ini" + notRegular + "; nothing plugged"},
        {"plug " + ports + " 0 " + dir.path() + "/flash", "flash/flash.bin" + notRegular + "; nothing plugged"},
        {"plug " + ports + " 0 " + dir.path() + "/logical", "logical/logical.bin" + notRegular},
        {"plug " + ports + " 0 " + dir.path() + "/pages", "pages/pages.bin" + notRegular},
        {"plug " + fifoPorts + " 1 " + dir.path() + "/good", "fifo-ports/port-count" + notRegular + "; nothing plugged"},
        {"unplug " + fifoPorts + " 0", "fifo-ports/port-count" + notRegular + "; nothing unplugged"},
        {"export " + dir.path() + "/flash " + dir.path() + "/flash-out", "flash/flash.bin" + notRegular},
        {"export " + dir.path() + "/good " + out, "out/logical.img" + notRegular},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.args);
        // timeout ends a blocked tool with status 124, so a wait on a FIFO fails the status check
        // instead of hanging the test run.
        const CommandResult r = run("timeout 30 " + std::string(USBSIM_PATH) + " " + row.args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(row.told), std::string::npos) << r.output;
    }
    // Every refusal must leave the ports folders as they were: empty, or holding only the port0
    // link.
    EXPECT_TRUE(std::filesystem::is_empty(ports));
    EXPECT_TRUE(std::filesystem::is_symlink(fifoPorts + "/port0"));
    EXPECT_FALSE(std::filesystem::exists(fifoPorts + "/port1"));
}

// The help tells the exit statuses; a refused creation leaves no folder or
// file it made and every file it found, a port is decimal digits alone, and
// a long value is told cut short.
TEST(UsbsimTool, RefusalsEndAsTheHelpTellsAndLeaveNothing) {
    // Usage errors, such as no command or an unknown command, end with 2. Refusals of a
    // well-formed command end with 1, as the rows below expect.
    EXPECT_NE(usbsim("help").output.find("Exit status: 0 when the command did what it was asked; 1 when it refused"),
              std::string::npos);
    TempFolder dir;
    const std::string ports = dir.path() + "/ports";
    const std::string kept = dir.path() + "/kept";
    std::filesystem::create_directories(ports);
    std::filesystem::create_directories(kept);
    ASSERT_EQ(usbsim("create " + dir.path() + "/dev").status, 0);
    // A flash file of another device, whose description was lost.
    const std::string lost = dir.path() + "/lost";
    std::filesystem::create_directories(lost);
    std::ofstream(lost + "/flash.bin") << "x";
    // A description that is a link leading nowhere yet.
    const std::string linked = dir.path() + "/linked";
    std::filesystem::create_directories(linked);
    std::filesystem::create_symlink(dir.path() + "/elsewhere.ini", linked + "/device.ini");
    // 100000 bytes; the message must quote only the first 64 of them and give the full length.
    const std::string longDrive(100000, 'D');
    // A folder of the operator's: no device is made among its files.
    const std::string own = dir.path() + "/own";
    std::filesystem::create_directories(own);
    std::ofstream(own + "/notes.txt") << "kept";
    const std::string optionTaken = "is an option where a folder is due";
    const struct {
        std::string args;
        int status;
        std::string told;
    } cases[] = {
        {"", 2, "a command is needed"},
        {"frobnicate", 2, "unknown command"},
        {"create " + own, 1, "holds 'notes.txt', which is no file of a device"},
        {"create -h", 1, "'-h' " + optionTaken},
        {"create --preset G1", 1, "'--preset' " + optionTaken},
        {"export " + dir.path() + "/dev --force", 1, "'--force' " + optionTaken},
        {"plug " + ports + " 1 --help", 1, "'--help' " + optionTaken},
        {"create " + dir.path() + "/new/dev --variant 9999", 1, "'9999'"},
        {"create " + dir.path() + "/new/dev --logical 4096 --lun 5000", 1, "within the 4096 sectors"},
        {"create " + kept + " --variant 9999", 1, "'9999'"},
        // Triple-level cells whose rounded-up counts are not the real ones rounded up.
        {"create " + kept + " --pages 128 --real-pages 64", 1, "key Device.PagesPerBlock value '128'"},
        {"create " + kept + " --pages 100 --real-pages 94", 1, "power of two (128)"},
        {"create " + kept + " --blocks 256 --real-blocks 100", 1, "key Device.BlocksPerChip value '256'"},
        {"create " + kept + " --blocks 1000 --pages 256 --real-pages 192", 1, "power of two (1024)"},
        {"create " + lost, 1, "flash.bin: holds 1 bytes"},
        {"create " + linked, 1, "device.ini exists already"},
        {"create " + dir.path() + "/new/dev --drive " + longDrive, 1, "'" + longDrive.substr(0, 64) + "... (100000 bytes)'"},
        {"plug " + ports + " ' 1' " + dir.path() + "/dev", 1, "' 1' is not a port number"},
        {"plug " + ports + " 1x " + dir.path() + "/dev", 1, "'1x' is not a port number"},
        {"unplug " + ports + " +1", 1, "'+1' is not a port number"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.args.substr(0, 200));
        // Running from dir means options taken for folder names such as -h or --force would be
        // made in dir, where the checks after the loop look for them.
        const CommandResult r = run("cd " + dir.path() + " && " + USBSIM_PATH + " " + row.args);
        EXPECT_EQ(r.status, row.status) << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find(row.told), std::string::npos) << r.output.substr(0, 2000);
        if (row.status == 1) {
            // A refusal's message stays short even when a value it quotes is 100000 bytes long.
            EXPECT_LT(r.output.size(), 1000u);
        }
    }
    // The refusals under new/dev must remove any folders they made, parents included.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/new"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/-h"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/--force"));
    // The operator's folder keeps exactly its one file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(own), std::filesystem::directory_iterator()), 1);
    EXPECT_TRUE(std::filesystem::is_empty(kept));
    EXPECT_TRUE(std::filesystem::is_empty(ports));
    // The flash file of the lost device stays as found, and no description is added beside it.
    EXPECT_EQ(test_support::readFile(lost + "/flash.bin"), "x");
    EXPECT_FALSE(std::filesystem::exists(lost + "/device.ini"));
    // The create must not follow the dangling link and write its target.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/elsewhere.ini"));
}

// A folder whose name starts with '-' is given after "--"; an export cut
// short (here by the file size the process may write, as a full disk cuts
// it) leaves no copy behind that a reader could take for the device.
TEST(UsbsimTool, FoldersAfterTwoDashesAndNoCutExport) {
    TempFolder dir;
    // -- ends the options, so -dev is taken as a folder name. The logical disk is 8192 sectors, 4
    // MiB.
    const CommandResult made = run("cd " + dir.path() + " && " + USBSIM_PATH + " create -- -dev --drive DASH --logical 8192");
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/-dev/device.ini"));
    EXPECT_EQ(usbsim("ini-section -- " + dir.path() + "/-dev").status, 0);
    const std::string out = dir.path() + "/out";
    // With XFSZ ignored, a write past the ulimit fails with an error instead of killing the tool.
    // The tool can then report it with status 1, not die by a signal that run() would give as -1.
    const CommandResult cut =
        run("sh -c \"trap '' XFSZ; ulimit -f 64; exec " + std::string(USBSIM_PATH) + " export " + dir.path() +
            "/-dev " + out + "\"");
    EXPECT_EQ(cut.status, 1) << cut.output;
    EXPECT_NE(cut.output.find("logical.img"), std::string::npos) << cut.output;
    // The cut export must leave no logical.img at all, not a shorter one.
    EXPECT_FALSE(std::filesystem::exists(out + "/logical.img"));
    // Without the limit, the same export gives the full 8192 x 512 bytes.
    EXPECT_EQ(usbsim("export -- " + dir.path() + "/-dev " + out).status, 0);
    EXPECT_EQ(std::filesystem::file_size(out + "/logical.img"), 8192u * 512u);
}

// The firmware version a device reports is chosen at its creation.
TEST(UsbsimTool, ReportedFirmwareIsChosenAtCreation) {
    TempFolder dir;
    const std::string dev = dir.path() + "/dev";
    ASSERT_EQ(usbsim("create " + dev + " --firmware 2.50").status, 0);
    // A version must have two digits after the point: 2.50 is taken and 2.5 is refused.
    EXPECT_NE(usbsim("create " + dir.path() + "/bad --firmware 2.5").status, 0);
    Engine engine(1);
    std::string error;
    ASSERT_EQ(engine.hub().plug(0, dev, &error), 0) << error;
    _USB_DEVICE_T* r = engine.record(0);
    ASSERT_NE(r->operations->readVersionInfo(r), 0);
    // The four version characters sit at bytes 4..7 of the reply.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r->dataBuffer) + 4, 4), "2.50");
}

// A table written at creation is what the controller boots from; its units
// read back as asked for. A table that cannot be made leaves no device.
TEST(UsbsimTool, DeviceCreatedWithATable) {
    TempFolder dir;
    const std::string dev = dir.path() + "/dev";
    // Units of 3000 and 1000 sectors within 8192 logical sectors. The second unit carries both
    // flags.
    const CommandResult created = usbsim("create " + dev + " --variant 6716V31 --logical 8192 --lun 3000"
                                         " --lun 1000:hidden:protected --fault RemoveAfter=1");
    ASSERT_EQ(created.status, 0) << created.output;
    EXPECT_NE(created.output.find("with a configuration table"), std::string::npos);
    // Written before the fault rules apply, which the description keeps.
    const std::vector<unsigned char> ini = readAll(dev + "/device.ini");
    EXPECT_NE(std::string(ini.begin(), ini.end()).find("RemoveAfter=1"), std::string::npos);

    Engine engine(1);
    std::string error;
    ASSERT_EQ(engine.hub().plug(0, dev, &error), 0) << error;
    // A non-negative boot sector shows the controller found the table at plug time.
    EXPECT_GE(engine.hub().device(0)->bootSector(), 0);
    _USB_DEVICE_T* r = engine.record(0);
    ASSERT_NE(r->operations->readVersionInfo(r), 0);
    const std::vector<uint8_t> block(r->dataBuffer, r->dataBuffer + 512);
    // The first 512 bytes of the reply are read as the 6716V31 unit table.
    const Tessor::taval::RamLunTable units =
        Tessor::taval::RamLunTable::read(*Tessor::taval::findVariant("6716V31"), block);
    EXPECT_EQ(units.slot[0].capacity, 3000u);
    EXPECT_FALSE(units.slot[0].hidden());
    EXPECT_EQ(units.slot[1].capacity, 1000u);
    // The second unit starts right after the first, at sector 3000.
    EXPECT_EQ(units.slot[1].start, 3000u);
    EXPECT_TRUE(units.slot[1].hidden());
    EXPECT_TRUE(units.slot[1].writeProtected());

    const struct {
        std::string options;
        std::string told;
    } refusals[] = {
        {"--logical 4096 --lun 5000", "within the 4096 sectors"},
        {"--lun 10:bogus", "'bogus' is neither hidden nor protected"},
        {"--lun x", "needs a sector count"},
        {"--lun 1 --lun 1 --lun 1 --lun 1 --lun 1", "at most 4 units"},
    };
    // Each refused creation must leave neither a description nor a flash file in the folder.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.options);
        const CommandResult refused = usbsim("create " + dir.path() + "/bad " + c.options);
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.output.find(c.told), std::string::npos) << refused.output;
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/bad/device.ini"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/bad/flash.bin"));
    }
}

// A unit copied up to its last written sector holds the device's bytes up to
// the MiB after that sector and a hole past it; with a zero fill the hole is
// the truth, so the whole unit counts as exact.
TEST(UsbsimTool, UnitsCopiedUpToTheirLastWrittenSector) {
    // LogicalFill sets what unwritten logical sectors hold. A hole in the copy reads as zeros, so
    // it stands for them only when the fill is 0.
    for (const int fill : {0x00, 0xFF}) {
        SCOPED_TRACE(fill);
        TempFolder dir;
        const std::string dev = dir.path() + "/dev";
        // 6000 + 6288 sectors fill the 12288 logical sectors exactly.
        const CommandResult created =
            usbsim("create " + dev + " --variant 6716V31 --logical 12288 --lun 6000 --lun 6288");
        ASSERT_EQ(created.status, 0) << created.output;
        test_support::writeDeviceIni(dev, test_support::readDeviceIni(dev), {{"Device.LogicalFill", std::to_string(fill)}});
        std::string error;
        std::shared_ptr<VirtualDevice> device = VirtualDevice::open(dev, &error);
        ASSERT_TRUE(device) << error;
        // Past the first MiB of the first unit; the second stays unwritten.
        const std::vector<uint8_t> data(512, 0x5A);
        // Sector 2100 lies in the unit's second MiB (sectors 2048..4095). With 0xFF fill, the copy
        // holds true bytes up to sector 4096, and exact is 4096.
        ASSERT_TRUE(device->writeLogical(2100, 1, data.data()));

        std::vector<VirtualDevice::UnitCopy> copies;
        ASSERT_TRUE(device->exportUnits(dir.path(), &copies, &error, VirtualDevice::ExportExtent::UpToLastWritten))
            << error;
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(copies[0].exact, fill == 0 ? 6000 : 4096);
        // The second unit is never written. With 0xFF fill none of it is exact, while with 0 fill
        // its all-zero hole is right for all 6288 sectors.
        EXPECT_EQ(copies[1].exact, fill == 0 ? 6288 : 0);
        // The expected file: exact sectors of fill, zeros for the hole past them, and the written
        // 0x5A sector at 2100.
        std::vector<unsigned char> first(size_t(6000) * 512, 0);
        std::fill(first.begin(), first.begin() + copies[0].exact * 512, fill);
        std::copy(data.begin(), data.end(), first.begin() + 2100 * 512);
        EXPECT_TRUE(readAll(copies[0].path) == first);
        EXPECT_TRUE(readAll(copies[1].path) == std::vector<unsigned char>(size_t(6288) * 512, 0));
    }
}

// A large device with a small partition exports at the cost of what it
// holds: what was never written is a hole in every copy.
TEST(UsbsimTool, ExportOfALargeDeviceCostsWhatItHolds) {
    constexpr int64_t kMiB = Tessor::BYTES_PER_MB;
    // The partition size in 512-byte sectors.
    constexpr int64_t kPartition = 64 * kMiB / 512;
    TempFolder dir;
    const std::string dev = dir.path() + "/dev";
    // 16 GiB of flash: 2 chips x 8192 blocks x 256 pages x 8 sectors.
    const CommandResult created = usbsim("create " + dev + " --chips 2 --blocks 8192 --pages 256 --sectors 8 --lun " +
                                         std::to_string(kPartition));
    ASSERT_EQ(created.status, 0) << created.output;
    {
        Engine engine(1);
        std::string error;
        ASSERT_EQ(engine.hub().plug(0, dev, &error), 0) << error;
        _USB_DEVICE_T* r = engine.record(0);
        std::vector<unsigned char> data(128 * 512);
        for (unsigned first = 0; first < kPartition; first += 128) {
            // Chunk values run 1..251 and are never zero, so every written chunk must take real
            // disk space and cannot be a hole.
            std::fill(data.begin(), data.end(), static_cast<unsigned char>(first / 128 % 251 + 1));
            ASSERT_NE(r->operations->writeLogicalSectors(r, first, 128, data.data()), 0);
        }
    }
    const std::string out = dir.path() + "/out";
    const CommandResult exported = usbsim("export " + dev + " " + out);
    ASSERT_EQ(exported.status, 0) << exported.output;
    const auto occupied = [](const std::string& path) {
        struct stat st = {};
        // st_blocks counts 512-byte units actually allocated, so the result is the bytes the file
        // takes on disk, or -1 when stat fails.
        return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_blocks) * 512 : -1;
    };
    EXPECT_EQ(std::filesystem::file_size(out + "/logical.img"), uint64_t(16) * 1024 * kMiB);
    EXPECT_EQ(std::filesystem::file_size(out + "/flash.raw"), uint64_t(16) * 1024 * kMiB / 512 * 528);
    EXPECT_EQ(std::filesystem::file_size(out + "/lun0.img"), uint64_t(64 * kMiB));
    // The images must take about the 64 MiB written, within 1 MiB, though their sizes are far
    // larger.
    EXPECT_NEAR(occupied(out + "/logical.img"), 64 * kMiB, kMiB);
    EXPECT_NEAR(occupied(out + "/lun0.img"), 64 * kMiB, kMiB);
    // The raw dump's size is 16 GiB / 512 x 528, yet it must take under 1 MiB of disk.
    EXPECT_LT(occupied(out + "/flash.raw"), kMiB);
}
