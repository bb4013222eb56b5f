#include "gui/charts/DistributionPainter.h"

#include <optional>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>

#include "base/Windows1252Text.h"
#include "ui/Distribution.h"

namespace corvane {

namespace {

QRect ToRect(const PlotRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

void PaintFrame(QPainter& painter, const PlotRect& plot) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's size.
    painter.drawRect(QRect(plot.left, plot.top, plot.Width() - 1, plot.Height() - 1));
}

void PaintBars(QPainter& painter, const DistributionPicture& picture) {
    for (const PlotRect& bar : picture.bars) painter.fillRect(ToRect(bar), kDistributionBarColour);
}

void PaintLine(QPainter& painter, const std::optional<int>& x, const PlotRect& plot) {
    if (x) painter.drawLine(*x, plot.top + 1, *x, plot.bottom - 2);
}

void PaintMeanAndSigma(QPainter& painter, const DistributionPicture& picture) {
    painter.setPen(QPen(kDistributionMeanColour, 1, Qt::DashLine));
    PaintLine(painter, picture.lowSigmaX, picture.plot);
    PaintLine(painter, picture.highSigmaX, picture.plot);
    painter.setPen(QPen(kDistributionMeanColour, 1));
    PaintLine(painter, picture.meanX, picture.plot);
}

void PaintText(QPainter& painter, const DistributionText& text) {
    const QFontMetrics metrics = painter.fontMetrics();
    const QString shown = QString::fromStdString(ToUtf8FromWindows1252(text.text));
    const int width = metrics.horizontalAdvance(shown);
    QPoint topLeft(text.x, text.y);
    switch (text.anchor) {
        case DistributionTextAnchor::TopLeft: break;
        case DistributionTextAnchor::TopCentre: topLeft.rx() -= width / 2; break;
        case DistributionTextAnchor::RightMiddle: topLeft -= QPoint(width, metrics.height() / 2); break;
    }
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), shown);
}

void PaintTexts(QPainter& painter, const DistributionPicture& picture) {
    painter.setPen(Qt::black);
    for (const auto* texts : {&picture.valueLabels, &picture.countLabels}) {
        for (const DistributionText& text : *texts) PaintText(painter, text);
    }
    PaintText(painter, picture.summary);
}

}  // namespace

void PaintDistribution(QPainter& painter, const DistributionPicture& picture) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintFrame(painter, picture.plot);
    PaintBars(painter, picture);
    PaintMeanAndSigma(painter, picture);
    PaintTexts(painter, picture);
}

}  // namespace corvane
