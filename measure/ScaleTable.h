#pragma once

#include <string>
#include <vector>

#include "measure/MeasurementScale.h"

namespace corvane {

// The fixed table of the 42 measurement scales, from 1 p (index 0) to 300 M
// (index 41): index = 6 x prefix row (p, n, micro, m, none, k, M) + range
// column (1, 3, 10, 30, 100, 300). Built once and read-only afterwards.
class ScaleTable {
public:
    static constexpr int kScaleCount = 42;

    ScaleTable();

    // Index of the first scale from start (a negative start counts as 0) whose
    // full scale is strictly greater than |value|; the last index when none is;
    // -1 when start is past the end of the table.
    int FindIndex(int start, float value) const;

    // The scale FindIndex chooses, or nullptr for none.
    const MeasurementScale* Find(int start, float value) const;

    // Find, then Format / FormatSplit; the outputs are left as they were when
    // Find gives no scale.
    void FormatValue(std::string& out, int start, float value, bool precise) const;
    void FormatValueSplit(std::string& number, std::string& prefix, int start, float value, bool precise) const;

    // A plain number with decimals by its size, for percentages: "Out" for NaN,
    // else 4, 3, 2, 1 or 0 decimals below 1, 10, 100, 1000 and above.
    static void FormatByMagnitude(std::string& out, double value);

    bool IsValidIndex(int index) const;

    // Unchecked: index must satisfy IsValidIndex.
    const MeasurementScale& operator[](int index) const;
    // Checked: nullptr for an index that IsValidIndex refuses.
    const MeasurementScale* At(int index) const;

    int size() const;
    std::vector<MeasurementScale>::const_iterator begin() const { return scales_.begin(); }
    std::vector<MeasurementScale>::const_iterator end() const { return scales_.end(); }

private:
    std::vector<MeasurementScale> scales_;
};

// The program's one scale table, built on first use.
const ScaleTable& MeasurementScales();

}  // namespace corvane
