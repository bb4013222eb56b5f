#pragma once

#include <QDialog>

#include "base/Result.h"

class QLineEdit;

namespace corvane {

class MeterSession;

// "Send Serial Command": OK writes the typed text to the meter's port exactly
// as typed, paced a byte at a time, with nothing added and no reply awaited;
// whatever the meter answers reaches the receive pump with no command
// pending. The dialog closes with OK at once; the session's worker writes
// the text in its turn, and Written() keeps what the write gave once it
// has (while the dialog lives).
class SendCommandDialog : public QDialog {
    Q_OBJECT
public:
    explicit SendCommandDialog(MeterSession& session, QWidget* parent = nullptr);

    void accept() override;
    // The last OK's write once written: success before any, and for an empty text.
    const Status& Written() const { return written_; }

private:
    MeterSession& session_;
    Status written_;
    QLineEdit* edit_ = nullptr;
};

}  // namespace corvane
