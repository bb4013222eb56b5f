#include "gui/dialogs/SendCommandDialog.h"

#include <QLineEdit>

#include "gui/app/OnUiThread.h"
#include "gui/dialogs/EntryDialogLayout.h"
#include "session/MeterSession.h"

namespace corvane {

SendCommandDialog::SendCommandDialog(MeterSession& session, QWidget* parent) : QDialog(parent), session_(session) {
    setWindowTitle(QStringLiteral("Send Serial Command"));
    edit_ = BuildEntryDialogLayout(*this, QStringLiteral("command"));
}

void SendCommandDialog::accept() {
    // The meter's texts are 8-bit; Latin-1 keeps each typed byte as it is.
    const QByteArray text = edit_->text().toLatin1();
    // Written by the session's worker in its turn; a failed write is not
    // shown here: a device that went away is told by the receive pump,
    // which closes the port.
    if (!text.isEmpty()) {
        (void)session_.SendRaw(text.toStdString(),
                               OnUiThread<void>(this, [this](const Status& written) { written_ = written; }));
    }
    QDialog::accept();
}

}  // namespace corvane
