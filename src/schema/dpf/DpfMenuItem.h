// One entry of a photo-frame menu: a value.
#pragma once

#include <string>

namespace Tessor::schema {

typedef int MENU_MAIN_ID_T;
typedef int MENU_SUB_ID_T;
// In DpfMenuList::debug, 1 prints as Return2PhotoShow and any other value as Return2LastLevel.
typedef int MENU_EXIT_STYLE_T;

// One row of a built-in menu table; a null name or id -1 ends a table.
struct menu_item_t {
    const char* name;
    int id;
    // Nonzero means enabled.
    unsigned char state;
    // Counts from 1 in table order in the built-in tables.
    int position;
    int subFun;
};

class DpfMenuItem {
public:
    explicit DpfMenuItem(const menu_item_t& record);

    void debug() const;

    MENU_SUB_ID_T getMenuId() const { return m_id; }
    bool getState() const { return m_state; }
    void setState(bool state) { m_state = state; }
    int getPosition() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    int getSubFun() const { return m_subFun; }
    void setSubFun(int subFun) { m_subFun = subFun; }
    const std::string& getMenuName() const { return m_menuName; }

private:
    MENU_SUB_ID_T m_id;
    bool m_state;
    int m_position;
    int m_subFun;
    std::string m_menuName;
};

}  // namespace Tessor::schema
