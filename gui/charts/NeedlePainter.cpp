#include "gui/charts/NeedlePainter.h"

#include <algorithm>
#include <array>

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>

#include "base/Windows1252Text.h"
#include "presentation/NeedleGeometry.h"

namespace corvane {

namespace {

QPoint ToQPoint(NeedlePoint p) { return QPoint(p.x, p.y); }

// Texts are placed by their box's top edge and left unclipped; the box's
// height plays no part.
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip;

void DrawTicks(QPainter& painter, const NeedleDial& dial) {
    QPen pen(Qt::black);
    pen.setCapStyle(Qt::FlatCap);
    for (const NeedleTick& tick : dial.ticks) {
        pen.setWidth(tick.penWidth);
        painter.setPen(pen);
        painter.drawLine(ToQPoint(tick.inner), ToQPoint(tick.outer));
    }
}

void DrawLabels(QPainter& painter, const NeedleDial& dial, const NeedleFace& face) {
    painter.setPen(Qt::black);
    for (const NeedleLabel& label : NeedleLabels(dial, face.rangeMin, face.rangeMax)) {
        const QRect box(label.boxLeft, label.boxTop, kNeedleLabelBoxWidth, 1);
        painter.drawText(box, kTextFlags, QString::fromStdString(label.text));
    }
}

// The unit under the arc; while the reading is not live, the words that say
// so in its place, in bold type twice the size.
void DrawUnit(QPainter& painter, const NeedleDial& dial, const NeedleFace& face) {
    painter.setPen(Qt::black);
    const QRect box(0, dial.unitTop, dial.width, std::max(dial.height - dial.unitTop, 1));
    if (face.absenceText.empty()) {
        painter.drawText(box, kTextFlags, QString::fromStdString(ToUtf8FromWindows1252(face.unitText)));
        return;
    }
    const QFont shown = painter.font();
    QFont large = shown;
    large.setBold(true);
    if (shown.pixelSize() > 0) {
        large.setPixelSize(2 * shown.pixelSize());
    } else {
        large.setPointSizeF(2 * shown.pointSizeF());
    }
    painter.setFont(large);
    painter.drawText(box, kTextFlags, QString::fromUtf8(face.absenceText));
    painter.setFont(shown);
}

void DrawNeedle(QPainter& painter, const NeedleDial& dial, const NeedleFace& face) {
    const std::array<NeedlePoint, 4> corners = NeedlePolygon(dial, face.shownValue, face.rangeMin, face.rangeMax);
    std::array<QPoint, 4> polygon;
    std::transform(corners.begin(), corners.end(), polygon.begin(), ToQPoint);
    // A needle whose reading is not live is a grey outline that leaves the
    // words under the arc readable.
    const bool live = face.absenceText.empty();
    painter.setPen(QPen(live ? Qt::black : Qt::gray, 1));
    painter.setBrush(live ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
    painter.drawPolygon(polygon.data(), static_cast<int>(polygon.size()));
}

}  // namespace

void PaintNeedleDial(QPainter& painter, const NeedleDial& dial, const NeedleFace& face) {
    PaintNeedleScale(painter, dial, face);
    PaintNeedle(painter, dial, face);
}

void PaintNeedleScale(QPainter& painter, const NeedleDial& dial, const NeedleFace& face) {
    painter.setBackgroundMode(Qt::TransparentMode);
    DrawTicks(painter, dial);
    DrawLabels(painter, dial, face);
    DrawUnit(painter, dial, face);
}

void PaintNeedle(QPainter& painter, const NeedleDial& dial, const NeedleFace& face) { DrawNeedle(painter, dial, face); }

}  // namespace corvane
