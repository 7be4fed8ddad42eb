// One photo-frame menu, its exit style and its entries: a value.
#pragma once

#include <string>
#include <vector>

#include "schema/dpf/DpfMenuItem.h"

namespace Tessor::schema {

struct menu_list_t {
    const char* name;
    int id;
    int exitStyle;
    const menu_item_t* entries;
};

class DpfMenuList {
public:
    explicit DpfMenuList(const menu_list_t& record);

    void debug() const;

    MENU_MAIN_ID_T getMenuId() const { return m_id; }
    MENU_EXIT_STYLE_T getStyle() const { return m_style; }
    void setStyle(MENU_EXIT_STYLE_T style) { m_style = style; }
    const std::string& getMenuName() const { return m_menuName; }
    int getCount() const { return static_cast<int>(m_entries.size()); }
    // In the order of the built-in table.
    const std::vector<DpfMenuItem>& entries() const { return m_entries; }
    // Null when the menu has no such entry.
    DpfMenuItem* getSubMenuItem(MENU_SUB_ID_T id);

private:
    MENU_MAIN_ID_T m_id;
    MENU_EXIT_STYLE_T m_style;
    std::string m_menuName;
    std::vector<DpfMenuItem> m_entries;
};

}  // namespace Tessor::schema
