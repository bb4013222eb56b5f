#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "files/LayoutRecord.h"

namespace corvane {

// The layout record's 224 bytes: every field four bytes little-endian at the
// offset LayoutRecord gives beside it.
using LayoutRecordBytes = std::array<std::uint8_t, kLayoutRecordSize>;

// The record as stored; the repeated fields are written from one value.
LayoutRecordBytes EncodeLayoutRecord(const LayoutRecord& record);
// The record from its first 224 bytes (later bytes are ignored); nothing when
// fewer arrive. A field stored twice takes its later copy.
std::optional<LayoutRecord> DecodeLayoutRecord(std::span<const std::uint8_t> bytes);

}  // namespace corvane
