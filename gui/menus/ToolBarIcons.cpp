/*
 * Paints the tool bar's pictograms in code, wraps each in an icon engine, and renders the embedded
 * application SVG into fixed bitmaps. Each Draw function paints in a 20 x 20 coordinate space.
 * PictogramIconEngine::paint scales that space onto the requested rectangle, pixmap renders
 * through paint into a transparent image, and the disabled look is derived from that normal image.
 * ToolBarIcon binds an image to its drawing through DrawToolBarImage, whose switch has no default,
 * so a new ToolBarImage value needs a case there or its icon paints nothing.
 */
#include "gui/menus/ToolBarIcons.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace corvane {

namespace {

// Tool-bar images are drawn on a 20 x 20 grid.
constexpr qreal kToolBarGrid = 20.0;

// The application icon, packaging/org.corvane.Corvane.svg, as gui/CMakeLists.txt
// embeds it: the same drawing the desktop shows for the installed program.
const char* const kApplicationIconResource = ":/corvane/application-icon.svg";

const QColor kInk(0x26, 0x32, 0x38);
const QColor kSlate(0x45, 0x5a, 0x64);
const QColor kBlue(0x15, 0x65, 0xc0);
const QColor kLightBlue(0xbb, 0xde, 0xfb);
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kBrass(0xc8, 0x96, 0x00);
const QColor kPaper(0xec, 0xef, 0xf1);

// Every line gets round joins; the cap defaults to round, and FlatCap is passed where a stroke
// must stop exactly at its end point, as with cables and prongs.
QPen Line(const QColor& color, qreal width, Qt::PenCapStyle cap = Qt::RoundCap) {
    return QPen(color, width, Qt::SolidLine, cap, Qt::RoundJoin);
}

void DrawZeroOffset(QPainter& p) {
    p.setPen(Line(kInk, 2.0));
    p.setBrush(Qt::NoBrush);
    // A tall ellipse spanning x 2.5 to 10.5 and y 2 to 14, left of the arrow.
    p.drawEllipse(QRectF(2.5, 2.0, 8.0, 12.0));
    // An arrow down to the base line: the reading is brought to zero.
    p.setPen(Line(kBlue, 1.8));
    p.drawLine(QPointF(15.5, 2.5), QPointF(15.5, 11.0));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The arrow head spans x 12.5 to 18.5 and ends at y 14.5; its top at 10.5 overlaps the shaft's
    // end at 11, so no gap shows between them.
    p.drawPolygon(QPolygonF({QPointF(12.5, 10.5), QPointF(18.5, 10.5), QPointF(15.5, 14.5)}));
    p.setPen(Line(kBlue, 1.8));
    p.drawLine(QPointF(1.5, 17.5), QPointF(18.5, 17.5));
}

void DrawHistogram(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(Line(kInk, 1.5));
    p.drawPolyline(QPolygonF({QPointF(2.5, 2.0), QPointF(2.5, 17.5), QPointF(18.5, 17.5)}));
    p.setPen(Line(kBlue, 1.8));
    p.drawPolyline(QPolygonF(
        {QPointF(4.5, 14.0), QPointF(7.5, 8.5), QPointF(10.5, 11.5), QPointF(14.0, 4.5), QPointF(17.5, 8.0)}));
}

void DrawNeedle(QPainter& p) {
    const QPointF centre(10.0, 13.0);
    const qreal radius = 8.5;
    p.setPen(Line(kInk, 1.5));
    p.setBrush(kPaper);
    // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock: start 0 and
    // span 180 * 16 give the upper half disc around centre.
    p.drawPie(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 0, 180 * 16);
    p.setPen(Line(kInk, 1.1));
    // There are five ticks, at 30, 60, 90, 120 and 150 degrees, each running from 2.6 to 0.8
    // inside the rim. The sine is negated because screen y grows downwards, so 90 degrees points
    // straight up.
    for (int degrees = 30; degrees <= 150; degrees += 30) {
        const qreal a = degrees * std::numbers::pi / 180.0;
        const QPointF direction(std::cos(a), -std::sin(a));
        p.drawLine(centre + direction * (radius - 2.6), centre + direction * (radius - 0.8));
    }
    // The needle stands at 55 degrees with length 7.3. With cos 0.574 and sin 0.819, its tip lands
    // at about (14.19, 7.02).
    const qreal a = 55.0 * std::numbers::pi / 180.0;
    p.setPen(Line(kRed, 1.8));
    p.drawLine(centre, centre + QPointF(std::cos(a), -std::sin(a)) * (radius - 1.2));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(centre, 1.7, 1.7);
    p.drawRoundedRect(QRectF(3.5, 14.5, 13.0, 3.5), 1.0, 1.0);
}

void DrawStatistics(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    // Square caps and miter joins keep this polyline's corners sharp, unlike the round ones Line
    // gives.
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolyline(QPolygonF({QPointF(15.5, 5.0), QPointF(15.5, 2.5), QPointF(4.5, 2.5), QPointF(10.5, 10.0),
                              QPointF(4.5, 17.5), QPointF(15.5, 17.5), QPointF(15.5, 15.0)}));
}

void DrawStatus(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(1.5, 1.5, 17.0, 17.0));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10.0, 6.0), 1.7, 1.7);
    p.drawRoundedRect(QRectF(8.6, 8.8, 2.8, 7.2), 0.8, 0.8);
}

void DrawDataSampling(QPainter& p) {
    // A diskette: the data are written to a file.
    p.setPen(Line(kInk, 1.2));
    p.setBrush(kBlue);
    // There are five points: the top-right corner is cut off between (15, 2) and (18, 5).
    p.drawPolygon(QPolygonF(
        {QPointF(2.0, 2.0), QPointF(15.0, 2.0), QPointF(18.0, 5.0), QPointF(18.0, 18.0), QPointF(2.0, 18.0)}));
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawRect(QRectF(5.5, 2.6, 8.0, 5.2));
    p.setBrush(kInk);
    p.drawRect(QRectF(10.5, 3.4, 1.8, 3.6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.0, 11.0, 7.4));
    p.setPen(Line(kSlate, 0.9));
    p.drawLine(QPointF(6.0, 12.5), QPointF(14.0, 12.5));
    p.drawLine(QPointF(6.0, 15.0), QPointF(14.0, 15.0));
}

// A plug whose body starts at x, centred on y, with its prongs to the right
// and its cable to the left edge.
void DrawPlug(QPainter& p, qreal x, qreal y, const QColor& body) {
    // The cable runs from the left edge to the body's start. The body is drawn last, so its
    // 6.5-wide rect covers the cable's end and the first 0.5 of each prong, which start at x + 6.
    p.setPen(Line(kInk, 2.2, Qt::FlatCap));
    p.drawLine(QPointF(0.0, y), QPointF(x, y));
    p.setPen(Line(kBrass, 2.0, Qt::FlatCap));
    p.drawLine(QPointF(x + 6.0, y - 2.5), QPointF(x + 9.5, y - 2.5));
    p.drawLine(QPointF(x + 6.0, y + 2.5), QPointF(x + 9.5, y + 2.5));
    p.setPen(Line(kInk, 1.0));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(x, y - 5.0, 6.5, 10.0), 1.6, 1.6);
}

// A socket whose body starts at x, centred on y, with its cable to the right edge.
void DrawSocket(QPainter& p, qreal x, qreal y) {
    p.setPen(Line(kInk, 2.2, Qt::FlatCap));
    // The cable starts at x + 6, under the 6.5-wide body drawn after it, and runs to the grid's
    // right edge at 20.
    p.drawLine(QPointF(x + 6.0, y), QPointF(20.0, y));
    p.setPen(Line(kInk, 1.0));
    p.setBrush(kSlate);
    p.drawRoundedRect(QRectF(x, y - 5.0, 6.5, 10.0), 1.6, 1.6);
}

void DrawAutoConnect(QPainter& p) {
    DrawPlug(p, 1.5, 14.0, kBlue);
    // A magnifier: the ports are searched for the meter.
    p.setPen(Line(kInk, 1.7));
    p.setBrush(kLightBlue);
    p.drawEllipse(QPointF(13.0, 6.0), 4.5, 4.5);
    p.setPen(Line(kInk, 2.8));
    p.drawLine(QPointF(16.3, 9.3), QPointF(18.8, 11.8));
}

void DrawConnect(QPainter& p) {
    // The plug body spans 2 to 8.5 and its prongs reach 11.5. The socket starts at 10.5 and is
    // drawn afterwards, so the prong tips disappear into it.
    DrawPlug(p, 2.0, 10.0, kGreen);
    DrawSocket(p, 10.5, 10.0);
}

void DrawDisconnect(QPainter& p) {
    // Here the prongs end at 10 and the socket starts at 13; the two red strokes sit in that
    // 3-unit gap, above and below the line.
    DrawPlug(p, 0.5, 10.0, kRed);
    DrawSocket(p, 13.0, 10.0);
    p.setPen(Line(kRed, 1.4));
    p.drawLine(QPointF(10.8, 1.5), QPointF(12.0, 4.0));
    p.drawLine(QPointF(10.8, 18.5), QPointF(12.0, 16.0));
}

void DrawToolBarImage(QPainter& p, ToolBarImage image) {
    switch (image) {
        case ToolBarImage::ZeroOffset: DrawZeroOffset(p); break;
        case ToolBarImage::Histogram: DrawHistogram(p); break;
        case ToolBarImage::Needle: DrawNeedle(p); break;
        case ToolBarImage::Statistics: DrawStatistics(p); break;
        case ToolBarImage::StatusReport: DrawStatus(p); break;
        case ToolBarImage::DataSampling: DrawDataSampling(p); break;
        case ToolBarImage::AutoConnect: DrawAutoConnect(p); break;
        case ToolBarImage::Connect: DrawConnect(p); break;
        case ToolBarImage::Disconnect: DrawDisconnect(p); break;
    }
}

// An icon painted from its drawing at whatever size and device pixel ratio
// it is asked for, so it stays sharp where a bitmap would be scaled.
class PictogramIconEngine : public QIconEngine {
public:
    PictogramIconEngine(std::function<void(QPainter&)> draw, qreal grid) : draw_(std::move(draw)), grid_(grid) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // A disabled icon is rendered as a pixmap at device resolution, at rect size times the
        // pixel ratio (a 20 x 20 rect at 2.0 gives 40 x 40), and greyed there. The ratio set on it
        // makes drawPixmap place it back into the logical rect.
        if (mode == QIcon::Disabled) {
            // A painter may have no device; then a ratio of 1.0 is assumed.
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            QPixmap image = pixmap(rect.size() * ratio, mode, state);
            image.setDevicePixelRatio(ratio);
            painter->drawPixmap(rect, image);
            return;
        }
        // save and restore leave the caller's transform and render hints as they were.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // This maps the 20-unit grid onto rect: a 32 x 32 rect scales both axes by 1.6, and a
        // non-square rect stretches the drawing.
        painter->scale(rect.width() / grid_, rect.height() / grid_);
        draw_(*painter);
        painter->restore();
    }

    // size is in device pixels: QIcon asks for the size times the device
    // pixel ratio and sets the ratio on what it gets.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // This always paints Normal, because paint with Disabled calls pixmap again and would
            // recurse. The inner scope ends the QPainter before the image is returned or greyed.
            paint(&painter, image.rect(), QIcon::Normal, state);
        }
        return mode == QIcon::Disabled ? DisabledLook(image) : image;
    }

    // The copy gets the same drawing function and grid, so it paints independently of this engine.
    QIconEngine* clone() const override { return new PictogramIconEngine(draw_, grid_); }
    QString key() const override { return QStringLiteral("corvane-pictogram"); }

private:
    static QPixmap DisabledLook(const QPixmap& image) {
        // generatedIconPixmap needs a QApplication's style. Without one, the image is drawn at 40
        // percent opacity onto a transparent pixmap instead.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(QIcon::Disabled, image, &option);
        }
        QPixmap faded(image.size());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.4);
        painter.drawPixmap(0, 0, image);
        return faded;
    }

    std::function<void(QPainter&)> draw_;
    qreal grid_;
};

}  // namespace

QIcon ToolBarIcon(ToolBarImage image) {
    // The lambda captures image by value, and the QIcon takes ownership of the engine.
    return QIcon(new PictogramIconEngine([image](QPainter& p) { DrawToolBarImage(p, image); }, kToolBarGrid));
}

QIcon ApplicationIcon() {
    // Window managers take the application icon as fixed images.
    QSvgRenderer drawing(QString::fromLatin1(kApplicationIconResource));
    // If the resource is missing or cannot be parsed, a warning is logged and a null icon is
    // returned.
    if (!drawing.isValid()) {
        qWarning("The application icon %s cannot be drawn.", kApplicationIconResource);
        return {};
    }
    QIcon icon;
    // render with no target rect fills each whole pixmap, so the drawing is scaled to each square
    // size. end() finishes painting before the pixmap is copied into the icon.
    for (int side : {16, 32, 64, 128}) {
        QPixmap image(side, side);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawing.render(&painter);
        painter.end();
        icon.addPixmap(image);
    }
    return icon;
}

}  // namespace corvane
