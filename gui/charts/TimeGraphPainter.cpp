#include "gui/charts/TimeGraphPainter.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QString>

#include "base/Windows1252Text.h"
#include "ui/TimeGraphGeometry.h"

namespace corvane {

namespace {

const QColor kGridColour(60, 60, 60);
const QColor kCurveColour(0, 0, 255);

QPoint ToPoint(const GraphPixel& pixel) { return QPoint(pixel.x, pixel.y); }

void PaintFrame(QPainter& painter, const PlotRect& frame) {
    painter.fillRect(QRect(frame.left, frame.top, frame.Width(), frame.Height()), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's size.
    painter.drawRect(QRect(frame.left, frame.top, frame.Width() - 1, frame.Height() - 1));
}

void PaintGrid(QPainter& painter, const TimeGraphGeometry& geometry) {
    painter.setPen(QPen(kGridColour, 1, Qt::DotLine));
    for (const GraphSegment& line : geometry.gridLines) painter.drawLine(ToPoint(line.first), ToPoint(line.last));
}

void PaintCurve(QPainter& painter, const TimeGraphGeometry& geometry) {
    if (geometry.curve.empty()) return;
    QPolygon polyline;
    polyline.reserve(static_cast<qsizetype>(geometry.curve.size()));
    for (const GraphPixel& pixel : geometry.curve) polyline.append(ToPoint(pixel));
    painter.setPen(QPen(kCurveColour, 1));
    painter.drawPolyline(polyline);
}

void PaintLabels(QPainter& painter, const TimeGraphGeometry& geometry) {
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    painter.setBackgroundMode(Qt::OpaqueMode);
    const QFontMetrics metrics = painter.fontMetrics();
    for (const auto* labels : {&geometry.timeLabels, &geometry.valueLabels}) {
        for (const GraphLabel& label : *labels) {
            const QString text = QString::fromStdString(ToUtf8FromWindows1252(label.text));
            const GraphPixel topLeft = LabelTopLeft(label, metrics.horizontalAdvance(text), metrics.height());
            painter.drawText(QPoint(topLeft.x, topLeft.y + metrics.ascent()), text);
        }
    }
    painter.setBackgroundMode(Qt::TransparentMode);
}

}  // namespace

void PaintTimeGraph(QPainter& painter, const TimeGraphGeometry& geometry) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintFrame(painter, geometry.frame);
    PaintGrid(painter, geometry);
    PaintCurve(painter, geometry);
    PaintLabels(painter, geometry);
}

}  // namespace corvane
