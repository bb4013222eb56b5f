/*
 * Builds the 42 measurement scales from a prefix table and a range table. For a value, it finds
 * the first scale from a start index whose full scale exceeds the value's magnitude, then lets
 * that scale format it. MeasurementScales builds one table on first use, and every caller shares
 * it. FormatByMagnitude stands apart and chooses decimals by size alone.
 */
#include "measure/ScaleTable.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "base/ClassicLocaleFormat.h"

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

// The constructor fills scales_ row by row, so index = 6 x row + column holds only while this
// product equals kScaleCount.
static_assert(kPrefixRows.size() * kRangeColumns.size() == ScaleTable::kScaleCount);

// The 3 micro scale shows one decimal more than the other 3-scales.
constexpr int kThreeMicroIndex = 13;
constexpr RangeColumn kThreeMicroColumn{3.0f, "%.3f %s", "%.4f %s"};

}  // namespace

ScaleTable::ScaleTable() {
    scales_.reserve(kScaleCount);
    for (const PrefixRow& row : kPrefixRows) {
        for (const RangeColumn& column : kRangeColumns) {
            // scales_.size() is the index the entry being built will get. 13 = 6 x 2 + 1 is the
            // micro row's 3 column, and only that entry takes the wider formats.
            const bool threeMicro = static_cast<int>(scales_.size()) == kThreeMicroIndex;
            const RangeColumn& used = threeMicro ? kThreeMicroColumn : column;
            scales_.emplace_back(used.range, row.multiplier, used.format, used.preciseFormat, row.prefix);
        }
    }
}

int ScaleTable::FindIndex(int start, float value) const {
    if (start >= size()) {
        return -1;
    }
    const float magnitude = std::fabs(value);
    for (int index = start < 0 ? 0 : start; index < size(); ++index) {
        // Strictly greater, so a value equal to a full scale moves on to the next scale. A NaN
        // magnitude compares false against every scale and falls through to the last index.
        if (scales_[static_cast<std::size_t>(index)].FullScale() > magnitude) {
            return index;
        }
    }
    // A value beyond every scale gets the largest scale, not none, so -1 comes only from a start
    // past the end.
    return size() - 1;
}

const MeasurementScale* ScaleTable::Find(int start, float value) const { return At(FindIndex(start, value)); }

void ScaleTable::FormatValue(std::string& out, int start, float value, bool precise) const {
    if (const MeasurementScale* scale = Find(start, value)) {
        scale->Format(out, value, precise);
    }
}

void ScaleTable::FormatValueSplit(std::string& number, std::string& prefix, int start, float value,
                                  bool precise) const {
    if (const MeasurementScale* scale = Find(start, value)) {
        scale->FormatSplit(number, prefix, value, precise);
    }
}

void ScaleTable::FormatByMagnitude(std::string& out, double value) {
    if (std::isnan(value)) {
        out = "Out";
        return;
    }
    // Example: 57.3 fails the first two tests and takes %.2f, giving 57.30, while 1000 takes %.0f.
    // Every negative value is below 1 and takes four decimals.
    const char* format = value < 1.0      ? "%.4f"
                         : value < 10.0   ? "%.3f"
                         : value < 100.0  ? "%.2f"
                         : value < 1000.0 ? "%.1f"
                                          : "%.0f";
    FormatInClassicLocale(out, format, value);
}

bool ScaleTable::IsValidIndex(int index) const { return index >= 0 && index < size(); }

const MeasurementScale& ScaleTable::operator[](int index) const { return scales_[static_cast<std::size_t>(index)]; }

const MeasurementScale* ScaleTable::At(int index) const { return IsValidIndex(index) ? &(*this)[index] : nullptr; }

int ScaleTable::size() const { return static_cast<int>(scales_.size()); }

const ScaleTable& MeasurementScales() {
    // The function-local static is built on the first call, and the language makes that
    // initialisation thread-safe.
    static const ScaleTable scales;
    return scales;
}

}  // namespace corvane
