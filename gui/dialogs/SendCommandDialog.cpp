/*
 * Sends raw text typed by the user to the meter and logs each exchange in a read-only pane of at
 * most kAnswerLines lines. accept starts one send at a time through SendRawAndCollect. The answer
 * arrives on the UI thread in ShowAnswer, which clears awaitingAnswer_ and re-enables Send. Send
 * and Close are the entry layout's OK and Cancel, relabelled, so they keep its accept and reject
 * wiring.
 */
#include "gui/dialogs/SendCommandDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/app/OnUiThread.h"
#include "gui/app/UserMessages.h"
#include "gui/dialogs/EntryDialogLayout.h"
#include "presentation/CommandFeedback.h"
#include "presentation/PromptLabels.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

// The answers of one dialog's sends, at most this many lines.
constexpr int kAnswerLines = 500;

}  // namespace

SendCommandDialog::SendCommandDialog(MeterSession& session, QWidget* parent) : QDialog(parent), session_(session) {
    setWindowTitle(QStringLiteral("Send Serial Command"));
    answer_ = new QPlainTextEdit(this);
    answer_->setObjectName(QStringLiteral("answer"));
    answer_->setReadOnly(true);
    answer_->setMaximumBlockCount(kAnswerLines);
    answer_->setPlaceholderText(QStringLiteral("The meter's answer"));
    const EntryDialogParts parts = BuildEntryDialogLayout(*this, QStringLiteral("command"), answer_);
    SetEntryPrompt(*parts.prompt, FromUiText(SendCommandLabel()));
    edit_ = parts.edit;
    send_ = parts.ok;
    send_->setText(tr("Send"));
    parts.cancel->setText(tr("Close"));
    connect(edit_, &QLineEdit::textChanged, this, &SendCommandDialog::UpdateSendButton);
    // Runs once at construction, so Send starts disabled for the empty edit.
    UpdateSendButton();
}

void SendCommandDialog::accept() {
    // Whatever calls accept, this guard allows only one send outstanding at a time and refuses an
    // empty command.
    if (awaitingAnswer_ || edit_->text().isEmpty()) return;
    // The meter's texts are 8-bit; Latin-1 keeps each typed byte as it is.
    const QByteArray text = edit_->text().toLatin1();
    // Each command is echoed with "> " ahead of it, so its answer lines follow it in the log.
    answer_->appendPlainText(QStringLiteral("> ") + QString::fromLatin1(text));
    // Set before the send starts, so Send is disabled until ShowAnswer clears it.
    awaitingAnswer_ = true;
    UpdateSendButton();
    (void)session_.SendRawAndCollect(
        text.toStdString(), kSerialAnswerWindow,
        OnUiThread<std::string>(this, [this](const Result<std::string>& answer) { ShowAnswer(answer); }));
}

void SendCommandDialog::ShowAnswer(const Result<std::string>& answer) {
    lastAnswer_ = answer;
    awaitingAnswer_ = false;
    answer_->appendPlainText(FromUiText(SerialAnswerText(answer)));
    UpdateSendButton();
    // Selecting the sent command lets the next one be typed over it, or the same one sent again.
    edit_->selectAll();
    edit_->setFocus();
}

void SendCommandDialog::UpdateSendButton() { send_->setEnabled(!awaitingAnswer_ && !edit_->text().isEmpty()); }

}  // namespace corvane
