#include "gui/windows/TextWindow.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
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

void TextWindow::FitSizeToText() {
    ApplyFont();
    const QSize text = WholeTextSize();
    const int width = std::max(this->width(), text.width());
    // As the layout places it; a menu bar the desktop shows itself (a global
    // menu) is hidden and takes no room.
    int menuHeight = menuBar_->isHidden() ? 0 : menuBar_->heightForWidth(width);
    if (menuHeight < 0) menuHeight = menuBar_->sizeHint().height();
    resize(width, menuHeight + text.height());
}

QSize TextWindow::WholeTextSize() const {
    // QPlainTextEdit lays each line out as the font's height and positive
    // leading, rounded up, with the document's margin around the text. The
    // report's last line end makes one more, empty, line.
    const QFontMetricsF metrics(text_->font());
    const QTextDocument& document = *text_->document();
    const qreal lineHeight = std::ceil(metrics.height() + std::max<qreal>(metrics.leading(), 0));
    qreal widest = 0;
    for (const QString& line : text_->toPlainText().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const qreal margins = 2 * document.documentMargin();
    // One pixel more each way: the scroll bars take the document's last pixel
    // row and column as needing room too; the cursor takes its width.
    const int frames = 2 * text_->frameWidth();
    return {static_cast<int>(std::ceil(widest + margins)) + text_->cursorWidth() + 1 + frames,
            static_cast<int>(std::ceil(document.blockCount() * lineHeight + margins)) + 1 + frames};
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
