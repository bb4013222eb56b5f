#pragma once

#include <string>

#include <QTimer>

#include "gui/windows/ToolWindow.h"

class QMenuBar;
class QPlainTextEdit;

namespace corvane {

// A tool window that shows a report as read-only text and rebuilds it once a
// second, also while hidden, so it is current the moment it is shown. Its
// "Font" menu makes the text larger ("UP") or smaller ("Down", not below a
// height of 2); the height is kept in the layout record.
class TextWindow : public ToolWindow {
    Q_OBJECT
public:
    static constexpr int kInitialFontHeight = kDefaultReportFontHeight;
    static constexpr int kRefreshMs = 1000;

    explicit TextWindow(const QString& caption);
    ~TextWindow() override;

    // The text's height in pixels, as the user last chose it.
    int FontHeight() const { return fontHeight_; }
    void SetFontHeight(int height);
    void FontUp();
    void FontDown();

    // The report as it stands, with plain line feeds.
    QString Text() const;
    QMenuBar* MenuBar() const { return menuBar_; }

    // Brings the font up to date and rebuilds the report.
    void Refresh();

protected:
    // The report's text, 8-bit with "\r\n" line ends as the reports are made.
    virtual std::string BuildReport() = 0;

    // Sizes the window so that the client area below its menu bar holds the
    // report as it stands, every line of it at the present font, without a
    // scroll bar; never narrower than it is. For the default size: a
    // rectangle loaded later (LoadPlacement) replaces it.
    void FitSizeToText();

private:
    void ApplyFont();
    // The size of the text box that shows the report at its font unscrolled.
    QSize WholeTextSize() const;

    QMenuBar* menuBar_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    int fontHeight_ = kInitialFontHeight;
    int currentFontHeight_ = 0;  // the height the text shows now; 0 before the first refresh
    QTimer refreshTimer_;
};

}  // namespace corvane
