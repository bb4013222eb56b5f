#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/MeterCommand.h"

namespace corvane {

// The layout record of the settings files and the default layout file: 224
// bytes, no header, every field four bytes little-endian (int32 or IEEE-754
// single), rectangles as left, top, right, bottom in screen pixels. The byte
// offset of each field is given beside it. Its bytes are in
// files/LayoutRecordCodec.h, its files in files/LayoutRecordFile.h, its
// plausibility check in files/LayoutRecordCheck.h.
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

// The bounds of the fields, which CheckLayoutRecord (files/LayoutRecordCheck.h)
// holds a record to. Scale indices are those of the measurement scale table
// (42 scales) or -1, automatic.
inline constexpr std::int32_t kHighestLayoutScaleIndex = 41;
inline constexpr std::int32_t kMaxLayoutFontHeight = 400;
inline constexpr std::int32_t kLayoutCoordinateLimit = 1'000'000;

// What loading a record sends to bring the meter to it, in order. The caller
// sends them with warnings suppressed, then runs QueryDeviceInfo and rebuilds
// the menu. The trigger level, analog output delay and power unit are not
// sent: they stay in the application only; nor is a wavelength that is not
// known (0 or less). Every text comes from protocol/MeterCommands.
std::vector<MeterCommand> ReloadCommands(const LayoutRecord& record);

}  // namespace corvane
