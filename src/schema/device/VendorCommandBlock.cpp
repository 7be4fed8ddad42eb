/*
 * Builds a vendor read request as bytes: the operation code, the sector as big-endian 32 bits, the
 * flag, the chip, four parameter bytes, the command, and jump and repeat each as big-endian 16
 * bits.
 */
#include "schema/device/VendorCommandBlock.h"

#include "core/ByteOrder.h"

namespace Tessor::schema {

VendorCommandBlock::VendorCommandBlock(unsigned char chip, unsigned int sector, const unsigned char* param4,
                                       unsigned char command, unsigned short jump, unsigned short repeat,
                                       unsigned char flag)
{
    m_bytes[0] = OPERATION_CODE;
    putFieldAt<Be32>(&m_bytes[1], sector);
    m_bytes[5] = flag;
    m_bytes[6] = chip;
    for (int i = 0; i < 4; ++i) {
        // Without param4, its four bytes are sent as zeros.
        m_bytes[7 + i] = param4 != nullptr ? param4[i] : 0;
    }
    m_bytes[11] = command;
    putFieldAt<Be16>(&m_bytes[12], jump);
    putFieldAt<Be16>(&m_bytes[14], repeat);
}

}  // namespace Tessor::schema
