/*
 * Builds one image of the main window and its tool windows from their widgets' own renderings,
 * laid out on a light grey background.
 */
#include "gui/app/WindowPicture.h"

#include <algorithm>

#include <QPainter>
#include <QWidget>

namespace corvane {
namespace {

constexpr int kGap = 10;
constexpr int kTitleHeight = 22;

// A window's picture under its title strip.
QImage Framed(QWidget& window) {
    const QImage body = window.grab().toImage();
    const qreal ratio = body.devicePixelRatio();
    // Sizes are logical, and the buffer is allocated in device pixels: a 400x300 window at ratio 2
    // gives 800x644 pixels, or 400x322 logical.
    const QSize size = body.deviceIndependentSize().toSize() + QSize(0, kTitleHeight);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x3c, 0x4a, 0x5e));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    // The title sits 8 pixels in from each side and is centred vertically in the strip.
    painter.drawText(QRect(8, 0, size.width() - 16, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    painter.drawImage(QPoint(0, kTitleHeight), body);
    return image;
}

}  // namespace

QImage PictureOfWindows(QWidget& frame, const std::vector<QWidget*>& toolWindows) {
    const QImage main = Framed(frame);
    std::vector<QImage> tools;
    for (QWidget* window : toolWindows) tools.push_back(Framed(*window));
    // The whole picture takes the main window's ratio.
    const qreal ratio = main.devicePixelRatio();
    auto logical = [](const QImage& image) { return image.deviceIndependentSize().toSize(); };

    int columnWidth = 0;
    int columnHeight = 0;
    for (const QImage& tool : tools) {
        columnWidth = std::max(columnWidth, logical(tool).width());
        columnHeight += logical(tool).height() + kGap;
    }
    // The row is a gap, the main window and a gap, then the column and its gap when there are
    // tools. For a 400x322 main window with tools of 200x100 and 150x80, the column is 200 wide
    // and 200 high, and the picture is 630x342.
    const int width = kGap + logical(main).width() + kGap + (tools.empty() ? 0 : columnWidth + kGap);
    const int height = kGap + std::max(logical(main).height() + kGap, columnHeight);
    QImage picture(QSize(width, height) * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(QColor(0xdd, 0xe1, 0xe6));
    QPainter painter(&picture);
    painter.drawImage(QPoint(kGap, kGap), main);
    int top = kGap;
    for (const QImage& tool : tools) {
        painter.drawImage(QPoint(kGap + logical(main).width() + kGap, top), tool);
        top += logical(tool).height() + kGap;
    }
    return picture;
}

}  // namespace corvane
