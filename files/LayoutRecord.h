#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/Result.h"
#include "protocol/DeviceState.h"
#include "protocol/MeterCommand.h"

namespace corvane {

// The layout record of the settings files and the default layout file: 224
// bytes, no header, every field four bytes little-endian (int32 or IEEE-754
// single), rectangles as left, top, right, bottom in screen pixels. The byte
// offset of each field is given beside it.
inline constexpr std::size_t kLayoutRecordSize = 224;

struct LayoutRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const LayoutRect&) const = default;
};

// A tool window's common block: shown flag, then its rectangle.
struct ToolWindowPlacement {
    std::int32_t shown = 0;
    LayoutRect rect;

    bool operator==(const ToolWindowPlacement&) const = default;
};

struct LayoutRecord {
    LayoutRect frame;  //   0  main frame
    // The acquisition engine's block, 16 to 99: the meter's settings as last known.
    std::int32_t wavelength = 0;      //  16  nm
    std::int32_t mode = 0;            //  20  0 power, 1 energy, 2 photodiode
    float triggerLevel = 0.0f;        //  24
    float maxAnalogOutput = 0.0f;     //  28  measurement giving 2.0475 V
    float userOffset = 0.0f;          //  32, 36 and 88 (read back from 88)
    float userMultiplier = 0.0f;      //  40 and 92 (read back from 92)
    std::int32_t anticipation = 0;    //  44
    std::int32_t attenuator = 0;      //  48
    std::int32_t analogOutDelay = 0;  //  52
    std::int32_t powerInDbm = 0;      //  56
    // The sampling settings, 60 to 87.
    std::int32_t sampleRateValue = 0;  //  60
    std::int32_t periodValue = 0;      //  64
    std::int32_t totalValue = 0;       //  68
    std::int32_t sampleRate = 0;       //  72
    std::int32_t periodUnit = 0;       //  76
    std::int32_t totalMode = 0;        //  80
    std::int32_t timeStamp = 0;        //  84
    std::int32_t viewScaleIndex = 0;   //  96  -1 automatic
    // The tool windows, in the order needle, histogram, statistics, status, data sampling.
    ToolWindowPlacement needle;             // 100, rect 104
    std::int32_t needleScaleIndex = 0;      // 120  -1 automatic
    std::int32_t needleSymmetric = 0;       // 124  1 symmetrical, 0 standard
    ToolWindowPlacement histogram;          // 128, rect 132
    std::int32_t histogramScaleIndex = 0;   // 148  -1 automatic
    std::int32_t histogramReserved = 0;     // 152  kept as read
    ToolWindowPlacement statistics;         // 156, rect 160
    std::int32_t statisticsFontHeight = 0;  // 176
    ToolWindowPlacement status;             // 180, rect 184
    std::int32_t statusFontHeight = 0;      // 200
    ToolWindowPlacement dataSampling;       // 204, rect 208

    bool operator==(const LayoutRecord&) const = default;
};

// The report windows' font height before the user changes it.
inline constexpr std::int32_t kDefaultReportFontHeight = 14;

// The fields a record holds for the windows, at the values of a program that
// never saved: no rectangle (a window keeps its place), nothing shown,
// automatic scales, the standard needle, report fonts of 14.
void SetDefaultWindowFields(LayoutRecord& record);

using LayoutRecordBytes = std::array<std::uint8_t, kLayoutRecordSize>;

// The record as stored; the repeated fields are written from one value.
LayoutRecordBytes EncodeLayoutRecord(const LayoutRecord& record);
// The record from its first 224 bytes (later bytes are ignored); nothing when
// fewer arrive. A field stored twice takes its later copy.
std::optional<LayoutRecord> DecodeLayoutRecord(std::span<const std::uint8_t> bytes);

// The bounds CheckLayoutRecord holds a record to. Scale indices are those of
// the measurement scale table (42 scales) or -1, automatic.
inline constexpr std::int32_t kHighestLayoutScaleIndex = 41;
inline constexpr std::int32_t kMaxLayoutFontHeight = 400;
inline constexpr std::int32_t kLayoutCoordinateLimit = 1'000'000;

// Success when every field holds a value this program could have written, so
// that loading the record sends the meter only what it can take and gives
// the windows only what they can show. Otherwise BadData naming the first
// field that does not, such as "the mode is 7; it must be 0, 1 or 2, or -1
// when not known." A record passes with:
// - the wavelength 0 to 99999 nm (what the five-digit command carries: a
//   head may report one outside the custom entry's range), or -1 when not
//   known; the mode 0, 1 or 2, or -1 when not known (DeviceState's values
//   before the meter has answered);
// - the four reals finite and below 1e10 in magnitude (CheckCommandValue);
// - the flags 0 or 1, the attenuator also -1 (not available);
// - the sample rate and the period unit 0 to 5, the total mode 0 or 1 (the
//   lists of the data sampling window);
// - every rectangle with right >= left and bottom >= top, its coordinates
//   within +-1,000,000; all zero is "no rectangle";
// - font heights 0 (the window keeps its font) to 400; scale indices -1 to 41.
// The sampling numbers, the analog output delay and the histogram's reserved
// field may hold any value.
[[nodiscard]] Status CheckLayoutRecord(const LayoutRecord& record);

// The meter's fields between the record and DeviceState. Copied into a
// record, a field the meter answered with a value that CheckLayoutRecord
// would refuse is stored as a fresh program holds it (-1, not known, for the
// wavelength and the mode; the fresh levels for a level; a flag other than 0
// as 1), so every record this program writes loads again.
void CopyFromDeviceState(const DeviceState& state, LayoutRecord& record);
void ApplyToDeviceState(const LayoutRecord& record, DeviceState& state);

// Reads the whole record before anything is decoded, so a short file yields
// no record at all; never creates the file. Fails with NotFound when there is
// no such file, BadData when the file ends before 224 bytes (an empty file
// included: see IsEmptyLayoutFile) or when a field fails CheckLayoutRecord
// ("<path>: the mode is 7; ..."), OsError with errno when it cannot be
// opened or read. The text names the file and the reason.
[[nodiscard]] Result<LayoutRecord> ReadLayoutRecord(const std::string& path);
// The same without CheckLayoutRecord: the record as stored, for showing a
// file whatever it holds. Never for loading.
[[nodiscard]] Result<LayoutRecord> ReadLayoutRecordAsStored(const std::string& path);

// True when path is a regular file of 0 bytes. Start-up skips such a default
// layout without a message, while any other file that ends early is reported;
// ReadLayoutRecord gives both the same BadData and text, so that the command
// line keeps one message for a file that is too short. Creates nothing.
[[nodiscard]] bool IsEmptyLayoutFile(const std::string& path);

enum class WriteMode {
    KeepTail,  // settings files: bytes after the record in a longer file stay
    Truncate,  // the default layout file: created afresh
};

// Writes the record at the start of the file, creating it when missing. Fails
// with OsError (errno in osCode); the text names the file and the reason.
[[nodiscard]] Status WriteLayoutRecord(const std::string& path, const LayoutRecord& record, WriteMode mode);

// Where the default layout lives: $CORVANE_LAYOUT_FILE when set, else
// $XDG_CONFIG_HOME/Tarvento/DefaultNelvo.dat, else
// ~/.config/Tarvento/DefaultNelvo.dat. Creates nothing.
std::string DefaultLayoutPath();
// Writes the default layout file afresh, creating its folder when missing.
// Fails as WriteLayoutRecord does, or with OsError when the folder cannot be
// created.
[[nodiscard]] Status WriteDefaultLayout(const LayoutRecord& record);

// What loading a record sends to bring the meter to it, in order. The caller
// sends them with warnings suppressed, then runs QueryDeviceInfo and rebuilds
// the menu. The trigger level, analog output delay and power unit are not
// sent: they stay in the application only; nor is a wavelength that is not
// known (0 or less).
std::vector<MeterCommand> ReloadCommands(const LayoutRecord& record);

}  // namespace corvane
