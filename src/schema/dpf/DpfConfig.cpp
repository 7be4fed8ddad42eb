/*
 * Holds one photo frame's settings as plain values: factory screen layouts, control blocks, a menu
 * configuration, an image limit, and three content folders with the files listed from them.
 * Setting a folder lists it at once, so construction fills all three lists, and upDateFile lists
 * them again. Editors hold lockEdits around a change, and devices take snapshot, a whole copy made
 * under that same lock, so a device never copies a change half made.
 */
#include "schema/dpf/DpfConfig.h"

#include <utility>
#include <vector>

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "core/HostPath.h"

namespace Tessor::schema {

namespace {

struct LayoutRow {
    const char* name;
    ItemCoordinate rectangle;  // Top, Left, Right, Bottom
};

// The factory positions of the frame's screen items, by item type.
const LayoutRow layoutRows[DpfConfig::LAYOUT_ITEMS] = {
    {"OSDCoorde", {100, 80, 87, 115}},      {"AlarmCoorde", {0, 28, 43, 11}},
    {"PowerCoorde", {7, 0, 15, 14}},        {"PowerStateCoorde", {7, 0, 15, 14}},
    {"ClockCoorde", {29, 24, 39, 60}},      {"DateCoorde", {78, 5, 12, 83}},
    {"AlarmNumberCoorde", {48, 24, 39, 79}}, {"MovieCoorde", {0, 0, 63, 63}},
    {"CalenderCoorde", {0, 0, 105, 82}},    {"CalenderDateCoorde", {112, 57, 64, 127}},
};

// Each layout's type is its row's index, so the rows must stay in the order of the item types that
// getLayout searches by.
std::vector<DpfLayout> factoryLayouts()
{
    std::vector<DpfLayout> layouts;
    for (int item = 0; item < DpfConfig::LAYOUT_ITEMS; ++item) {
        layouts.emplace_back(layoutRows[item].name, item, layoutRows[item].rectangle);
    }
    return layouts;
}

}  // namespace

// The three folder settings list their folders here, so a new config already holds the matching
// files those folders have.
DpfConfig::DpfConfig(const std::string& name)
    : BaseData(name), m_layouts(factoryLayouts()), m_menuCfg("DefaultDpfMenul")
{
    setHome4EBook("releases\\dpf\\ebook\\");
    setHome4Photo("releases\\dpf\\photo\\");
    setHome4Movie("releases\\dpf\\movie\\");
}

// A linear search that takes the first match; the factory layouts have one per type.
const DpfLayout* DpfConfig::getLayout(DPF_COORD_ITEM_T item) const
{
    for (const DpfLayout& layout : m_layouts) {
        if (layout.getType() == item) {
            return &layout;
        }
    }
    return nullptr;
}

const ItemCoordinate* DpfConfig::getCoordinate(DPF_COORD_ITEM_T item) const
{
    const DpfLayout* layout = getLayout(item);
    // A missing layout fails the assertion here instead of returning null.
    TESSOR_ASSERT(layout);
    return layout->getCoordinate();
}

ItemCoordinate* DpfConfig::getCoordinate(DPF_COORD_ITEM_T item)
{
    // Reuses the const lookup and its assertion; the cast only removes the const that the call
    // itself added.
    return const_cast<ItemCoordinate*>(std::as_const(*this).getCoordinate(item));
}

Threads::Lock DpfConfig::lockEdits()
{
    // Never destroyed: a device thread may still copy while the process exits.
    static Threads::Mutex* const edits = new Threads::Mutex();
    return Threads::Lock(*edits);
}

Sptr<DpfConfig> DpfConfig::snapshot() const
{
    const auto lock = lockEdits();
    return Sptr<DpfConfig>(new DpfConfig(*this));
}

void DpfConfig::setHome4EBook(const std::string& folder)
{
    m_home4EBook = folder;
    (void)_addFileList(FILE_TYPE_EBOOK);  // a folder that cannot be listed leaves the list empty
}

void DpfConfig::setHome4Photo(const std::string& folder)
{
    m_home4Photo = folder;
    (void)_addFileList(FILE_TYPE_PHOTO);  // a folder that cannot be listed leaves the list empty
}

void DpfConfig::setHome4Movie(const std::string& folder)
{
    m_home4Movie = folder;
    (void)_addFileList(FILE_TYPE_MOVIE);  // a folder that cannot be listed leaves the list empty
}

void DpfConfig::upDateFile()
{
    // A folder that cannot be listed leaves its list empty.
    (void)_addFileList(FILE_TYPE_EBOOK);
    (void)_addFileList(FILE_TYPE_PHOTO);
    (void)_addFileList(FILE_TYPE_MOVIE);
}

std::vector<std::string>& DpfConfig::filesOf(FILE_TYPE_T type)
{
    // Any type other than e-book or photo selects the movies, matching the folder choice in
    // _addFileList.
    return type == FILE_TYPE_EBOOK ? m_books : (type == FILE_TYPE_PHOTO ? m_photos : m_movies);
}

int DpfConfig::_addFileList(FILE_TYPE_T type)
{
    const std::string& folder =
        type == FILE_TYPE_EBOOK ? m_home4EBook : (type == FILE_TYPE_PHOTO ? m_home4Photo : m_home4Movie);
    // Photos and movies both take .img files; only e-books take .txt.
    const std::string extension = type == FILE_TYPE_EBOOK ? ".txt" : ".img";
    std::vector<std::string>& files = filesOf(type);
    // The list is cleared first, so a failed listing leaves it empty, and paths added through
    // addPhoto and the like are dropped.
    files.clear();
    // Sorted by name, so every run lists the same files in the same order.
    std::vector<HostPath::Entry> entries;
    if (!HostPath::list(folder, &entries)) {
        return 1;
    }
    for (const HostPath::Entry& entry : entries) {
        const size_t dot = entry.name.rfind('.');
        // The match is on the text from the last dot and is case-sensitive: a.b.img is kept, while
        // PIC.IMG, a name without a dot, and any subfolder are skipped.
        if (entry.folder || dot == std::string::npos || entry.name.compare(dot, std::string::npos, extension) != 0) {
            continue;
        }
        files.push_back(pathIn(folder, entry.name));
    }
    return 0;
}

std::string DpfConfig::pathIn(const std::string& folder, const std::string& name)
{
    // A backslash is added only when the folder lacks one: folder photo and name a.img give
    // photo\a.img, and an empty folder gives \a.img.
    return folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + name;
}

DpfMenuItem* DpfConfig::menuItem(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId)
{
    DpfMenuItem* item = m_menuCfg.getSubMenuItem(mainId, subId);
    // A missing item is logged and returned as null, and the callers below then skip it.
    if (!item) {
        CPLOG(4, "SubMenu with ID %d in MainMenu %d is not exist", subId, mainId);
    }
    return item;
}

void DpfConfig::setMenuItemState(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId, bool state)
{
    if (DpfMenuItem* item = menuItem(mainId, subId)) {
        item->setState(state);
    }
}

bool DpfConfig::getMenuItemState(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId)
{
    const DpfMenuItem* item = menuItem(mainId, subId);
    return item ? item->getState() : false;
}

void DpfConfig::setMenuItemPosition(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId, int position)
{
    if (DpfMenuItem* item = menuItem(mainId, subId)) {
        item->setPosition(position);
    }
}

int DpfConfig::getMenuItemPosition(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId)
{
    const DpfMenuItem* item = menuItem(mainId, subId);
    // A missing item reads as -1, just as getMenuItemState gives false.
    return item ? item->getPosition() : -1;
}

namespace {

void debugFiles(const char* kind, const std::vector<std::string>& files)
{
    for (size_t i = 0; i < files.size(); ++i) {
        // Files are numbered from 1.
        SystemInfo::debug("\t\t%s %d : %s\n", kind, static_cast<int>(i + 1), files[i].c_str());
    }
}

}  // namespace

void DpfConfig::debug()
{
    SystemInfo::debug("\tPhotoPath : %s\n", m_home4Photo.c_str());
    debugFiles("Photo", m_photos);
    SystemInfo::debug("\tMaxImageCount : %d\t CurrentImageCount : %d\t\n", m_maxImagesCount, getCurrentImagesCount());
    SystemInfo::debug("\tMoviePath : %s\n", m_home4Movie.c_str());
    debugFiles("Movie", m_movies);
    SystemInfo::debug("\tEBookPath : %s\n", m_home4EBook.c_str());
    debugFiles("Book", m_books);
    for (const DpfLayout& layout : m_layouts) {
        layout.debug();
    }
    m_hwControl.debug();
    m_stateControl.debug();
    m_eBookCfg.debug();
    m_menuCfg.debug();
    SystemInfo::debugOut("DPF Config Debug Info :");
}

}  // namespace Tessor::schema
