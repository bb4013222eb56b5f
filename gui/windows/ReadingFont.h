#pragma once

#include <string_view>

#include <QFont>
#include <QSize>
#include <QString>

#include "presentation/MainViewGeometry.h"
#include "presentation/MainViewText.h"

class QPainter;

namespace corvane {

// The platform's sans-serif in bold, with cellHeight pixels from the top of
// its ascent to the bottom of its descent and an average character
// averageWidth pixels wide (0: the font's own width): the large number of a
// main view.
QFont ReadingFont(int cellHeight, int averageWidth);

// Draws text with the top-left corner of its cell at origin in the painter's font.
void DrawTextAt(QPainter& painter, ViewPoint origin, const QString& text);

// The large number's and the unit's fonts of a main view, remade when the
// view's size changes (MainViewFontSizesFor).
class ReadingFonts {
public:
    // Fits the fonts to a view of this size; nothing when they fit already.
    void FitTo(const QSize& size);
    const QFont& Value() const { return value_; }
    const QFont& Unit() const { return unit_; }

private:
    QFont value_;
    QFont unit_;
    QSize size_;  // the size the fonts were made for; none at first (invalid)
};

// Draws the number and its unit (8-bit texts) where a main view of `size`
// puts them, in fonts fitted to that size.
void DrawReading(QPainter& painter, const ReadingFonts& fonts, const QSize& size, const MainViewText& text);

// The system's 8-bit texts (the micro prefix is the byte 0xB5) for drawing.
QString ViewText(std::string_view text);

}  // namespace corvane
