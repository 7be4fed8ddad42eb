// One kind of firmware image: the pieces of every file of its list, in list
// order and, within a file, in piece order.
#pragma once

#include <list>
#include <string>

#include "schema/base/DeviceResult.h"
#include "schema/data/BaseData.h"
#include "usb/cfg/CodeTypes.h"

namespace Tessor::usb {

class ExternalCode : public schema::BaseData {
public:
    // The list stays owned by its source.
    ExternalCode(CODE_TYPE_T type, const std::list<std::string>* files, int sectorsPerPiece);

    // The pieces are made by load.
    int init() override { return 0; }
    // Reads the pieces of every file of the list, in order; the first file
    // that cannot be read fails it with `code`, naming the file and why.
    [[nodiscard]] schema::DeviceResult load(int code);
    // Sectors over all pieces.
    int getCodeLength() const { return m_sectorsPerPiece * getCount(); }
    int getSectorsPerPiece() const { return m_sectorsPerPiece; }
    CODE_TYPE_T getCodeType() const { return m_type; }
    // The files of the list, comma-separated, for the operator's messages.
    std::string fileNames() const;

private:
    // The pieces of `file`; when it cannot be read, `code` and why.
    [[nodiscard]] schema::DeviceResult initOneFile(const std::string& file, int code);
    int pieceCount(const std::string& file, int size);

    CODE_TYPE_T m_type;
    const std::list<std::string>* m_files;
    int m_sectorsPerPiece;
};

}  // namespace Tessor::usb
