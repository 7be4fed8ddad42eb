// A photo frame's configuration table read back from a device: the books of
// its directory and its photos read from the flash and saved as files of the
// reader's folders. Whatever the table holds, every file it makes lies in
// the folder of its kind. The first bytes give the flash's geometry, the
// next 512 are the table, the rest answer the flash reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/HostPath.h"
#include "core/Sector.h"
#include "schema/dpf/DpfConfig.h"
#include "schema/dpf/DpfDataFactory.h"
#include "usb/dpf/DpfDevice.h"
#include "schema/state/DeviceStateType.h"
#include "support/DpfTree.h"
#include "support/FuzzDevice.h"
#include "usb/profile/FlashInfo.h"

namespace {

namespace fs = std::filesystem;

// The process's resource tree, which the photo-frame slot takes its menus
// from, and the reader's folders beside it. The data factory takes the tree
// from the working folder it is made in; the folder is given back after, as
// libFuzzer keeps writing to the folders it was named, relative or not.
const fs::path& readerRoot()
{
    static const fs::path root = [] {
        static const test_support::TempFolder folder;
        const fs::path tree = fs::path(folder.path()) / "tree";
        dpf_test::makeTree(tree);
        const fs::path back = fs::current_path();
        fs::current_path(tree);
        if (Tessor::schema::DpfDataFactory::instance()->init() != 0) {
            std::abort();
        }
        fs::current_path(back);
        return fs::path(folder.path()) / "reader";
    }();
    return root;
}

// Aborts, naming it, when a file the reader listed or made lies outside the
// folder of its kind.
void expectInside(const fs::path& folder, const std::string& file)
{
    const fs::path host = fs::weakly_canonical(Tessor::HostPath::toHost(file));
    if (host.parent_path() != fs::weakly_canonical(folder)) {
        std::fprintf(stderr, "%s lies outside %s\n", host.c_str(), folder.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Tessor::schema;
    fuzz_support::enterStation();
    const fs::path& root = readerRoot();
    fuzz_support::InputBytes input(data, size);
    UsbConfiguration::instance()->setDpfSupport(true);

    Sptr<Tessor::usb::FlashInfo> flash(new Tessor::usb::FlashInfo());
    flash->setChipsPerDisk(1 + input.byte() % 2);
    flash->getChipInfo()->BlockPerChip = 64 << (input.byte() % 5);
    flash->getChipInfo()->PagePerBlock = 4 << (input.byte() % 6);
    flash->getChipInfo()->SectorPerPage = 1 << (input.byte() % 4);
    const std::vector<uint8_t> table = input.take(Tessor::SECTOR_BYTES);

    // The reader's folders, emptied of what the last input saved: nothing
    // else lies in the root, or that input would have ended the process.
    const fs::path books = root / "books";
    const fs::path photos = root / "photos";
    for (const fs::path& folder : {books, photos}) {
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(folder)) {
            fs::remove_all(entry.path());
        }
    }
    const fuzz_support::SlotInUse slot(fuzz_support::scriptedRecord(input));
    UsbDevice& device = slot.device();
    device.setFlashInfo(flash);
    DpfDevice* dpf = device.getDpfDevice();
    static const Sptr<DpfConfig> reader = [&] {
        Sptr<DpfConfig> made(new DpfConfig("Reader"));
        made->setHome4EBook(books.string());
        made->setHome4Photo(photos.string());
        // Waiting for a start, the slot takes the menus' groups and the
        // reader's (empty) book, photo and movie groups: no input changes
        // them, and taking them looks at every file of the resource tree.
        device.setState(device.findState(STATE_WAIT));
        dpf->setDpfConfig(made);
        return made;
    }();
    // Without a state the slot takes the settings alone: each input reads
    // into a copy of its own.
    device.setState(Sptr<BaseState>());
    dpf->setDpfConfig(reader);
    // A table refused is an answer too; the lists of one read whole name
    // files of their folders.
    if (dpf->parsePhotoCfg(table)) {
        const Sptr<DpfConfig> read = dpf->getDpfConfig();
        for (const std::string& book : read->getBooks()) {
            expectInside(books, book);
        }
        for (const std::string& photo : read->getPhotos()) {
            expectInside(photos, photo);
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path parent = entry.path().parent_path();
        if (entry.path() != books && entry.path() != photos && parent != books && parent != photos) {
            std::fprintf(stderr, "%s made outside the reader's folders\n", entry.path().c_str());
            std::abort();
        }
    }
    return 0;
}
