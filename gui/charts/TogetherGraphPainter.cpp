/*
 * Paints a graph of several curves over one or more strips, from geometry already laid out. It
 * draws each strip's frame, the shared grid, the curves clipped to their strips, the legend
 * swatches, then all texts. TogetherCurvePen gives a curve and its swatch the same pen for the
 * same colour index.
 */
#include "gui/charts/TogetherGraphPainter.h"

#include <array>
#include <vector>

#include <QColor>
#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

#include "base/Windows1252Text.h"
#include "gui/charts/PlotFrame.h"
#include "presentation/TogetherGraphGeometry.h"

namespace corvane {

namespace {

// Okabe and Ito's colours: blue, vermillion, bluish green, black, reddish
// purple, orange, sky blue; in place of their yellow a mid grey.
const std::array<QColor, 8> kCurveColours = {
    QColor(0, 114, 178),   QColor(213, 94, 0),  QColor(0, 158, 115),  QColor(0, 0, 0),
    QColor(204, 121, 167), QColor(230, 159, 0), QColor(86, 180, 233), QColor(128, 128, 128),
};

// A legend's swatch two pixels wide, as two one-pixel lines, the second a
// pixel lower, so that its colour is plain to see.
void DrawSwatch(QPainter& painter, const GraphSegment& swatch) {
    const QLine line(ToPoint(swatch.first), ToPoint(swatch.last));
    painter.drawLine(line);
    painter.drawLine(line.translated(0, 1));
}

void PaintCurve(QPainter& painter, const CurveLines& curve, const PlotRect& frame) {
    painter.save();
    // Shrinking the clip by one pixel on each side keeps the curve off the frame's outline.
    painter.setClipRect(ToQRect(frame).adjusted(1, 1, -1, -1), Qt::IntersectClip);
    painter.setPen(TogetherCurvePen(curve.colour));
    for (const std::vector<GraphPixel>& line : curve.lines) {
        // A run of a single pixel has no segment for a polyline, so it is drawn as a point.
        if (line.size() == 1) {
            painter.drawPoint(ToPoint(line.front()));
            continue;
        }
        QPolygon polygon;
        polygon.reserve(static_cast<int>(line.size()));
        for (const GraphPixel& pixel : line) polygon << ToPoint(pixel);
        painter.drawPolyline(polygon);
    }
    painter.restore();
}

void PaintText(QPainter& painter, const QFontMetrics& metrics, const PlacedText& text) {
    // An empty text is skipped. The top-left is moved down by the ascent to give the baseline that
    // drawText takes.
    if (text.text.empty()) return;
    painter.drawText(QPoint(text.topLeft.x, text.topLeft.y + metrics.ascent()),
                     QString::fromStdString(ToUtf8FromWindows1252(text.text)));
}

void PaintTexts(QPainter& painter, const TogetherGraphGeometry& geometry) {
    painter.setPen(Qt::black);
    const QFontMetrics metrics = painter.fontMetrics();
    for (const UnitStrip& strip : geometry.strips) {
        PaintText(painter, metrics, strip.unitName);
        for (const PlacedText& label : strip.valueLabels) PaintText(painter, metrics, label);
    }
    for (const PlacedText& label : geometry.timeLabels) PaintText(painter, metrics, label);
    for (const LegendEntry& entry : geometry.legend) PaintText(painter, metrics, entry.name);
}

}  // namespace

QPen TogetherCurvePen(std::size_t colour) {
    // Indices wrap round the eight colours, and from the ninth on the line is dashed: 3 is solid
    // black, 9 is dashed vermillion.
    QPen pen(kCurveColours[colour % kCurveColours.size()], 1);
    if (colour >= kCurveColours.size()) pen.setStyle(Qt::DashLine);
    return pen;
}

void PaintTogetherGraph(QPainter& painter, const TogetherGraphGeometry& geometry) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Frames are filled white, so all of them go before the grid and the curves, which they would
    // otherwise cover.
    for (const UnitStrip& strip : geometry.strips) PaintPlotFrame(painter, strip.frame);
    PaintDottedGrid(painter, geometry.gridLines);
    for (const CurveLines& curve : geometry.curves) {
        // curve.strip must be a valid index into strips.
        PaintCurve(painter, curve, geometry.strips[curve.strip].frame);
    }
    for (const LegendEntry& entry : geometry.legend) {
        painter.setPen(TogetherCurvePen(entry.colour));
        DrawSwatch(painter, entry.swatch);
    }
    // Texts go last, over everything else.
    PaintTexts(painter, geometry);
}

}  // namespace corvane
