#include "gui/windows/TextWindow.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "base/Windows1252Text.h"
#include "gui/app/UserMessages.h"

namespace corvane {

TextWindow::TextWindow(const QString& caption) : ToolWindow(caption, true) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    QMenu* font = menuBar_->addMenu(QStringLiteral("Font"));
    connect(font->addAction(QStringLiteral("UP")), &QAction::triggered, this, &TextWindow::FontUp);
    connect(font->addAction(QStringLiteral("Down")), &QAction::triggered, this, &TextWindow::FontDown);
    layout->setMenuBar(menuBar_);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("report"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text_);
    resize(280, 230);

    refreshTimer_.setInterval(kRefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &TextWindow::Refresh);
    refreshTimer_.start();
}

TextWindow::~TextWindow() = default;

void TextWindow::SetFontHeight(int height) {
    fontHeight_ = height;
    ApplyFont();
}

void TextWindow::FontUp() {
    // Not beyond what a settings file may hold, so a saved layout loads again.
    if (fontHeight_ + 2 > kMaxLayoutFontHeight) return;
    fontHeight_ += 2;
    Refresh();
}

void TextWindow::FontDown() {
    if (fontHeight_ > 2) fontHeight_ -= 2;
    Refresh();
}

QString TextWindow::Text() const { return text_->toPlainText(); }

void TextWindow::Refresh() {
    ApplyFont();
    const QString report = FromMessageText(ToUtf8FromWindows1252(BuildReport()));
    // An unchanged report leaves the text alone: no new layout, no repaint.
    if (report == text_->toPlainText()) return;
    // Rebuilt whole; the place the user scrolled to stays.
    const int scrolled = text_->verticalScrollBar()->value();
    text_->setPlainText(report);
    text_->verticalScrollBar()->setValue(scrolled);
}

void TextWindow::ApplyFont() {
    // A height the layout record brings may be anything; the text needs one
    // of at least a pixel.
    if (fontHeight_ == currentFontHeight_ || fontHeight_ < 1) return;
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(fontHeight_);
    text_->setFont(font);
    currentFontHeight_ = fontHeight_;
}

}  // namespace corvane
