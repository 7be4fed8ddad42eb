// The e-book reader's settings: a value.
#pragma once

#include <cstdint>

namespace Tessor::schema {

struct DpfEBookCfg {
    void debug() const;

    uint8_t MaxBookCount = 0;
    uint8_t SelectedBookId = 0;
    int32_t CursorOffset = 0;
};

}  // namespace Tessor::schema
