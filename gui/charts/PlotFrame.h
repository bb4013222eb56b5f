#pragma once

#include <vector>

#include <QPoint>
#include <QRect>

#include "presentation/PlotRect.h"
#include "presentation/TimeGraphGeometry.h"

class QPainter;

namespace corvane {

// What the charts' painters share: pixels and rectangles of a geometry as
// Qt's, the plot's white frame with its black outline, and the dotted grid.

inline QPoint ToPoint(const GraphPixel& pixel) { return QPoint(pixel.x, pixel.y); }
inline QRect ToQRect(const PlotRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The frame filled white and outlined in black, one pixel inside its edges.
void PaintPlotFrame(QPainter& painter, const PlotRect& frame);

// The grid's lines, dotted in dark grey.
void PaintDottedGrid(QPainter& painter, const std::vector<GraphSegment>& lines);

}  // namespace corvane
