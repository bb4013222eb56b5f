#pragma once

class QPainter;

namespace corvane {

struct TimeGraphGeometry;

// Draws a laid-out time graph in logical pixels on a surface already filled
// white: the frame outlined in black and filled white, the dotted grey grid,
// the blue curve, then the labels in black on white in the painter's font.
// The painter's pen, brush and background are changed.
void PaintTimeGraph(QPainter& painter, const TimeGraphGeometry& geometry);

}  // namespace corvane
