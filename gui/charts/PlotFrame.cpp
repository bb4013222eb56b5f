/*
 * Paints the chart parts shared by the graph painters: the white, black-outlined frame and the
 * dotted grid.
 */
#include "gui/charts/PlotFrame.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace corvane {

void PaintPlotFrame(QPainter& painter, const PlotRect& frame) {
    // The fill goes first, so the outline drawn after it stays visible.
    painter.fillRect(ToQRect(frame), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's size.
    painter.drawRect(QRect(frame.left, frame.top, frame.Width() - 1, frame.Height() - 1));
}

void PaintDottedGrid(QPainter& painter, const std::vector<GraphSegment>& lines) {
    // Built once, on the first call.
    static const QColor kGridColour(60, 60, 60);
    painter.setPen(QPen(kGridColour, 1, Qt::DotLine));
    for (const GraphSegment& line : lines) painter.drawLine(ToPoint(line.first), ToPoint(line.last));
}

}  // namespace corvane
