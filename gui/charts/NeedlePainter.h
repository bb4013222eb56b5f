#pragma once

class QPainter;

namespace corvane {

struct NeedleDial;
struct NeedleFace;

// Draws the tuning needle's dial in logical pixels on a surface already
// filled white: the ticks and their labels, the unit under the arc, then the
// needle outlined in black and filled white. Texts are in the painter's font,
// black on a transparent background. The painter's pen, brush and
// background mode are changed.
void PaintNeedleDial(QPainter& painter, const NeedleDial& dial, const NeedleFace& face);
// The two parts of the dial in turn: the scale (ticks, labels and unit),
// which changes only with the range, the unit and the size, then the needle.
void PaintNeedleScale(QPainter& painter, const NeedleDial& dial, const NeedleFace& face);
void PaintNeedle(QPainter& painter, const NeedleDial& dial, const NeedleFace& face);

}  // namespace corvane
