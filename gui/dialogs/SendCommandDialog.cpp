#include "gui/dialogs/SendCommandDialog.h"

#include <QLineEdit>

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
    // A failed write is not shown here: a device that went away is told by
    // the receive pump, which closes the port.
    if (!text.isEmpty()) written_ = session_.SendRaw(text.toStdString());
    QDialog::accept();
}

}  // namespace corvane
