#pragma once

#include <functional>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "gui/windows/ReadingFont.h"
#include "presentation/MainViewText.h"

class QPaintEvent;
class QResizeEvent;

namespace corvane {

// What a derived reading's view shows: its name ("204712/204711 %") and
// its number and unit (8-bit texts, an em dash while a side has no fresh
// reading).
struct DerivedShown {
    QString name;
    MainViewText text;
    bool operator==(const DerivedShown& other) const {
        return name == other.name && text.value == other.text.value && text.unit == other.text.unit;
    }
};

// A derived reading's main view, beside the meters' own: the name at the
// top left where a meter's view names its head, and the value as large as a
// reading. It asks its source on the main view's 300 ms timer, from its
// making on, and repaints when what it shows changed. A screen reader reads it as a text: "250.00 %,
// 204712/204711 %". UI thread only.
class DerivedView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedrawPeriodMs = 300;

    explicit DerivedView(std::function<DerivedShown()> source, QWidget* parent = nullptr);

    // What the next paint draws.
    DerivedShown Current() const { return source_(); }
    // The screen reader's text, as the timer last found it.
    QString AccessibleText() const { return accessibleText_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RedrawIfChanged();
    void UpdateAccessibleText(const DerivedShown& shown);

    std::function<DerivedShown()> source_;
    QTimer redrawTimer_{this};
    ReadingFonts fonts_;
    DerivedShown painted_;
    QString accessibleText_;
};

}  // namespace corvane
