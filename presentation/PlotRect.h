#pragma once

namespace corvane {

// A chart's plot area in logical pixels from the client area's top-left
// corner: its right and bottom edges lie just outside it (the outline's
// outermost pixels are right - 1 and bottom - 1).
struct PlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PlotRect&) const = default;
};

}  // namespace corvane
