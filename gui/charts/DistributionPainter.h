#pragma once

#include <QColor>

class QPainter;

namespace corvane {

struct DistributionPicture;

// The bars' fill, a blue no line or text of the picture uses.
inline const QColor kDistributionBarColour{70, 130, 180};
// The mean's line, solid, and the mean +- one sigma, dashed.
inline const QColor kDistributionMeanColour{200, 0, 0};

// Draws a laid-out distribution in logical pixels on a surface already
// filled white: the plot outlined in black, the bars, the mean and sigma
// lines over them, then the labels and the summary in black in the
// painter's font. The painter's pen and brush are changed.
void PaintDistribution(QPainter& painter, const DistributionPicture& picture);

}  // namespace corvane
