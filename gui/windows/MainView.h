#pragma once

#include <memory>
#include <string>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "gui/windows/ReadingFont.h"
#include "presentation/MainViewText.h"

class QContextMenuEvent;
class QMenu;
class QPainter;
class QPaintEvent;
class QResizeEvent;
class QShowEvent;

namespace corvane {

class MeterSession;
struct DeviceState;

// The main view: the latest reading as one large number with its unit,
// centred and scaled to the widget, and the detector's name and serial number
// at the top left. While an alarm of the meter lasts, the reading is drawn in
// the alarm colour with a line under it ("above 12.90 mW since 10:31:02").
// It polls the session's snapshots on a 300 ms timer and owns the main
// display's scale choice (right-click menu), which only changes how the
// number is written.
//
// The first time the view is shown (its initial update) it starts the redraw
// timer and, unless a title was set before, sets the title to "No Comm";
// connect to titleChanged before showing it. A screen reader reads the view
// as a text whose name and value say the reading and the meter; the redraw
// timer announces a new text. UI thread only.
class MainView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRedrawPeriodMs = 300;

    explicit MainView(MeterSession& session, QWidget* parent = nullptr);
    ~MainView() override;

    // Emits titleChanged(label + " - Corvane"): "No Comm" at the initial
    // update, the port name after a connection.
    void SetConnectionTitle(const QString& label);
    QString ConnectionTitle() const { return title_; }

    // The number and the unit that the next paint draws (8-bit texts).
    MainViewText CurrentText() const;

    // What a screen reader reads, the view's accessible name and value:
    // "12.3 mW, CV-30 204711", as the redraw timer last found it; while no
    // reading is live, "No meter; last 12.3 mW, CV-30 204711" (or
    // "Reconnecting...; ..."); "...; ALARM: above 12.90 mW since 10:31:02"
    // while an alarm lasts.
    QString AccessibleText() const { return accessibleText_; }

    // The scale popup for the connected head with its check marks set, or
    // nullptr when none is shown (not connected, or the meter's mode not yet
    // known). Its actions choose the scale through ChooseScale.
    std::unique_ptr<QMenu> BuildScaleMenu();
    // A scale command of the popup: changes the engine's view choices.
    void ChooseScale(int commandId);

    // The alarms in force as the view writes them under the reading ("above
    // 12.90 mW since 10:31:02", several joined by "; "); empty while none.
    QString AlarmLine() const;
    static QColor AlarmColour();

signals:
    void titleChanged(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void InitialUpdate();
    // The redraw timer: repaints only when what the view shows has changed.
    void RedrawIfChanged();
    // What a paint shows, to tell whether the next would differ.
    QStringList ShownTexts(const DeviceState& state, const MainViewText& text, const QString& absence,
                           const QString& alarm) const;
    // Takes the accessible text for what the view shows and announces it
    // when it changed.
    void UpdateAccessibleText(const DeviceState& state, const MainViewText& text, const QString& absence,
                              const QString& alarm);
    void UpdateScaleChecks(QMenu& menu) const;
    void DrawIdentification(QPainter& painter, const DeviceState& state) const;
    // The words ("No meter") where the number is, the last reading dimmed below.
    void DrawAbsence(QPainter& painter, const MainViewText& text, const QString& words) const;
    void DrawAlarmLine(QPainter& painter, const QString& line) const;
    // "No meter" or "Reconnecting..." while no reading is live; empty otherwise.
    QString AbsenceWords() const;

    MeterSession& session_;
    QTimer redrawTimer_{this};  // "redrawTimer"
    bool initialUpdateDone_ = false;
    QString title_;
    ReadingFonts fonts_;   //!< Fitted to every size change.
    QStringList painted_;  //!< What the last paint showed.
    QString accessibleText_;
};

}  // namespace corvane
