#pragma once

class QFontMetrics;
class QPainter;
class QRect;

namespace corvane {

struct GraphLabel;
struct TimeGraphGeometry;

// Draws a laid-out time graph in logical pixels on a surface already filled
// white: the frame outlined in black and filled white, the dotted grey grid,
// the blue curve (clipped to the frame), then the labels in black on white
// in the painter's font. Only `area` is meant to be right: labels that lie
// wholly outside it are left out. The painter's pen, brush and background
// are changed.
void PaintTimeGraph(QPainter& painter, const TimeGraphGeometry& geometry, const QRect& area);

// A rectangle that holds what a label covers when drawn in a font of these
// metrics, found without measuring the text (which costs about what drawing
// it does): its characters' advances, with a margin for kerning and for
// glyphs that reach beyond.
QRect TimeGraphLabelBand(const QFontMetrics& metrics, const GraphLabel& label);

}  // namespace corvane
