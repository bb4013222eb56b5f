/*
 * Checks the codec for the fixed 224-byte layout record. Encoding a sample record must put each
 * field as a 4-byte little-endian word at its offset, and decoding must give the record back or
 * nothing for a short span. Where the offset and multiplier words are stored more than once and
 * disagree, the later copies must decide. Bits and WordAt turn expected values and stored bytes
 * into the same 32-bit words for comparison, and PutFloat rewrites one word in place.
 */
#include "files/LayoutRecordCodec.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

#include <gtest/gtest.h>

#include "tests/files/LayoutRecordSamples.h"

namespace corvane {
namespace {

using test::SampleRecord;

// Floats are compared by bit pattern, so only the exact stored representation matches. Integer
// literals pick the int32_t overload, and negatives keep their two's-complement bits, e.g. -22 as
// 0xFFFFFFEA.
constexpr std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr std::uint32_t Bits(std::int32_t i) { return static_cast<std::uint32_t>(i); }

std::uint32_t WordAt(const LayoutRecordBytes& bytes, std::size_t at) {
    // The top byte is widened to uint32_t before the 24-bit shift, so a byte of 0x80 or more lands
    // in an unsigned word rather than in an int's sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void PutFloat(LayoutRecordBytes& bytes, std::size_t at, float value) {
    const std::uint32_t word = Bits(value);
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

TEST(LayoutRecordTest, EveryFieldIsStoredAtItsOffset) {
    // The 56 words of the record, in order.
    const std::uint32_t expected[] = {
        Bits(10),   Bits(20),   Bits(810),    Bits(620),      //   0 frame
        Bits(1064), Bits(2),    Bits(0.125f), Bits(2.0475f),  //  16 wavelength, mode, trigger, analog range
        Bits(0.5f), Bits(0.5f), Bits(1.5f),                   //  32 offset twice, multiplier
        Bits(21),   Bits(-22),  Bits(23),     Bits(24),       //  44 anticipation, attenuator, delay, dBm
        Bits(25),   Bits(26),   Bits(27),     Bits(28),      Bits(29), Bits(30), Bits(31),  // 60 sampling
        Bits(0.5f), Bits(1.5f), Bits(-1),  //  88 offset, multiplier, view scale
        Bits(33),   Bits(34),   Bits(35),     Bits(36),      Bits(37), Bits(38), Bits(39),  // 100 needle
        Bits(40),   Bits(41),   Bits(42),     Bits(43),      Bits(44), Bits(45), Bits(46),  // 128 histogram
        Bits(47),   Bits(48),   Bits(49),     Bits(50),      Bits(51), Bits(52),            // 156 statistics
        Bits(53),   Bits(54),   Bits(55),     Bits(56),      Bits(57), Bits(58),            // 180 status
        Bits(59),   Bits(60),   Bits(61),     Bits(62),      Bits(63),                      // 204 data sampling
    };
    // 56 words of 4 bytes fill exactly the 224-byte record, so the table cannot fall out of step
    // with the record size unnoticed.
    static_assert(sizeof expected == kLayoutRecordSize);
    const LayoutRecordBytes bytes = EncodeLayoutRecord(SampleRecord());
    for (std::size_t word = 0; word < std::size(expected); ++word) {
        EXPECT_EQ(WordAt(bytes, 4 * word), expected[word]) << "offset " << 4 * word;
    }
    // Little-endian: 1064 = 0x428 at offset 16.
    EXPECT_EQ(bytes[16], 0x28);
    EXPECT_EQ(bytes[17], 0x04);
}

TEST(LayoutRecordTest, DecodingRestoresEveryField) {
    const LayoutRecord record = SampleRecord();
    const LayoutRecordBytes bytes = EncodeLayoutRecord(record);
    EXPECT_EQ(DecodeLayoutRecord(bytes), record);
    // A span of 223 bytes, one short of the record, already gives no record.
    EXPECT_FALSE(DecodeLayoutRecord(std::span(bytes).first(223)).has_value());
}

// Another writer may leave the copies different: the later copy is the one loaded.
TEST(LayoutRecordTest, LaterCopiesWin) {
    LayoutRecordBytes bytes = EncodeLayoutRecord(SampleRecord());
    // The offset is stored at 32, 36 and 88, and the multiplier at 40 and 92. Giving each copy its
    // own value shows which is read: the result 0.25 and 4.0 comes from 88 and 92.
    PutFloat(bytes, 32, 1.0f);
    PutFloat(bytes, 36, 2.0f);
    PutFloat(bytes, 88, 0.25f);
    PutFloat(bytes, 40, 3.0f);
    PutFloat(bytes, 92, 4.0f);
    const std::optional<LayoutRecord> record = DecodeLayoutRecord(bytes);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->userOffset, 0.25f);
    EXPECT_EQ(record->userMultiplier, 4.0f);
}

}  // namespace
}  // namespace corvane
