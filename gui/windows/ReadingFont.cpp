/*
 * Makes and applies a main view's fonts. ReadingFont measures a bold sans-serif at a trial pixel
 * size and corrects it to the wanted cell height and average width; ReadingFonts keeps the
 * number's and unit's fonts for one view size; DrawReading places both texts using the number's
 * measured width and height.
 */
#include "gui/windows/ReadingFont.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>

#include "base/Windows1252Text.h"

namespace corvane {

QFont ReadingFont(int cellHeight, int averageWidth) {
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
    // A cell height of zero or less is tried as 1 pixel, since a pixel size must be positive.
    const int tried = std::max(cellHeight, 1);
    font.setPixelSize(tried);
    font.setPixelSize(PixelSizeForCellHeight(cellHeight, tried, QFontMetrics(font).height()));
    // The stretch is worked out after the final pixel size is set, because the average character
    // width depends on it.
    font.setStretch(StretchForAverageWidth(averageWidth, QFontMetrics(font).averageCharWidth()));
    return font;
}

void DrawTextAt(QPainter& painter, ViewPoint origin, const QString& text) {
    // drawText takes the baseline, so adding the ascent puts the top of the text's cell at origin.
    painter.drawText(QPoint(origin.x, origin.y + painter.fontMetrics().ascent()), text);
}

void ReadingFonts::FitTo(const QSize& size) {
    // The first call always makes the fonts, because size_ starts invalid and equals no real size.
    if (size == size_) return;
    const MainViewFontSizes sizes = MainViewFontSizesFor(size.width(), size.height());
    unit_ = ReadingFont(sizes.unitHeight, sizes.unitWidth);
    value_ = ReadingFont(sizes.numberHeight, sizes.numberWidth);
    size_ = size;
}

void DrawReading(QPainter& painter, const ReadingFonts& fonts, const QSize& size, const MainViewText& text) {
    const QString value = ViewText(text.value);
    painter.setFont(fonts.Value());
    const QFontMetrics metrics = painter.fontMetrics();
    const MainViewOrigins origins =
        MainViewTextOrigins(size.width(), size.height(), metrics.horizontalAdvance(value), metrics.height());
    DrawTextAt(painter, origins.number, value);
    painter.setFont(fonts.Unit());
    DrawTextAt(painter, origins.unit, ViewText(text.unit));
}

QString ViewText(std::string_view text) { return QString::fromStdString(ToUtf8FromWindows1252(text)); }

}  // namespace corvane
