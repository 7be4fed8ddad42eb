// The place of one screen item of a photo frame: a value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Tessor::schema {

// 0 OSD, 1 alarm, 2 power, 3 power state, 4 clock, 5 date, 6 alarm number,
// 7 movie, 8 calendar, 9 calendar date.
typedef int DPF_COORD_ITEM_T;

struct ItemCoordinate {
    int32_t Top;
    int32_t Left;
    int32_t Right;
    int32_t Bottom;
};

class DpfLayout {
public:
    DpfLayout(std::string name, DPF_COORD_ITEM_T type, const ItemCoordinate& coordinate)
        : m_name(std::move(name)), m_coordinate(coordinate), m_type(type)
    {
    }

    void debug() const;

    const std::string& getName() const { return m_name; }
    ItemCoordinate* getCoordinate() { return &m_coordinate; }
    const ItemCoordinate* getCoordinate() const { return &m_coordinate; }
    DPF_COORD_ITEM_T getType() const { return m_type; }

private:
    std::string m_name;
    ItemCoordinate m_coordinate;
    DPF_COORD_ITEM_T m_type;
};

}  // namespace Tessor::schema
