#include "gui/charts/TimeGraphPainter.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>

#include "base/Windows1252Text.h"
#include "gui/charts/PlotFrame.h"
#include "presentation/TimeGraphGeometry.h"

namespace corvane {

namespace {

const QColor kCurveColour(0, 0, 255);

// One column's run a line: far fewer calls than a polyline through every point.
void PaintCurve(QPainter& painter, const TimeGraphGeometry& geometry) {
    if (geometry.curveRuns.empty()) return;
    painter.save();
    painter.setClipRect(ToQRect(geometry.frame), Qt::IntersectClip);
    for (const GraphRun& run : geometry.curveRuns) {
        painter.fillRect(QRect(run.x, run.top, 1, run.bottom - run.top + 1), kCurveColour);
    }
    painter.restore();
}

QString LabelText(const GraphLabel& label) { return QString::fromStdString(ToUtf8FromWindows1252(label.text)); }

void PaintLabels(QPainter& painter, const TimeGraphGeometry& geometry, const QRect& area) {
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QFontMetrics metrics = painter.fontMetrics();
    for (const auto* labels : {&geometry.timeLabels, &geometry.valueLabels}) {
        for (const GraphLabel& label : *labels) {
            // Measuring a text costs about what drawing it does: a label is
            // left out by its band, which takes no measuring.
            if (!TimeGraphLabelBand(metrics, label).intersects(area)) continue;
            const QString text = LabelText(label);
            const GraphPixel topLeft = LabelTopLeft(label, metrics.horizontalAdvance(text), metrics.height());
            painter.drawText(QPoint(topLeft.x, topLeft.y + metrics.ascent()), text);
        }
    }
    painter.setBackgroundMode(Qt::TransparentMode);
}

}  // namespace

void PaintTimeGraph(QPainter& painter, const TimeGraphGeometry& geometry, const QRect& area) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintPlotFrame(painter, geometry.frame);
    PaintDottedGrid(painter, geometry.gridLines);
    PaintCurve(painter, geometry);
    PaintLabels(painter, geometry, area);
}

QRect TimeGraphLabelBand(const QFontMetrics& metrics, const GraphLabel& label) {
    // The characters' own advances, one glyph each from the font's cache,
    // cost far less than measuring the text; a margin takes kerning and
    // glyphs that reach beyond their advance or the line.
    int width = 0;
    for (const QChar c : LabelText(label)) width += metrics.horizontalAdvance(c);
    const int height = metrics.height();
    const int margin = 2 + height / 4;
    const int top = label.placement == LabelPlacement::TopCentre ? label.anchor.y : label.anchor.y - height / 2;
    const int left = label.placement == LabelPlacement::TopCentre ? label.anchor.x - width / 2 : label.anchor.x - width;
    return QRect(left, top, width, height).adjusted(-margin, -margin, margin, margin);
}

}  // namespace corvane
