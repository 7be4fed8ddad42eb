/*
 * Packs the MP3-player settings into a fixed byte record and unpacks them again. Each block's
 * fields map, in field order, onto the offsets of a Placement table. The system block is eight
 * one-bit fields in byte 0, and the key block takes one byte per field from KEY_OFFSET. serialize
 * and reverseSerialize walk the same tables, so a record written by one reads back through the
 * other, apart from values cut to the width of their bytes.
 */
#include "schema/device/Mp3Config.h"

#include <cstring>

#include "core/ByteOrder.h"

namespace Tessor::schema {

namespace {

// Where each field of a block lies in the packed record; width 2 fields are
// stored low byte first.
struct Placement {
    int offset;
    int width;
};

// serialize writes only byte 0, the offsets listed here and the key bytes. Every other byte of the
// buffer keeps what it held.
const Placement decPlaces[] = {{4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
const Placement recPlaces[] = {{12, 1}, {13, 1}, {14, 1}, {15, 1}};
const Placement sdcPlaces[] = {{20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 2}, {26, 1}, {27, 1}, {28, 1}, {29, 1}};
const Placement spiPlaces[] = {{34, 1}, {35, 1}, {36, 1}, {37, 1}, {38, 1}, {39, 2}, {41, 1}, {42, 1}};
const Placement i2cPlaces[] = {{47, 1}, {48, 1}, {49, 1}, {50, 1}, {51, 2}};
const Placement lcmPlaces[] = {{55, 1}, {56, 1}, {57, 1}, {58, 1}, {59, 1}};
const int KEY_OFFSET = 62;

template <size_t N>
void pack(const Mp3Block& block, const Placement (&places)[N], unsigned char* out)
{
    for (size_t i = 0; i < N; ++i) {
        // Only the low 8 or 16 bits reach the record, so a value of 300 in a width-1 place is
        // stored as 44.
        const uint32_t value = static_cast<uint32_t>(block.getField(static_cast<int>(i)));
        unsigned char* field = out + places[i].offset;
        if (places[i].width == 2) {
            putFieldAt<Le16>(field, static_cast<uint16_t>(value));
        } else {
            *field = static_cast<unsigned char>(value);
        }
    }
}

template <size_t N>
void unpack(Mp3Block& block, const Placement (&places)[N], const unsigned char* in)
{
    for (size_t i = 0; i < N; ++i) {
        const unsigned char* field = in + places[i].offset;
        // A width-1 byte is read as unsigned char, so it comes back as a value from 0 to 255.
        const int32_t value = places[i].width == 2 ? fieldAt<Le16>(field) : *field;
        block.setField(static_cast<int>(i), value);
    }
}

}  // namespace

Mp3Config::Mp3Config(const std::string& name) : BaseData(name)
{
    // Building the blocks here sets every block pointer before serialize or reverseSerialize can
    // run.
    init();
}

int Mp3Config::init()
{
    // Each call replaces all eight blocks with newly built ones, which drops any values set
    // before.
    m_sys = Sptr<Mp3SysCfg>(new Mp3SysCfg("DefaultMp3SysCfg"));
    m_dec = Sptr<Mp3DecCfg>(new Mp3DecCfg("DefaultMp3DecCfg"));
    m_rec = Sptr<Mp3RecCfg>(new Mp3RecCfg("DefaultMp3RecCfg"));
    m_sdc = Sptr<Mp3SdcCfg>(new Mp3SdcCfg("DefaultMp3SdcCfg"));
    m_spi = Sptr<Mp3SpiCfg>(new Mp3SpiCfg("DefaultMp3SpiCfg"));
    m_i2c = Sptr<Mp3I2cCfg>(new Mp3I2cCfg("DefaultMp3I2cCfg"));
    m_lcm = Sptr<Mp3LcmCfg>(new Mp3LcmCfg("DefaultMp3LcmCfg"));
    m_key = Sptr<Mp3KeyCfg>(new Mp3KeyCfg("DefaultMp3KeyCfg"));
    return 0;
}

int Mp3Config::serialize(void* out)
{
    unsigned char* record = static_cast<unsigned char*>(out);
    record[0] = 0;
    // Bit n of byte 0 holds the low bit of system field n. For example, fields 0 and 2 set to 1
    // give 0x05.
    for (int bit = 0; bit < 8; ++bit) {
        record[0] |= static_cast<unsigned char>((m_sys->getField(bit) & 1) << bit);
    }
    pack(*m_dec, decPlaces, record);
    pack(*m_rec, recPlaces, record);
    pack(*m_sdc, sdcPlaces, record);
    pack(*m_spi, spiPlaces, record);
    pack(*m_i2c, i2cPlaces, record);
    pack(*m_lcm, lcmPlaces, record);
    // The key block's field count decides how many bytes follow KEY_OFFSET. Each byte keeps only
    // the low 8 bits of its field.
    for (int i = 0; i < m_key->getFieldCount(); ++i) {
        record[KEY_OFFSET + i] = static_cast<unsigned char>(m_key->getField(i) & 0xFF);
    }
    // Returns the fixed record size, not the number of bytes written.
    return RECORD_SIZE;
}

int Mp3Config::reverseSerialize(void* in)
{
    const unsigned char* record = static_cast<const unsigned char*>(in);
    for (int bit = 0; bit < 8; ++bit) {
        m_sys->setField(bit, (record[0] >> bit) & 1);
    }
    unpack(*m_dec, decPlaces, record);
    unpack(*m_rec, recPlaces, record);
    unpack(*m_sdc, sdcPlaces, record);
    unpack(*m_spi, spiPlaces, record);
    unpack(*m_i2c, i2cPlaces, record);
    unpack(*m_lcm, lcmPlaces, record);
    for (int i = 0; i < m_key->getFieldCount(); ++i) {
        m_key->setField(i, record[KEY_OFFSET + i]);
    }
    return RECORD_SIZE;
}

}  // namespace Tessor::schema
