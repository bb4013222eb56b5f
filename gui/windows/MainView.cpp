/*
 * Shows the session's latest reading, the detector's name and serial number, the words for a
 * missing reading, and any alarm lines, and keeps an accessible text in step. A redraw timer
 * starts on the first show and calls RedrawIfChanged. That builds the same inputs paintEvent uses
 * and compares their ShownTexts with painted_, the list the last paint recorded, so it repaints
 * only when the visible text would differ. It also refreshes the accessible text and announces it
 * only when it changes. A paint draws the identification, then either the reading or the absence
 * words with the last reading dimmed, then the alarm line. Right-click offers a scale menu that
 * changes the session's view choices.
 */
#include "gui/windows/MainView.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string_view>

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>

#include "base/Windows1252Text.h"
#include "gui/menus/ScalePopupMenu.h"
#include "gui/windows/AccessibleWindows.h"
#include "gui/windows/ReadingFont.h"
#include "measure/AlarmText.h"
#include "presentation/AccessibleTexts.h"
#include "presentation/MainViewGeometry.h"
#include "presentation/ReadingPresence.h"
#include "presentation/ScaleMenus.h"
#include "protocol/DeviceState.h"
#include "session/MeterSession.h"

namespace corvane {

namespace {

// Appended to every connection title, e.g. "No Comm - Corvane".
const QString kApplicationName = QStringLiteral("Corvane");

}  // namespace

MainView::MainView(MeterSession& session, QWidget* parent) : QWidget(parent), session_(session) {
    InstallAccessibleWindows();
    // Every paint covers the whole widget, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    redrawTimer_.setObjectName(QStringLiteral("redrawTimer"));
    // The timer is only configured here; InitialUpdate starts it.
    redrawTimer_.setInterval(kRedrawPeriodMs);
    connect(&redrawTimer_, &QTimer::timeout, this, &MainView::RedrawIfChanged);
    const DeviceState state = session_.State();
    // Sets the accessible text once, so it is not empty before the timer first runs.
    UpdateAccessibleText(state, FormatMainView(MainViewInputOf(session_.Snapshot(), state)), AbsenceWords(),
                         AlarmLine());
}

MainView::~MainView() = default;

void MainView::SetConnectionTitle(const QString& label) {
    title_ = label + QStringLiteral(" - ") + kApplicationName;
    emit titleChanged(title_);
}

MainViewText MainView::CurrentText() const {
    return FormatMainView(MainViewInputOf(session_.Snapshot(), session_.State()));
}

std::unique_ptr<QMenu> MainView::BuildScaleMenu() {
    if (!session_.IsConnected()) return nullptr;
    const DeviceState state = session_.State();
    // A mode with no scale popup gives no menu.
    const std::optional<ScalePopup> popup = ScalePopupFor(state.mode, state.scaleShifted);
    if (!popup) return nullptr;

    auto menu = std::make_unique<QMenu>(QStringLiteral("Scale"), this);
    AddScalePopupItems(*menu, ScaleMenuItems(*popup), this, [this](int commandId) { ChooseScale(commandId); });
    UpdateScaleChecks(*menu);
    // A raw pointer is captured because the unique_ptr is moved to the caller; the menu and its
    // connection die when the caller's pointer is released.
    QMenu* shown = menu.get();
    connect(shown, &QMenu::aboutToShow, this, [this, shown] { UpdateScaleChecks(*shown); });
    return menu;
}

// Applies the command to the current view choices and hands the result to the session; the new
// text shows at the next timer check.
void MainView::ChooseScale(int commandId) { session_.SetView(WithScaleCommand(session_.Snapshot().view, commandId)); }

void MainView::UpdateScaleChecks(QMenu& menu) const {
    const ViewChoices view = session_.Snapshot().view;
    SetScalePopupChecks(menu, [&view](int commandId) { return ScaleItemChecked(commandId, view); });
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // InitialUpdate runs only on the first show; later shows change nothing.
    if (!initialUpdateDone_) InitialUpdate();
}

void MainView::InitialUpdate() {
    initialUpdateDone_ = true;
    redrawTimer_.start();
    // A connection made before the window first showed keeps its title.
    if (title_.isEmpty()) SetConnectionTitle(QStringLiteral("No Comm"));
}

QString MainView::AbsenceWords() const {
    const ReadingPresence presence = ReadingPresenceOf(session_.HasLiveReading(), session_.AwaitingMeter());
    // AbsenceText yields UTF-8, empty while a reading is live.
    return QString::fromUtf8(AbsenceText(presence));
}

QString MainView::AlarmLine() const {
    // Both now and each alarm's start are converted to time_t, so AlarmSinceText compares them in
    // the same units.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    QStringList lines;
    for (const AlarmNews& alarm : session_.ActiveAlarms()) {
        const std::time_t since = std::chrono::system_clock::to_time_t(alarm.at);
        lines << ViewText(AlarmSinceText(alarm.event, alarm.unit, since, now));
    }
    // Several alarms are joined by "; "; no alarms gives an empty string.
    return lines.join(QStringLiteral("; "));
}

QColor MainView::AlarmColour() { return QColor(0xC0, 0x00, 0x00); }

QStringList MainView::ShownTexts(const DeviceState& state, const MainViewText& text, const QString& absence,
                                 const QString& alarm) const {
    // Only these six strings decide whether RedrawIfChanged repaints, so anything drawn that is
    // not listed here would not trigger a repaint.
    return {QString::fromStdString(state.detectorName),
            QString::fromStdString(state.serialNumber),
            QString::fromStdString(text.value),
            QString::fromStdString(text.unit),
            absence,
            alarm};
}

void MainView::RedrawIfChanged() {
    const DeviceState state = session_.State();
    const MainViewText text = FormatMainView(MainViewInputOf(session_.Snapshot(), state));
    const QString absence = AbsenceWords();
    const QString alarm = AlarmLine();
    // painted_ changes only when a paint runs, so each tick may request another update until then;
    // Qt merges pending updates.
    if (ShownTexts(state, text, absence, alarm) != painted_) update();
    UpdateAccessibleText(state, text, absence, alarm);
}

void MainView::UpdateAccessibleText(const DeviceState& state, const MainViewText& text, const QString& absence,
                                    const QString& alarm) {
    QString now = ViewText(MainViewAccessibleText(text, state.detectorName, state.serialNumber));
    // For example "No meter; last 12.3 mW, CV-30 204711".
    if (!absence.isEmpty()) now = absence + QStringLiteral("; last ") + now;
    if (!alarm.isEmpty()) now += QStringLiteral("; ALARM: ") + alarm;
    // An unchanged text is not announced again, so screen readers do not repeat it every 300 ms.
    if (now == accessibleText_) return;
    accessibleText_ = now;
    AnnounceNameAndValue(*this, accessibleText_);
}

void MainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fonts_.FitTo(size());
}

void MainView::contextMenuEvent(QContextMenuEvent* event) {
    if (std::unique_ptr<QMenu> menu = BuildScaleMenu()) menu->exec(event->globalPos());
}

void MainView::paintEvent(QPaintEvent*) {
    // A widget that was never shown gets no resize event before it is rendered.
    fonts_.FitTo(size());
    const DeviceState state = session_.State();
    const MainViewText text = FormatMainView(MainViewInputOf(session_.Snapshot(), state));
    const QString absence = AbsenceWords();
    const QString alarm = AlarmLine();
    // Records what this paint shows, before drawing, for RedrawIfChanged to compare against.
    painted_ = ShownTexts(state, text, absence, alarm);

    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    // Opaque mode paints each text's background white, covering whatever lay under it.
    painter.setBackgroundMode(Qt::OpaqueMode);
    DrawIdentification(painter, state);
    if (absence.isEmpty()) {
        // The reading takes the alarm colour only while an alarm lasts; the pen goes back to black
        // afterwards.
        if (!alarm.isEmpty()) painter.setPen(AlarmColour());
        DrawReading(painter, fonts_, size(), text);
        painter.setPen(Qt::black);
    } else {
        // While no reading is live, the absence words replace the number entirely.
        DrawAbsence(painter, text, absence);
    }
    if (!alarm.isEmpty()) DrawAlarmLine(painter, alarm);
}

void MainView::DrawAlarmLine(QPainter& painter, const QString& line) const {
    QFont lineFont = font();
    lineFont.setBold(true);
    // The pixel size comes from the widget's height and the normal font's line height.
    lineFont.setPixelSize(AlarmLineHeightFor(height(), QFontMetrics(font()).height()));
    const QFontMetrics metrics(lineFont);
    // A line wider than the view is cut at its end rather than at both.
    const QString shown = metrics.elidedText(line, Qt::ElideRight, width() - 8);
    painter.setFont(lineFont);
    painter.setPen(AlarmColour());
    // The origin is computed from the width of the elided text, the text actually drawn.
    DrawTextAt(painter, AlarmLineOrigin(width(), height(), metrics.horizontalAdvance(shown), metrics.height()), shown);
    painter.setPen(Qt::black);
}

void MainView::DrawIdentification(QPainter& painter, const DeviceState& state) const {
    painter.setFont(font());
    // Both lines sit at fixed origins in the widget's normal font.
    DrawTextAt(painter, kDetectorNameOrigin, ViewText(state.detectorName));
    DrawTextAt(painter, kSerialNumberOrigin, ViewText(state.serialNumber));
}

void MainView::DrawAbsence(QPainter& painter, const MainViewText& text, const QString& words) const {
    // The cell for the words is sized from their character count.
    const AbsenceWordsCell cell = AbsenceWordsCellFor(width(), height(), static_cast<int>(words.size()));
    const QFont wordsFont = ReadingFont(cell.height, cell.averageWidth);
    const QFontMetrics wordsMetrics(wordsFont);
    // The last reading on one line, number and unit, in the unit's font.
    const QString last = (ViewText(text.value) + ViewText(text.unit)).simplified();
    const QFontMetrics lastMetrics(fonts_.Unit());
    const MainViewAbsenceOrigins origins =
        MainViewAbsenceTextOrigins(width(), height(), wordsMetrics.horizontalAdvance(words), wordsMetrics.height(),
                                   lastMetrics.horizontalAdvance(last));
    painter.setFont(wordsFont);
    DrawTextAt(painter, origins.words, words);
    painter.setFont(fonts_.Unit());
    // Gray dims the last reading below the words; the pen is restored to black after it.
    painter.setPen(Qt::gray);
    DrawTextAt(painter, origins.lastReading, last);
    painter.setPen(Qt::black);
}

}  // namespace corvane
