#pragma once

#include <QColor>

class QFontMetrics;
class QPainter;
class QRect;

namespace corvane {

struct DistributionPicture;
struct DistributionText;

// The bars' fill, a blue no line or text of the picture uses.
inline const QColor kDistributionBarColour{70, 130, 180};
// The mean's line, solid, and the mean +- one sigma, dashed.
inline const QColor kDistributionMeanColour{200, 0, 0};

// Draws a laid-out distribution in logical pixels on a surface already
// filled white: the plot outlined in black, the bars, the mean and sigma
// lines over them, then the labels and the summary in black in the
// painter's font. Only `area` is meant to be right: texts that lie wholly
// outside it are left out. The painter's pen and brush are changed.
void PaintDistribution(QPainter& painter, const DistributionPicture& picture, const QRect& area);

// A band that holds what a text covers when drawn in a font of these
// metrics, whatever it says: the rows of the summary right of its start, of
// a value label across the whole width, of a count label left of its
// anchor, with a margin for glyphs that reach beyond. Found without
// measuring the text.
QRect DistributionTextBand(const QFontMetrics& metrics, const DistributionText& text);

}  // namespace corvane
