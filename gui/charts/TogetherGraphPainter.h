#pragma once

#include <cstddef>

#include <QPen>

class QPainter;

namespace corvane {

struct TogetherGraphGeometry;

// The pen of the curve at a place in the legend: one pixel wide, as the
// per-meter graph's curve (a wider pen takes Qt's general stroker, some
// forty times as slow, and a noisy curve's pixels are most of what the graph
// costs, so each is drawn once), in one of eight colours that people with
// any common colour-vision deficiency still tell apart on white (Okabe and
// Ito's, their yellow, too pale on white, left out for a mid grey); solid
// for the first eight curves, dashed for the next.
QPen TogetherCurvePen(std::size_t colour);

// Draws a laid-out graph of every meter in logical pixels on a surface
// already filled white: each strip's frame outlined in black and filled
// white, its dotted grey grid, each curve's lines in its pen (clipped to the
// inside of its strip's outline), the legend's swatches, then every text in
// black in the painter's font. The painter's pen, brush and clip are changed.
void PaintTogetherGraph(QPainter& painter, const TogetherGraphGeometry& geometry);

}  // namespace corvane
