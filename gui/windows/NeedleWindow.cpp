#include "gui/windows/NeedleWindow.h"

#include <optional>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include "gui/charts/NeedlePainter.h"
#include "gui/menus/ScalePopupMenu.h"
#include "measure/AcquisitionEngine.h"
#include "protocol/DeviceState.h"
#include "session/MeterSession.h"

namespace corvane {

namespace {

const QString kStandardDisplayName = QStringLiteral("standardDisplay");
const QString kSymmetricalDisplayName = QStringLiteral("symmetricalDisplay");

}  // namespace

NeedleWindow::NeedleWindow(const MeterSession& session)
    : ToolWindow(QStringLiteral("Needle"), true), session_(session) {
    // Every paint covers the whole client area, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kInitialWidth, kInitialHeight);
    dial_ = NeedleDialFor(width(), height());
    refreshTimer_.setInterval(kRefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &NeedleWindow::Refresh);
}

NeedleWindow::~NeedleWindow() = default;

void NeedleWindow::StartTimer() {
    if (!refreshTimer_.isActive()) refreshTimer_.start();
}

bool NeedleWindow::Refresh() {
    const AcquisitionEngine& engine = session_.Engine();
    const NeedleReading reading{session_.Snapshot().rawValue, engine.LowestScaleIndex(), engine.UnitText()};
    const NeedleFace face = NeedleFaceFor(reading, choices_);
    if (face == face_) return false;
    face_ = face;
    // A hidden window paints when it is shown again, with the face it has then.
    if (isVisible()) update();
    return true;
}

void NeedleWindow::SetScaleIndex(int index) { Choose({NeedleScaleIndexOf(index), choices_.symmetrical}); }

void NeedleWindow::SetSymmetric(int flag) { Choose({choices_.scaleIndex, flag != 0}); }

void NeedleWindow::Choose(const NeedleChoices& choices) {
    choices_ = choices;
    Refresh();
}

std::unique_ptr<QMenu> NeedleWindow::BuildContextMenu() {
    if (!session_.IsConnected()) return nullptr;
    const DeviceState state = session_.State();
    auto menu = std::make_unique<QMenu>(QStringLiteral("Scale"), this);
    if (const std::optional<ScalePopup> popup = NeedleScalePopupFor(state.mode, state.scaleShifted)) {
        AddScaleItems(*menu, *popup);
        menu->addSeparator();
    }
    AddDisplayItems(*menu);
    UpdateChecks(*menu);
    QMenu* shown = menu.get();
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
    connect(standard, &QAction::triggered, this, [this] { SetSymmetric(0); });
    connect(symmetrical, &QAction::triggered, this, [this] { SetSymmetric(1); });
}

void NeedleWindow::UpdateChecks(QMenu& menu) const {
    SetScalePopupChecks(menu, [this](int commandId) { return NeedleScaleItemChecked(commandId, choices_.scaleIndex); });
    for (QAction* action : menu.actions()) {
        if (action->objectName() == kStandardDisplayName) {
            action->setChecked(!choices_.symmetrical);
        } else if (action->objectName() == kSymmetricalDisplayName) {
            action->setChecked(choices_.symmetrical);
        }
    }
}

void NeedleWindow::OnSize(int, int) {
    KeepDialSized();
    update();
}

void NeedleWindow::KeepDialSized() {
    if (dial_.width != width() || dial_.height != height()) dial_ = NeedleDialFor(width(), height());
}

void NeedleWindow::paintEvent(QPaintEvent*) {
    // A window that was never shown gets no size event before it is rendered.
    KeepDialSized();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(font());
    PaintNeedleDial(painter, dial_, face_);
}

void NeedleWindow::contextMenuEvent(QContextMenuEvent* event) {
    if (!rect().contains(event->pos())) return;
    if (std::unique_ptr<QMenu> menu = BuildContextMenu()) menu->exec(event->globalPos());
}

}  // namespace corvane
