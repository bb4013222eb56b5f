/*
 * Paints a distribution chart whose geometry is already computed: frame, bars, mean and sigma
 * lines, then the texts. Texts are converted from Windows-1252. Any text whose
 * DistributionTextBand misses the area being repainted is skipped, so a partial repaint does not
 * measure every label.
 */
#include "gui/charts/DistributionPainter.h"

#include <optional>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>

#include "base/Windows1252Text.h"
#include "presentation/Distribution.h"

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
    // An absent position draws nothing; a present one runs from one row below the plot's top to
    // two rows above its bottom.
    if (x) painter.drawLine(*x, plot.top + 1, *x, plot.bottom - 2);
}

void PaintMeanAndSigma(QPainter& painter, const DistributionPicture& picture) {
    // The dashed sigma lines go first, so the solid mean line lies over them where they meet.
    painter.setPen(QPen(kDistributionMeanColour, 1, Qt::DashLine));
    PaintLine(painter, picture.lowSigmaX, picture.plot);
    PaintLine(painter, picture.highSigmaX, picture.plot);
    painter.setPen(QPen(kDistributionMeanColour, 1));
    PaintLine(painter, picture.meanX, picture.plot);
}

QString TextOf(const DistributionText& text) { return QString::fromStdString(ToUtf8FromWindows1252(text.text)); }

QPoint TextTopLeft(const QFontMetrics& metrics, const DistributionText& text, const QString& shown) {
    const int width = metrics.horizontalAdvance(shown);
    QPoint topLeft(text.x, text.y);
    switch (text.anchor) {
        case DistributionTextAnchor::TopLeft: break;
        case DistributionTextAnchor::TopCentre: topLeft.rx() -= width / 2; break;
        case DistributionTextAnchor::RightMiddle: topLeft -= QPoint(width, metrics.height() / 2); break;
    }
    return topLeft;
}

void PaintText(QPainter& painter, const DistributionText& text, const QRect& area) {
    const QFontMetrics metrics = painter.fontMetrics();
    // Measuring a text costs about what drawing it does: a text is left out
    // by its band, which takes no measuring.
    if (!DistributionTextBand(metrics, text).intersects(area)) return;
    const QString shown = TextOf(text);
    const QPoint topLeft = TextTopLeft(metrics, text, shown);
    // drawText at a point takes the baseline, hence the ascent added to the top.
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), shown);
}

void PaintTexts(QPainter& painter, const DistributionPicture& picture, const QRect& area) {
    painter.setPen(Qt::black);
    for (const auto* texts : {&picture.valueLabels, &picture.countLabels}) {
        for (const DistributionText& text : *texts) PaintText(painter, text, area);
    }
    PaintText(painter, picture.summary, area);
}

}  // namespace

void PaintDistribution(QPainter& painter, const DistributionPicture& picture, const QRect& area) {
    // Without antialiasing, the one-pixel lines and fills land on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintFrame(painter, picture.plot);
    PaintBars(painter, picture);
    PaintMeanAndSigma(painter, picture);
    PaintTexts(painter, picture, area);
}

QRect DistributionTextBand(const QFontMetrics& metrics, const DistributionText& text) {
    // Glyphs may reach a little beyond their advance and line height.
    constexpr int kMargin = 2;
    // kFar stands for no limit on the band's open sides.
    constexpr int kFar = 1 << 20;
    const int height = metrics.height();
    switch (text.anchor) {
        case DistributionTextAnchor::TopLeft:
            // The corner form of QRect is inclusive, hence the -1. With height 14 and y 50 this
            // gives rows 48 to 65, which is 18 rows, the same as the TopCentre band's height + 2 *
            // kMargin.
            return QRect(QPoint(text.x - kMargin, text.y - kMargin), QPoint(kFar, text.y + height + kMargin - 1));
        case DistributionTextAnchor::TopCentre: return QRect(-kFar, text.y - kMargin, 2 * kFar, height + 2 * kMargin);
        case DistributionTextAnchor::RightMiddle:
            return QRect(QPoint(-kFar, text.y - height / 2 - kMargin),
                         QPoint(text.x + kMargin - 1, text.y - height / 2 + height + kMargin - 1));
    }
    // This is reached only for an anchor outside the three cases. The band then covers everything,
    // so the text is never left out.
    return QRect(-kFar, -kFar, 2 * kFar, 2 * kFar);
}

}  // namespace corvane
