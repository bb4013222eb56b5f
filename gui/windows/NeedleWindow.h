#pragma once

#include <memory>
#include <string>

#include <QPixmap>
#include <QString>
#include <QTimer>

#include "gui/windows/ToolWindow.h"
#include "presentation/NeedleChoices.h"
#include "presentation/NeedleGeometry.h"

class QContextMenuEvent;
class QMenu;
class QPaintEvent;

namespace corvane {

class MeterSession;

// "Needle": the latest reading as the needle of an analogue meter, a tuning
// aid. A resizable tool window whose dial scales with its width. Its timer
// reads the reading every 100 ms, also while the window is hidden or the
// meter gone (the last reading stays), and repaints only while the window is
// visible and only what moved by a pixel or more: where the needle was and
// is, or the whole dial when its labels or unit changed. While a meter is
// connected, its right-click menu holds the head's scale popup and the
// standard and symmetrical displays. UI thread only.
class NeedleWindow : public ToolWindow {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;
    static constexpr int kInitialWidth = 280;
    static constexpr int kInitialHeight = 153;

    explicit NeedleWindow(const MeterSession& session);
    ~NeedleWindow() override;

    // Starts the refresh timer; it runs as long as the window lives. Calling
    // it again changes nothing.
    void StartTimer();

    // What the timer does: reads the latest reading and the meter's state and
    // repaints when the window is visible and the picture moved. True when
    // what the dial shows changed (its value too, moved or not).
    bool Refresh();
    // Repaints the whole dial whenever what it shows changed, moved or not:
    // the reference the repaints of what moved are checked against.
    void SetWholeRedraw(bool whole);

    // The fields of the layout record. The scale index is -1 for automatic;
    // an index that names no scale counts as automatic. Symmetric is 1 for
    // the symmetrical display, 0 for the standard one (any other value set
    // counts as 1). Both take effect at once.
    int ScaleIndex() const { return choices_.scaleIndex; }
    void SetScaleIndex(int index);
    int Symmetric() const { return choices_.symmetrical ? 1 : 0; }
    void SetSymmetric(int flag);

    const NeedleChoices& Choices() const { return choices_; }
    // What the dial shows, and its geometry for the window's present size.
    const NeedleFace& Face() const { return face_; }
    const NeedleDial& Dial() const { return dial_; }

    // The right-click menu with its check marks set, or nullptr while no meter
    // is connected. Its actions change the choices of this window alone.
    std::unique_ptr<QMenu> BuildContextMenu();

protected:
    void OnSize(int width, int height) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AddScaleItems(QMenu& menu, ScalePopup popup);
    void AddDisplayItems(QMenu& menu);
    void UpdateChecks(QMenu& menu) const;
    void Choose(const NeedleChoices& choices);
    void KeepDialSized();
    // Repaints what differs from the picture on screen.
    void RepaintChanges(const NeedlePicture& shown);
    // The ticks, labels and unit on white for the present dial and face,
    // drawn again only when they change.
    const QPixmap& ScalePicture();

    // What the scale's picture was drawn for.
    struct ScaleKey {
        int width = 0;
        int height = 0;
        float rangeMin = 0.0f;
        float rangeMax = 0.0f;
        std::string unitText;
        std::string absenceText;
        QString font;
        qreal ratio = 1.0;
        bool operator==(const ScaleKey&) const = default;
    };

    const MeterSession& session_;
    NeedleChoices choices_;
    NeedleFace face_;
    NeedleDial dial_;
    QTimer refreshTimer_;
    bool wholeRedraw_ = false;
    QPixmap scalePicture_;
    ScaleKey scaleKey_;
};

}  // namespace corvane
