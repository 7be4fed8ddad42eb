// The photo-frame settings a run carries: controls, screen layouts, menus,
// the photo count and the content folders with the files found in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schema/base/Mutex.h"
#include "schema/base/Sptr.h"
#include "schema/data/BaseData.h"
#include "schema/dpf/DpfEBookCfg.h"
#include "schema/dpf/DpfHwControl.h"
#include "schema/dpf/DpfLayout.h"
#include "schema/dpf/DpfMenuCfg.h"
#include "schema/dpf/DpfStateControl.h"

namespace Tessor::schema {

// 0 e-books, 1 photos, any other value movies.
typedef int FILE_TYPE_T;
enum { FILE_TYPE_EBOOK = 0, FILE_TYPE_PHOTO = 1, FILE_TYPE_MOVIE = 2 };

class DpfConfig : public BaseData {
public:
    static const int LAYOUT_ITEMS = 10;

    explicit DpfConfig(const std::string& name);
    ~DpfConfig() override = default;

    void debug() override;

    // Held by whoever changes settings that a device may be copying, around
    // the whole change (a folder and a setting changed together are copied
    // together). The operations below take no lock of their own but
    // snapshot, so a change is one hold of it and never nested.
    [[nodiscard]] static Threads::Lock lockEdits();
    // A copy taken under the edit lock: what a device produces from. It
    // shares nothing with this one, as every block is a value.
    Sptr<DpfConfig> snapshot() const;

    DpfHwControl* getHwControl() { return &m_hwControl; }
    const DpfHwControl* getHwControl() const { return &m_hwControl; }
    DpfStateControl* getStateControl() { return &m_stateControl; }
    const DpfStateControl* getStateControl() const { return &m_stateControl; }
    DpfEBookCfg* getEBookCfg() { return &m_eBookCfg; }
    DpfMenuCfg* getMenuCfg() { return &m_menuCfg; }
    // The layout of one screen item, null when there is none.
    const DpfLayout* getLayout(DPF_COORD_ITEM_T item) const;
    // The item must have a layout.
    ItemCoordinate* getCoordinate(DPF_COORD_ITEM_T item);
    const ItemCoordinate* getCoordinate(DPF_COORD_ITEM_T item) const;

    // The content files by their full paths.
    const std::vector<std::string>& getBooks() const { return m_books; }
    const std::vector<std::string>& getPhotos() const { return m_photos; }
    const std::vector<std::string>& getMovies() const { return m_movies; }
    void clearAllBooks() { m_books.clear(); }
    void clearAllPhotos() { m_photos.clear(); }
    void clearAllMovie() { m_movies.clear(); }
    void addBook(const std::string& path) { m_books.push_back(path); }
    void addPhoto(const std::string& path) { m_photos.push_back(path); }
    void addMovie(const std::string& path) { m_movies.push_back(path); }

    void setHome4EBook(const std::string& folder);
    const std::string& getHome4EBook() const { return m_home4EBook; }
    void setHome4Photo(const std::string& folder);
    const std::string& getHome4Photo() const { return m_home4Photo; }
    void setHome4Movie(const std::string& folder);
    const std::string& getHome4Movie() const { return m_home4Movie; }
    // Rebuilds the three lists from their folders.
    void upDateFile();
    // Rebuilds one list from its folder: 0, or 1 when the folder cannot be
    // listed (the list is then empty).
    [[nodiscard]] int _addFileList(FILE_TYPE_T type);
    // The path of file `name` in content folder `folder`.
    static std::string pathIn(const std::string& folder, const std::string& name);

    void setMaxImagesCount(int count) { m_maxImagesCount = static_cast<uint16_t>(count); }
    unsigned getMaxImagesCount() const { return m_maxImagesCount; }
    int getCurrentImagesCount() const { return static_cast<int>(m_photos.size()); }
    void SetStartPicPath(const std::string& path) { m_startPicPath = path; }
    const std::string& getStartPicPath() const { return m_startPicPath; }
    void SetLcdTpye(const std::string& type) { m_lcdType = type; }
    const std::string& getLcdTpye() const { return m_lcdType; }

    void setMenuItemState(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId, bool state);
    bool getMenuItemState(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId);
    void setMenuItemPosition(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId, int position);
    int getMenuItemPosition(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId);

protected:
    // Every block has its defaults from construction.
    int init() override { return 0; }

private:
    DpfMenuItem* menuItem(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId);
    std::vector<std::string>& filesOf(FILE_TYPE_T type);

    // Values only, so the compiler's copy is whole: a block or a value added
    // here is copied with the rest, and a device's copy shares nothing with
    // the settings the pages go on editing.
    DpfHwControl m_hwControl;
    DpfStateControl m_stateControl;
    std::vector<DpfLayout> m_layouts;
    DpfEBookCfg m_eBookCfg;
    std::vector<std::string> m_books;
    std::vector<std::string> m_photos;
    std::vector<std::string> m_movies;
    DpfMenuCfg m_menuCfg;
    uint16_t m_maxImagesCount = 2048;
    std::string m_home4EBook;
    std::string m_home4Photo;
    std::string m_home4Movie;
    std::string m_startPicPath;
    std::string m_lcdType;
};

}  // namespace Tessor::schema
