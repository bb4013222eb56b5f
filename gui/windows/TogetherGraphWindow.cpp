/*
 * A tool window that polls its sampler on a timer, hands each sample and the clock's time to a
 * history, and keeps the accessible description current. It repaints only while visible. The
 * constructor takes the history's starting time from the clock, and Geometry lays the graph out
 * for the current size and font just before each paint. The right-click menu changes the span or
 * resets the history; both take effect through the same history the timer feeds.
 */
#include "gui/windows/TogetherGraphWindow.h"

#include <chrono>
#include <utility>

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include "base/Windows1252Text.h"
#include "gui/charts/TogetherGraphPainter.h"
#include "gui/dialogs/NumberDialog.h"
#include "presentation/AccessibleTexts.h"
#include "presentation/PromptLabels.h"

namespace corvane {

namespace {

// Seconds since the steady clock's epoch, as a double. The epoch is unspecified, so only
// differences between two calls mean anything.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// clock_ is declared before history_, so it is already set here, falling back to SteadySeconds
// when empty, before history_ reads its start time from it. Swapping those members would call an
// empty std::function, which throws.
TogetherGraphWindow::TogetherGraphWindow(Sampler sampler, UserMessages& messages, Clock clock)
    : ToolWindow(QStringLiteral("All Meters"), true),
      sampler_(std::move(sampler)),
      messages_(messages),
      clock_(clock ? std::move(clock) : Clock(SteadySeconds)),
      history_(clock_()) {
    // Every paint covers the whole window, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(500, 400);
    // Set before the first tick, so a screen reader has a description from the start.
    Describe(TogetherGraphDescription(history_));
    sampleTimer_.setObjectName(QStringLiteral("sampleTimer"));
    sampleTimer_.setInterval(kSamplePeriodMs);
    connect(&sampleTimer_, &QTimer::timeout, this, &TogetherGraphWindow::TakeSample);
    sampleTimer_.start();
}

TogetherGraphWindow::~TogetherGraphWindow() = default;

void TogetherGraphWindow::TakeSample() {
    // The order in which the clock and the sampler are called here is unspecified, since both are
    // arguments of the same call.
    history_.AddSample(clock_(), sampler_());
    Refresh();
}

void TogetherGraphWindow::ResetHistory() {
    history_.Reset(clock_());
    Refresh();
}

void TogetherGraphWindow::Refresh() {
    Describe(TogetherGraphDescription(history_));
    // A hidden window still updates its description but schedules no paint. It needs none: the
    // paint on showing lays out from the current history.
    if (isVisible()) update();
}

TogetherGraphGeometry TogetherGraphWindow::Geometry() const {
    const QFontMetrics metrics = fontMetrics();
    // Layout texts are Windows-1252 bytes. They are converted to UTF-8 and then to QString before
    // measuring, so characters above 127 are measured as the glyphs that code page gives them.
    const TextMeasure measure{[metrics](std::string_view text) {
                                  return metrics.horizontalAdvance(QString::fromStdString(ToUtf8FromWindows1252(text)));
                              },
                              metrics.height()};
    return LayOutTogetherGraph(width(), height(), history_, measure);
}

std::unique_ptr<QMenu> TogetherGraphWindow::BuildContextMenu() {
    // The menu's QObject parent is the window, but the unique_ptr deletes it first, which also
    // detaches it from its parent.
    auto menu = std::make_unique<QMenu>(QStringLiteral("Menu"), this);
    connect(menu->addAction(QStringLiteral("Set X Axis...")), &QAction::triggered, this, &TogetherGraphWindow::AskSpan);
    connect(menu->addAction(QStringLiteral("Reset Histo")), &QAction::triggered, this,
            &TogetherGraphWindow::ResetHistory);
    return menu;
}

void TogetherGraphWindow::AskSpan() {
    NumberDialog dialog(messages_, this);
    dialog.SetCaption(QStringLiteral("Set X Axis..."));
    dialog.SetPrompt(QString::fromStdString(TimeGraphSpanLabel()));
    dialog.SetNumber(Span());
    // On cancel the span stays as it was. An accepted value takes effect at the next sample.
    if (dialog.exec() == QDialog::Accepted) SetSpan(dialog.Number());
}

void TogetherGraphWindow::contextMenuEvent(QContextMenuEvent* event) {
    // Only a position inside the client rectangle opens the menu.
    if (!rect().contains(event->pos())) return;
    // exec blocks until the menu closes. The temporary unique_ptr then deletes the menu at the end
    // of this statement.
    BuildContextMenu()->exec(event->globalPos());
}

void TogetherGraphWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt from erasing first, so the dirty rectangle is filled white
    // before the graph is drawn over it.
    painter.fillRect(event->rect(), Qt::white);
    PaintTogetherGraph(painter, Geometry());
}

}  // namespace corvane
