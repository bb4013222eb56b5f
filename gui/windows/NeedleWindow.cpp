/*
 * Shows the latest reading as an analogue needle and keeps repaints small. The timer calls
 * Refresh, which builds a NeedleFace from the session's snapshot and the window's scale and
 * display choices; when the face differs from the last one it keeps it and asks for a repaint of
 * the needle's old and new areas only, or of the whole window when the scale's texts changed or
 * whole redraw is on. paintEvent copies the scale from a cached pixmap, drawn again only when its
 * key changes, and draws the needle over it. The right-click menu is built anew for each click and
 * changes only choices_.
 */
#include "gui/windows/NeedleWindow.h"

#include <optional>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

#include "gui/charts/NeedlePainter.h"
#include "gui/menus/ScalePopupMenu.h"
#include "measure/AcquisitionEngine.h"
#include "presentation/AccessibleTexts.h"
#include "presentation/ReadingPresence.h"
#include "protocol/DeviceState.h"
#include "session/MeterSession.h"

namespace corvane {

namespace {

// The object names let UpdateChecks find the two display actions among the scale popup's items in
// the same menu.
const QString kStandardDisplayName = QStringLiteral("standardDisplay");
const QString kSymmetricalDisplayName = QStringLiteral("symmetricalDisplay");

}  // namespace

NeedleWindow::NeedleWindow(const MeterSession& session)
    : ToolWindow(QStringLiteral("Needle"), true), session_(session) {
    // Every paint covers the whole client area, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The dial is made for the initial size here because no size event has come yet.
    resize(kInitialWidth, kInitialHeight);
    dial_ = NeedleDialFor(width(), height());
    // The timer is only set up here; it runs once StartTimer is called.
    refreshTimer_.setInterval(kRefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &NeedleWindow::Refresh);
}

NeedleWindow::~NeedleWindow() = default;

void NeedleWindow::StartTimer() {
    if (!refreshTimer_.isActive()) refreshTimer_.start();
}

bool NeedleWindow::Refresh() {
    const AcquisitionEngine& engine = session_.Engine();
    // Whether there is a live reading, or the meter is awaited, picks the absence text the dial
    // can show in place of a value.
    const ReadingPresence presence = ReadingPresenceOf(session_.HasLiveReading(), session_.AwaitingMeter());
    const NeedleReading reading{session_.Snapshot().rawValue, engine.LowestScaleIndex(), engine.UnitText(),
                                std::string(AbsenceText(presence))};
    const NeedleFace face = NeedleFaceFor(reading, choices_);
    // An unchanged face means no repaint and no new accessible description, and the caller is told
    // nothing changed.
    if (face == face_) return false;
    // The picture of the old face must be taken before face_ is overwritten, since RepaintChanges
    // compares it with the new one to find what moved.
    const NeedlePicture shown = NeedlePictureFor(dial_, face_);
    face_ = face;
    Describe(NeedleDescription(face_));
    // A hidden window paints when it is shown again, with the face it has then.
    if (isVisible()) RepaintChanges(shown);
    return true;
}

void NeedleWindow::RepaintChanges(const NeedlePicture& shown) {
    if (wholeRedraw_) {
        update();
        return;
    }
    // Equal pictures: the faces differ but look the same at this dial size, as when the value
    // moves the needle less than a pixel.
    const NeedlePicture next = NeedlePictureFor(dial_, face_);
    if (next == shown) return;  // the needle moved less than a pixel
    // A new range, unit or absence text changes the scale itself, so the whole window is
    // repainted; ScalePicture's key changes with them too.
    if (next.rangeMin != shown.rangeMin || next.rangeMax != shown.rangeMax || next.unitText != shown.unitText ||
        next.absenceText != shown.absenceText) {
        update();
        return;
    }
    QRegion region;
    // The region joins the needle's area before and after, so the old needle is covered by the
    // scale again and the new one drawn.
    for (const NeedlePicture* picture : {&shown, &next}) {
        const PlotRect area = NeedleArea(picture->needle);
        region += QRect(area.left, area.top, area.Width(), area.Height());
    }
    update(region);
}

void NeedleWindow::SetWholeRedraw(bool whole) {
    wholeRedraw_ = whole;
    update();
}

// The scale index from the layout record goes through NeedleScaleIndexOf; the display choice stays
// as it is.
void NeedleWindow::SetScaleIndex(int index) { Choose({NeedleScaleIndexOf(index), choices_.symmetrical}); }

void NeedleWindow::SetSymmetric(int flag) { Choose({choices_.scaleIndex, flag != 0}); }

// Refreshing at once shows a menu or layout choice without waiting up to kRefreshMs for the next
// tick.
void NeedleWindow::Choose(const NeedleChoices& choices) {
    choices_ = choices;
    Refresh();
}

std::unique_ptr<QMenu> NeedleWindow::BuildContextMenu() {
    // While disconnected there is no menu, and contextMenuEvent then shows nothing.
    if (!session_.IsConnected()) return nullptr;
    const DeviceState state = session_.State();
    auto menu = std::make_unique<QMenu>(QStringLiteral("Scale"), this);
    // Only some combinations of mode and scale shift have a scale popup; without one the menu
    // holds just the two display items, with no separator.
    if (const std::optional<ScalePopup> popup = NeedleScalePopupFor(state.mode, state.scaleShifted)) {
        AddScaleItems(*menu, *popup);
        menu->addSeparator();
    }
    AddDisplayItems(*menu);
    UpdateChecks(*menu);
    QMenu* shown = menu.get();
    // The checks are set again each time the menu is about to show, so they follow choices_ as it
    // stands then.
    connect(shown, &QMenu::aboutToShow, this, [this, shown] { UpdateChecks(*shown); });
    return menu;
}

void NeedleWindow::AddScaleItems(QMenu& menu, ScalePopup popup) {
    AddScalePopupItems(menu, ScaleMenuItems(popup), this,
                       [this](int commandId) { Choose(WithNeedleScaleCommand(choices_, commandId)); });
}

void NeedleWindow::AddDisplayItems(QMenu& menu) {
    QAction* standard = menu.addAction(QStringLiteral("Standard Display"));
    standard->setObjectName(kStandardDisplayName);
    QAction* symmetrical = menu.addAction(QStringLiteral("Symmetrical Display"));
    symmetrical->setObjectName(kSymmetricalDisplayName);
    for (QAction* action : {standard, symmetrical}) action->setCheckable(true);
    // Standard passes 0 and symmetrical 1, the same values Symmetric() reports for the layout
    // record.
    connect(standard, &QAction::triggered, this, [this] { SetSymmetric(0); });
    connect(symmetrical, &QAction::triggered, this, [this] { SetSymmetric(1); });
}

void NeedleWindow::UpdateChecks(QMenu& menu) const {
    // Scale items are checked against the chosen scale index; then exactly one of the two display
    // items is checked, by object name.
    SetScalePopupChecks(menu, [this](int commandId) { return NeedleScaleItemChecked(commandId, choices_.scaleIndex); });
    for (QAction* action : menu.actions()) {
        if (action->objectName() == kStandardDisplayName) {
            action->setChecked(!choices_.symmetrical);
        } else if (action->objectName() == kSymmetricalDisplayName) {
            action->setChecked(choices_.symmetrical);
        }
    }
}

// The dial scales with the window, so a new size remakes it and repaints everything.
void NeedleWindow::OnSize(int, int) {
    KeepDialSized();
    update();
}

void NeedleWindow::KeepDialSized() {
    // The dial is remade only when the size differs, so calling this from every paint costs
    // little.
    if (dial_.width != width() || dial_.height != height()) dial_ = NeedleDialFor(width(), height());
}

void NeedleWindow::paintEvent(QPaintEvent* event) {
    // A window that was never shown gets no size event before it is rendered.
    KeepDialSized();
    QPainter painter(this);
    // Whole redraw paints white and the full dial straight to the window, without the cached scale
    // picture.
    if (wholeRedraw_) {
        painter.fillRect(rect(), Qt::white);
        painter.setFont(font());
        PaintNeedleDial(painter, dial_, face_);
        return;
    }
    // Only the event's region is painted (Qt clips to it), often just where
    // the needle was and is: the scale is copied from its picture, the
    // needle drawn over it.
    const qreal ratio = devicePixelRatioF();
    const QRectF area = event->rect();
    painter.drawPixmap(area, ScalePicture(), QRectF(area.topLeft() * ratio, area.size() * ratio));
    // The needle is drawn after the scale so that it lies on top.
    PaintNeedle(painter, dial_, face_);
}

const QPixmap& NeedleWindow::ScalePicture() {
    // The key holds everything the scale's drawing depends on: dial size, range, unit and absence
    // texts, font and pixel ratio.
    const ScaleKey key{dial_.width,    dial_.height,      face_.rangeMin, face_.rangeMax,
                       face_.unitText, face_.absenceText, font().key(),   devicePixelRatioF()};
    if (scalePicture_.isNull() || key != scaleKey_) {
        // The pixmap is sized in device pixels: a 280×153 dial at a ratio of 1.5 gives 420×230,
        // since toSize rounds 229.5 up.
        scalePicture_ = QPixmap((QSizeF(dial_.width, dial_.height) * key.ratio).toSize());
        scalePicture_.setDevicePixelRatio(key.ratio);
        // White is the background, because with opaque painting nothing is erased before the copy.
        scalePicture_.fill(Qt::white);
        QPainter painter(&scalePicture_);
        painter.setFont(font());
        PaintNeedleScale(painter, dial_, face_);
        scaleKey_ = key;
    }
    return scalePicture_;
}

void NeedleWindow::contextMenuEvent(QContextMenuEvent* event) {
    // A menu event positioned outside the window is ignored.
    if (!rect().contains(event->pos())) return;
    // The menu is deleted when exec returns, and there is none while disconnected.
    if (std::unique_ptr<QMenu> menu = BuildContextMenu()) menu->exec(event->globalPos());
}

}  // namespace corvane
