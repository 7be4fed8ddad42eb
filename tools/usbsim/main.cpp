// usbsim: the control tool for simulated USB flash devices.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceFolderCommands.h"
#include "PortCommands.h"
#include "core/PrintableText.h"

namespace {

// Usage text for every command, kept in one array so main can print it whole: to stdout when help
// is asked for, and on stderr after the error line when the command is missing or unknown. Its
// closing paragraph on exit status matches main's own returns of 2 below and the 1 that plug and
// unplug return through fail. The wording of each option is plain text that no code here reads.
const char kHelp[] =
    "usbsim - make, plug, pull and export simulated USB flash devices\n"
    "\n"
    "A device lives in one folder: device.ini (its description), flash.bin\n"
    "(the flash array, sparse) and logical.bin (the logical disk, sparse).\n"
    "\n"
    "usbsim create DIR [options]\n"
    "    Makes a new device folder: DIR is new, or holds nothing but a device's\n"
    "    files. Options:\n"
    "      --preset NAME      start from a ready-made device (later options change it):\n"
    "                           G1     6716, 1 chip x 256 blocks x 64 pages x 4 sectors\n"
    "                           G2     6716, 2 chips x 512 x 128 x 8, two planes\n"
    "                           G3     6706 (small-page firmware), 1 x 1024 x 32 x 1\n"
    "                           G4     6716V31 TLC, 1 x 256 (200 real) x 256 (192 real) x 16\n"
    "                           G4-94  6716V31 TLC, 1 x 256 (200 real) x 128 (94 real) x 16\n"
    "                           G5     6716, 3 chips x 1000 x 64 x 4\n"
    "      --variant NAME     6706, 6716, 6716V31, 6716V32, 6726 or 6605 (default 6716)\n"
    "      --chips N          flash chips 1..4 (default 1)\n"
    "      --answering N      chips that answer the flash id read (default: all)\n"
    "      --id HEX8          flash id bytes, byte 0 first (default ECD35195)\n"
    "      --dual             dual-channel flash (each id byte answered twice)\n"
    "      --blocks N         blocks per chip (default 256)\n"
    "      --pages N          pages per block (default 64)\n"
    "      --sectors N        512-byte sectors per page, a power of two up to 32 (default 4)\n"
    "      --real-blocks N    triple-level cells: blocks per chip that exist\n"
    "      --real-pages N     triple-level cells: pages per block that exist; with either,\n"
    "                         --blocks and --pages are the real counts rounded up to a\n"
    "                         power of two, as the station rounds them\n"
    "      --planes N         planes minus 1 the flash-chip table gives (default 0)\n"
    "      --interleaves N    interleaves minus 1 the flash-chip table gives (default 0)\n"
    "      --logical N        sectors of the logical disk (default: as many as the flash)\n"
    "      --fill N           byte that unwritten logical sectors read as (0 or 255; default 0)\n"
    "      --drive TEXT       drive text the tool shows (default SIM); devices plugged\n"
    "                         at the same time need texts of their own\n"
    "      --strict           refuse reprogramming a sector with other data\n"
    "      --timing off|realistic\n"
    "                         take the time a real device would (page read 25 us,\n"
    "                         program 200 us, erase 2 ms, USB 35 MB/s)\n"
    "      --firmware X.YZ    the firmware version the device reports (version block\n"
    "                         bytes 4..7; default the variant's, e.g. 3.00)\n"
    "      --table            write a configuration table onto the flash, as a produced\n"
    "                         disk carries (table on block 1, page 1); with no --lun\n"
    "                         one unit spans the logical disk\n"
    "      --lun N[:hidden][:protected]\n"
    "                         a unit of N sectors in the table (repeatable, at most 4;\n"
    "                         implies --table)\n"
    "      --seed N           seed of every drawn fault\n"
    "      --fault KEY=VALUE  a fault rule (repeatable):\n"
    "          BadBlocks=LIST            factory-bad blocks, e.g. 3,7,10-12 (device-wide)\n"
    "          BadBlockFraction=F        that fraction of blocks bad, drawn from the seed\n"
    "          EraseFailBlocks=LIST      blocks whose erase fails\n"
    "          ProgramFailPages=LIST     pages whose program fails (device-wide page numbers)\n"
    "          LostPages=LIST            pages whose program is acknowledged and kept only in\n"
    "                                    the controller's RAM: read back until a table or code\n"
    "                                    is sent or the controller is reset, never on the flash\n"
    "          ChangedPages=LIST         pages that read back other than written\n"
    "          ReadErrorSectors=S:N,...  sector S reads with N bad symbols (5 are corrected)\n"
    "          ReadErrorFraction=F       that fraction of sectors reads with errors ...\n"
    "          ReadErrorSymbols=N        ... of N symbols each\n"
    "          Fail<Kind>=N|always       the N-th call of an operation kind fails; kinds:\n"
    "                                    ReadVersion TableToRam CodeDownload FlashId Erase\n"
    "                                    Program Read LogicalRead LogicalWrite Switch Protect\n"
    "                                    EjectCommand EjectOutcome Copy\n"
    "          TableToRamChangedByte=N   byte N of every table sent to RAM arrives changed\n"
    "          CodeChangedByte=N         byte N of every code piece downloaded arrives changed\n"
    "          RemoveAfter=N             the device is pulled after N operations\n"
    "          ErrorAfter=N, ErrorCode=C after N operations the library reports error C\n"
    "        Faults the scan firmware and flash reads meet (sectors and blocks device-wide):\n"
    "          BadSectors=LIST           sectors that always fail\n"
    "          MostlyBadBlocks=B:N,...   the last N sectors of block B fail\n"
    "          FirstPageBadBlocks=LIST   page 0 of these blocks fails\n"
    "          WeakSectors=LIST          sectors that fail now and then ...\n"
    "          WeakSectorFraction=F      ... or that fraction of sectors, drawn from the seed\n"
    "          WeakProbability=P         a weak sector fails a reading with chance P; 0 (default):\n"
    "                                    on every odd-numbered program of its page\n"
    "          WeakWrongBytes=N          bytes a weak failure gets wrong (default 8; the scan\n"
    "                                    command tolerates its first pattern byte)\n"
    "          WeakSectorsPerPage=N      sectors weak in each page of the page rules (default 1)\n"
    "          WeakBlockPages=LIST       these pages of every block are weak\n"
    "          UpperHalfWeak=all|LIST    the upper half of the pages of these blocks is weak\n"
    "          CPagesWeak=all|LIST       triple-level cells: the C pages are weak\n"
    "          AdjacentBlockDisturb=all|LIST  odd blocks are weak while their even neighbour\n"
    "                                    holds programmed pages\n"
    "          PairedPages=X:Y,...       page X is weak when page Y of its block was programmed\n"
    "                                    since the erase\n"
    "          MinCycle=N                RAM-table cycle bytes below N corrupt writes and reads\n"
    "          VendorFailAfter=N         after N good vendor commands the next fails ...\n"
    "          VendorFailAttempts=K      ... K times (0, the default: for good)\n"
    "          CancelAfter=N, CancelCode=C  after N operations the operator stops the run:\n"
    "                                    C 0x8029 (the default) cancels it, 0x8027 ejects\n"
    "                                    the device\n"
    "\n"
    "usbsim ini-section DIR\n"
    "    Prints the flash-chip-table INI section that matches the device.\n"
    "\n"
    "usbsim plug PORTS N DIR\n"
    "usbsim unplug PORTS N\n"
    "    Plugs the device of DIR into port N of a running tool, or pulls it out.\n"
    "    PORTS is the folder the tool watches: start the tool with the\n"
    "    environment variable TAVAL_PORTS=PORTS. A device is checked before it\n"
    "    is plugged; a malformed one, a port the running tool does not have, a\n"
    "    device plugged in already and one whose drive text a plugged device has\n"
    "    are refused and nothing is plugged. What\n"
    "    the tool itself refuses it tells on its console. An unplug returns once\n"
    "    the running tool has let go of the device, so an export or a plug into\n"
    "    another tool may follow at once; a tool that still holds it after 20 s,\n"
    "    and a device whose flash.bin is gone or no regular file (so that this\n"
    "    cannot be told), are told on standard error (status 1, the port is\n"
    "    empty all the same).\n"
    "\n"
    "usbsim export DIR OUT [--force]\n"
    "    Writes OUT/logical.img (the logical disk, for fsck.fat, mtools, ...) and\n"
    "    OUT/flash.raw (the flash: per sector 512 data and 16 spare bytes with the\n"
    "    error-correcting code; an erased sector reads as zeros) and, for a device\n"
    "    whose flash holds a configuration table, OUT/lun<N>.img for each logical\n"
    "    unit it lists; DIR is only read. The copies are sparse files: what the\n"
    "    device never wrote takes no room on the disk. A copy cut short (a full\n"
    "    disk) is removed, not left for a reader to take for the device.\n"
    "    A device plugged into a running\n"
    "    tool is refused: pull it out first, or take a copy of it as it is now\n"
    "    with --force.\n"
    "\n"
    "usbsim help\n"
    "    Prints this text.\n"
    "\n"
    "A folder whose name starts with '-' is given after '--' (create -- -DIR);\n"
    "without it such a word is refused as an option given where a folder is due.\n"
    "\n"
    "Exit status: 0 when the command did what it was asked; 1 when it refused\n"
    "(the reason on standard error; a refused create or plug leaves nothing\n"
    "behind and removes nothing it found); 2 without a command or with one\n"
    "usbsim does not know (this text follows on standard error).\n";

}  // namespace

// Chooses a command by the first word after the program name and returns that command's result
// unchanged as the exit status. argv[0] is never looked at, and the remaining words are passed on
// without any parsing here.
int main(int argc, char** argv) {
    // With no word after the program name, nothing can be chosen. The help goes to stderr after
    // the one-line reason, which keeps stdout free of it. Status 2 is the one the help text gives
    // for a missing command, distinct from a command's own refusal with 1.
    if (argc < 2) {
        std::fprintf(stderr, "usbsim: a command is needed\n\n%s", kHelp);
        return 2;
    }
    // Only the command's own words are handed on: for usbsim plug P 3 D, argc is 5 and args
    // becomes {P, 3, D}. With argc of 2 the range is empty, so a bare usbsim plug reaches
    // plugDevice with no words and is refused there, with what it needs, rather than here.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Compared as a whole std::string, so only exact words match; a prefix such as plu or a
    // different case such as Plug falls through to the unknown-command branch.
    const std::string command = argv[1];
    // The first match returns, and since the words are distinct the order of these tests does not
    // matter. plugDevice and unplugDevice take their vector by value, so each gets its own copy of
    // args and may erase from it, as takeFolderArgument does with "--".
    if (command == "create") return createDevice(args);
    if (command == "ini-section") return printIniSection(args);
    if (command == "export") return exportDevice(args);
    // plug checks the port number, the running tool's port count, the device, its drive text and
    // the port entry before it makes the link, so a refused plug returns 1 with no link made.
    if (command == "plug") return plugDevice(args);
    // unplug removes the port entry and then, when a tool holds the port-count file locked, waits
    // for that tool to let go of the device's flash file. This can keep the process running for
    // the whole release limit plus the settle time.
    if (command == "unplug") return unplugDevice(args);
    // The help is recognised only as the command word. A later --help goes to the command: usbsim
    // plug --help hands {--help} to plugDevice, whose takeFolderArgument sees a word starting with
    // '-' where the ports folder is due and refuses it with status 1. Help that was asked for is
    // normal output, hence stdout and status 0.
    if (command == "help" || command == "--help" || command == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Every other first word ends here, including an option put before the command, such as usbsim
    // --force export. The word is shown through printableExcerpt, as the commands show words typed
    // by the user, and the help then follows on stderr with status 2, which marks a command usbsim
    // does not know.
    std::fprintf(stderr, "usbsim: unknown command '%s'\n\n%s", Tessor::printableExcerpt(command).c_str(), kHelp);
    return 2;
}
