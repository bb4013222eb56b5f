/*
 * Builds the fixed set of scales from seven prefix rows times six range columns, ordered from the
 * smallest full scale to the largest. A value gets a scale by searching upward from a start index
 * for the first full scale above its magnitude, and the formatting methods hand the value to that
 * scale. MonitorScales gives one shared instance. FormatByMagnitude stands apart: it picks the
 * decimals from the value alone and adds no prefix.
 */
#include "measure/CMonitorScales.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "measure/CLocaleFormat.h"

namespace corvane {

namespace {

struct PrefixRow {
    const char* prefix;
    float multiplier;
};

struct RangeColumn {
    float range;
    const char* format;
    const char* preciseFormat;
};

constexpr std::array<PrefixRow, 7> kPrefixRows{{
    {"p", 1e-12f},
    {"n", 1e-9f},
    {"\xB5", 1e-6f},
    {"m", 1e-3f},
    {"", 1.0f},
    {"k", 1e3f},
    {"M", 1e6f},
}};

constexpr std::array<RangeColumn, 6> kRangeColumns{{
    {1.0f, "%.3f %s", "%.4f %s"},
    {3.0f, "%.2f %s", "%.3f %s"},
    {10.0f, "%.2f %s", "%.3f %s"},
    {30.0f, "%.1f %s", "%.2f %s"},
    {100.0f, "%.1f %s", "%.2f %s"},
    {300.0f, "%.0f %s", "%.1f %s"},
}};

// The constructor relies on this product: every row meets every column once, so a scale's index is
// row x 6 + column.
static_assert(kPrefixRows.size() * kRangeColumns.size() == CMonitorScales::kScaleCount);

// The 3 micro scale shows one decimal more than the other 3-scales.
constexpr int kThreeMicroIndex = 13;
// Index 13 is row 2 (multiplier 1e-6) times 6 plus column 1 (range 3). This column keeps that
// range and changes only the two formats.
constexpr RangeColumn kThreeMicroColumn{3.0f, "%.3f %s", "%.4f %s"};

}  // namespace

CMonitorScales::CMonitorScales() {
    scales_.reserve(kScaleCount);
    for (const PrefixRow& row : kPrefixRows) {
        for (const RangeColumn& column : kRangeColumns) {
            // The index of the scale about to be built is the count already built, so exactly one
            // pass of the nested loops matches.
            const bool threeMicro = static_cast<int>(scales_.size()) == kThreeMicroIndex;
            const RangeColumn& used = threeMicro ? kThreeMicroColumn : column;
            scales_.emplace_back(used.range, row.multiplier, used.format, used.preciseFormat,
                                 row.prefix);
        }
    }
}

int CMonitorScales::FindIndex(int start, float value) const {
    if (start >= size()) {
        return -1;
    }
    const float magnitude = std::fabs(value);
    // A negative start searches from 0. Full scales grow with the index, so the first one above
    // the magnitude is the smallest that holds it: 0.005 searched from 0 stops at index 20 (range
    // 10, multiplier 1e-3).
    for (int index = start < 0 ? 0 : start; index < size(); ++index) {
        if (scales_[static_cast<std::size_t>(index)].FullScale() > magnitude) {
            return index;
        }
    }
    // A value beyond every full scale still gets the last scale, and that scale decides on "Out";
    // only a start past the end gives -1.
    return size() - 1;
}

const CMonitorScale* CMonitorScales::Find(int start, float value) const {
    return At(FindIndex(start, value));
}

void CMonitorScales::FormatValue(std::string& out, int start, float value, bool precise) const {
    // When start lies past the last scale there is no scale, and out is left as it was.
    if (const CMonitorScale* scale = Find(start, value)) {
        scale->Format(out, value, precise);
    }
}

void CMonitorScales::FormatValueSplit(std::string& number, std::string& prefix, int start,
                                      float value, bool precise) const {
    if (const CMonitorScale* scale = Find(start, value)) {
        scale->FormatSplit(number, prefix, value, precise);
    }
}

void CMonitorScales::FormatByMagnitude(std::string& out, double value) {
    if (std::isnan(value)) {
        out = "Out";
        return;
    }
    // Decimals fall as the value grows: 5.2 takes "%.3f" and gives "5.200". Every negative value
    // takes "%.4f".
    const char* format = value < 1.0    ? "%.4f"
                         : value < 10.0   ? "%.3f"
                         : value < 100.0  ? "%.2f"
                         : value < 1000.0 ? "%.1f"
                                          : "%.0f";
    FormatInCLocale(out, format, value);
}

bool CMonitorScales::IsValidIndex(int index) const {
    return index >= 0 && index < size();
}

const CMonitorScale& CMonitorScales::operator[](int index) const {
    return scales_[static_cast<std::size_t>(index)];
}

const CMonitorScale* CMonitorScales::At(int index) const {
    return IsValidIndex(index) ? &(*this)[index] : nullptr;
}

int CMonitorScales::size() const {
    return static_cast<int>(scales_.size());
}

const CMonitorScales& MonitorScales() {
    // Built on the first call and shared by every later one.
    static const CMonitorScales scales;
    return scales;
}

}  // namespace corvane
