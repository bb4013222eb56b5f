/*
 * Turns a LayoutRecord into its 224 bytes and back. One template lists every field at its byte
 * offset and runs with either a writer that stores four-byte little-endian words into the array or
 * a reader that loads them, so both directions share one layout. Decoding refuses input shorter
 * than a record and ignores any bytes after the first 224.
 */
#include "files/LayoutRecordCodec.h"

#include <bit>
#include <cstddef>

namespace corvane {
namespace {

// Stores fields at their offsets.
class RecordWriter {
public:
    explicit RecordWriter(LayoutRecordBytes& bytes) : bytes_(bytes) {}

    void Int(std::size_t at, std::int32_t value) { Word(at, static_cast<std::uint32_t>(value)); }
    // bit_cast keeps the float's exact bit pattern, so NaN and infinities survive a round trip
    // unchanged.
    void Float(std::size_t at, float value) { Word(at, std::bit_cast<std::uint32_t>(value)); }
    void Rect(std::size_t at, const LayoutRect& rect) {
        Int(at, rect.left);
        Int(at + 4, rect.top);
        Int(at + 8, rect.right);
        Int(at + 12, rect.bottom);
    }
    void Window(std::size_t at, const ToolWindowPlacement& window) {
        Int(at, window.shown);
        Rect(at + 4, window.rect);
    }

private:
    void Word(std::size_t at, std::uint32_t word) {
        // Lowest byte first: 0x01020304 stored at 16 puts 04, 03, 02, 01 at bytes 16 to 19.
        for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }

    LayoutRecordBytes& bytes_;
};

// Loads fields from their offsets; the caller has checked the size.
class RecordReader {
public:
    explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The cast wraps the unsigned word back to signed: bytes FF FF FF FF load as -1.
    void Int(std::size_t at, std::int32_t& value) { value = static_cast<std::int32_t>(Word(at)); }
    void Float(std::size_t at, float& value) { value = std::bit_cast<float>(Word(at)); }
    void Rect(std::size_t at, LayoutRect& rect) {
        Int(at, rect.left);
        Int(at + 4, rect.top);
        Int(at + 8, rect.right);
        Int(at + 12, rect.bottom);
    }
    void Window(std::size_t at, ToolWindowPlacement& window) {
        Int(at, window.shown);
        Rect(at + 4, window.rect);
    }

private:
    std::uint32_t Word(std::size_t at) const {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(bytes_[at + i]) << (8 * i);
        return word;
    }

    std::span<const std::uint8_t> bytes_;
};

// The record's fields in stored order, for storing and loading alike. The
// user offset and multiplier are stored more than once; on loading each copy
// is assigned in turn, so the last one wins.
template <typename Record, typename Archive>
void SerializeRecord(Record& r, Archive& a) {
    a.Rect(0, r.frame);
    a.Int(16, r.wavelength);
    a.Int(20, r.mode);
    a.Float(24, r.triggerLevel);
    a.Float(28, r.maxAnalogOutput);
    a.Float(32, r.userOffset);
    // The offset is stored at 32, 36 and 88 with the same value; only the write at 88 decides what
    // loading gives.
    a.Float(36, r.userOffset);
    a.Float(40, r.userMultiplier);
    a.Int(44, r.anticipation);
    a.Int(48, r.attenuator);
    a.Int(52, r.analogOutDelay);
    a.Int(56, r.powerInDbm);
    a.Int(60, r.sampleRateValue);
    a.Int(64, r.periodValue);
    a.Int(68, r.totalValue);
    a.Int(72, r.sampleRate);
    a.Int(76, r.periodUnit);
    a.Int(80, r.totalMode);
    a.Int(84, r.timeStamp);
    // When loading, this copy overwrites what 32 and 36 gave, so a file whose copies differ loads
    // the offset from 88.
    a.Float(88, r.userOffset);
    // The multiplier likewise loads from 92, replacing what 40 gave.
    a.Float(92, r.userMultiplier);
    a.Int(96, r.viewScaleIndex);
    a.Window(100, r.needle);
    a.Int(120, r.needleScaleIndex);
    a.Int(124, r.needleSymmetric);
    a.Window(128, r.histogram);
    a.Int(148, r.histogramScaleIndex);
    a.Int(152, r.histogramReserved);
    a.Window(156, r.statistics);
    a.Int(176, r.statisticsFontHeight);
    a.Window(180, r.status);
    a.Int(200, r.statusFontHeight);
    a.Window(204, r.dataSampling);
}

}  // namespace

LayoutRecordBytes EncodeLayoutRecord(const LayoutRecord& record) {
    // Zeroed first, although the fields above cover all 224 bytes, the window at 204 ending at
    // 223.
    LayoutRecordBytes bytes{};
    RecordWriter writer(bytes);
    SerializeRecord(record, writer);
    return bytes;
}

std::optional<LayoutRecord> DecodeLayoutRecord(std::span<const std::uint8_t> bytes) {
    // Short input gives nothing rather than reading past its end.
    if (bytes.size() < kLayoutRecordSize) return std::nullopt;
    LayoutRecord record;
    // Only the first 224 bytes reach the reader; anything after them is left unread.
    RecordReader reader(bytes.first(kLayoutRecordSize));
    SerializeRecord(record, reader);
    return record;
}

}  // namespace corvane
