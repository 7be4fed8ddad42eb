/*
 * Tests that the big- and little-endian field helpers store values in flash byte order, keep only
 * the low bytes of wider values, and that ceilDivide rounds up. expectLayout writes each value one
 * byte into a guarded buffer, compares the stored bytes, checks both guards, then reads the value
 * back from uint8_t and char storage.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ByteOrder.h"
#include "core/CeilDivide.h"

namespace {

using namespace Tessor;

// Each field lays a value out in the order the flash holds it, reads the same
// value back, and touches no byte past its width.
template <class Field>
void expectLayout(uint64_t value, const std::vector<uint8_t>& bytes)
{
    // One 0xEE guard byte on each side catches a write that starts early or runs long.
    std::vector<uint8_t> record(bytes.size() + 2, 0xEE);
    putFieldAt<Field>(record.data() + 1, value);
    EXPECT_EQ(bytes, std::vector<uint8_t>(record.begin() + 1, record.end() - 1)) << std::hex << value;
    EXPECT_EQ(0xEE, record.front());
    EXPECT_EQ(0xEE, record.back());
    EXPECT_EQ(value, fieldAt<Field>(record.data() + 1)) << std::hex << value;
    // A record in a char buffer reads the same.
    const std::vector<char> text(record.begin(), record.end());
    EXPECT_EQ(value, fieldAt<Field>(text.data() + 1)) << std::hex << value;
}

TEST(ByteOrder, FieldsHoldTheirBytesInFlashOrder)
{
    expectLayout<Be16>(0x1234, {0x12, 0x34});
    expectLayout<Be16>(0xFF01, {0xFF, 0x01});
    expectLayout<Be24>(0x0A0B0C, {0x0A, 0x0B, 0x0C});
    expectLayout<Be24>(0xFFFFFF, {0xFF, 0xFF, 0xFF});
    expectLayout<Be32>(0x89ABCDEF, {0x89, 0xAB, 0xCD, 0xEF});
    expectLayout<Le16>(0x1234, {0x34, 0x12});
    expectLayout<Le16>(0x80FF, {0xFF, 0x80});
    expectLayout<Le32>(0x89ABCDEF, {0xEF, 0xCD, 0xAB, 0x89});
    expectLayout<Le64>(0x0102030405060788, {0x88, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01});
}

TEST(ByteOrder, ValuesWiderThanTheFieldKeepTheirLowBytes)
{
    uint8_t page[3] = {};
    // The top byte 0x7F is dropped, leaving 0x123456.
    putFieldAt<Be24>(page, 0x7F123456u);
    EXPECT_EQ(0x123456u, fieldAt<Be24>(page));
    uint8_t word[2] = {};
    putFieldAt<Le16>(word, 0x12345);
    EXPECT_EQ(0x2345u, fieldAt<Le16>(word));
}

TEST(CeilDivide, CountsWholeUnits)
{
    EXPECT_EQ(0, ceilDivide(0, 512));
    EXPECT_EQ(1, ceilDivide(1, 512));
    EXPECT_EQ(1, ceilDivide(512, 512));
    EXPECT_EQ(2, ceilDivide(513, 512));
    // 2^42 / 512 = 2^33, a quotient past 32 bits.
    EXPECT_EQ(uint64_t(1) << 33, ceilDivide(uint64_t(1) << 42, 512));
}

}  // namespace
