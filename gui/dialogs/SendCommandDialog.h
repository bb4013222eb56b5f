#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "base/Result.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

class MeterSession;

// "Send Serial Command": a label says what it takes; "Send" (the default
// button) writes the typed text to the meter's port exactly as typed, paced
// a byte at a time, with nothing added, and what the meter sends within
// kSerialAnswerWindow (readings included, as `corvane-cli send` shows it)
// then shows in the read-only answer area below the text, after the text
// sent; "No answer within 1 s." when it sent nothing. The dialog stays open
// for the next text. The session's worker writes and gathers in its turn,
// so the window never waits: "Send" is disabled until the answer has come
// (and while there is no text), the text stays editable, and "Close"
// (Escape) ends the dialog at any time; an answer that comes after that is
// dropped.
class SendCommandDialog : public QDialog {
    Q_OBJECT
public:
    explicit SendCommandDialog(MeterSession& session, QWidget* parent = nullptr);

    // Sends the text; the dialog stays open.
    void accept() override;
    // The last answer once it has come: the meter's bytes, or why the text
    // did not go. None before.
    const std::optional<Result<std::string>>& LastAnswer() const { return lastAnswer_; }

private:
    void ShowAnswer(const Result<std::string>& answer);
    void UpdateSendButton();

    MeterSession& session_;
    std::optional<Result<std::string>> lastAnswer_;
    bool awaitingAnswer_ = false;
    QLineEdit* edit_ = nullptr;
    QPlainTextEdit* answer_ = nullptr;
    QPushButton* send_ = nullptr;
};

}  // namespace corvane
