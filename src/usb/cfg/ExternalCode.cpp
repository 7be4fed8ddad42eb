/*
 * Turns the files of one kind of firmware image into CodeData pieces, added as children in list
 * order and, within a file, in piece order. load walks the list and hands each file to
 * initOneFile, which sizes the file, picks the piece count and sectors per piece from the chipset
 * and code type, then reads the pieces; pieceCount holds the rules for chipsets other than the
 * 6605. Each failure carries the caller's code and a reason.
 */
#include "usb/cfg/ExternalCode.h"

#include <string>

#include "core/CeilDivide.h"
#include "core/HostPath.h"
#include "core/Sector.h"
#include "platform/taval/Taval.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "usb/cfg/CodeData.h"

namespace Tessor::usb {

using schema::DeviceResult;

ExternalCode::ExternalCode(CODE_TYPE_T type, const std::list<std::string>* files, int sectorsPerPiece)
    : BaseData("ExternalCode"), m_type(type), m_files(files), m_sectorsPerPiece(sectorsPerPiece)
{
}

DeviceResult ExternalCode::load(int code)
{
    CPLOG(7, "### codeType = %d", m_type);
    // A null list loads nothing and succeeds, leaving the code with no pieces and a length of 0.
    if (m_files == nullptr) {
        return DeviceResult::success();
    }
    for (const std::string& file : *m_files) {
        TESSOR_HAND_ON(initOneFile(file, code).within("firmware image '" + file + "' cannot be read"));
    }
    return DeviceResult::success();
}

std::string ExternalCode::fileNames() const
{
    std::string names;
    // A null list gives an empty string; for files a and b the result is "a, b".
    for (const std::string& file : m_files != nullptr ? *m_files : std::list<std::string>()) {
        names += (names.empty() ? "" : ", ") + file;
    }
    return names;
}

int ExternalCode::pieceCount(const std::string& file, int size)
{
    const int chunks = size / CodeData::STEP_BYTES;
    // RAM codes are one piece whatever the size, and flash code with photo-frame support is two;
    // only the other cases count whole steps, so a file of two and a half steps gives 2 pieces and
    // one under a step gives 0.
    if (m_type == CODE_TYPE_RAM || m_type == CODE_TYPE_RAM_HIGH_FORMAT) {
        return 1;
    }
    if (m_type == CODE_TYPE_FLASH && schema::UsbConfiguration::instance()->isDpfSupport()) {
        CPLOG(7, "filename %s   tape %d", file.c_str(), m_type);
        return 2;
    }
    if (size % CodeData::STEP_BYTES != 0) {
        CPLOG(4, "The last %d bytes of '%s' are not a whole 4096-byte step and are not used",
              size % CodeData::STEP_BYTES, file.c_str());
    }
    return chunks;
}

DeviceResult ExternalCode::initOneFile(const std::string& file, int code)
{
    CPLOG(7, "### codeType = %d, file ='%s'", m_type, file.c_str());
    const int size = usbGetFileSize(HostPath::toHost(file).c_str());
    // A negative size means the file could not be opened and 0 an empty file; both fail with the
    // caller's code.
    if (size < 1) {
        CPLOG(3, "Size of file '%s' is not validate : %d", file.c_str(), size);
        return DeviceResult::failure(code, size < 0 ? "it is no file that can be opened" : "it is empty");
    }
    int pieces = 1;
    if (schema::UsbConfiguration::instance()->getChipSet() == schema::CHIPSET_6605) {
        // On the 6605, flash code is one piece sized to the file in whole sectors, rounded up, and
        // one over MAX_BYTES fails; other codes stay one piece at the constructor's size.
        // m_sectorsPerPiece is shared by the whole list, so each later flash file overwrites it.
        if (m_type == CODE_TYPE_FLASH) {
            if (size > CodeData::MAX_BYTES) {
                CPLOG(3, "Code file '%s' of %d bytes is larger than the %d bytes a piece holds", file.c_str(), size,
                      CodeData::MAX_BYTES);
                return DeviceResult::failure(code, "its " + std::to_string(size) + " bytes are more than the " +
                                                       std::to_string(CodeData::MAX_BYTES) + " a piece holds");
            }
            m_sectorsPerPiece = ceilDivide(size, SECTOR_BYTES);
        }
    } else {
        pieces = pieceCount(file, size);
    }
    int read = 0;
    for (int i = 0; i < pieces; ++i) {
        Sptr<CodeData> piece(new CodeData(file, i, m_sectorsPerPiece, m_type));
        read += piece->getBytesRead();
        addData(Sptr<schema::BaseData>(piece));
    }
    // Fails only when every piece read nothing; a file that makes 0 pieces passes with none.
    if (pieces > 0 && read == 0) {
        CPLOG(3, "No byte of code file '%s' could be read", file.c_str());
        return DeviceResult::failure(code, "no byte of it could be read");
    }
    return DeviceResult::success();
}

}  // namespace Tessor::usb
