// All photo-frame menus, built from the frame's built-in menu table: a value.
#pragma once

#include <string>
#include <vector>

#include "schema/dpf/DpfMenuList.h"

namespace Tessor::schema {

class DpfMenuCfg {
public:
    explicit DpfMenuCfg(std::string name);

    void debug() const;

    const std::string& getName() const { return m_name; }
    int getCount() const { return static_cast<int>(m_menus.size()); }
    // Null when there is no such menu or entry.
    DpfMenuList* getMenuList(MENU_MAIN_ID_T id);
    DpfMenuItem* getSubMenuItem(MENU_MAIN_ID_T mainId, MENU_SUB_ID_T subId);

private:
    std::string m_name;
    std::vector<DpfMenuList> m_menus;
};

}  // namespace Tessor::schema
