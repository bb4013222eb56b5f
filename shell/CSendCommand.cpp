#include "shell/CSendCommand.h"

#include <QLineEdit>

#include "link/ComAccess.h"
#include "shell/EntryDialogLayout.h"

namespace corvane {

CSendCommand::CSendCommand(ComAccess& port, QWidget* parent) : QDialog(parent), port_(port) {
    setWindowTitle(QStringLiteral("Send Serial Command"));
    edit_ = BuildEntryDialogLayout(*this, QStringLiteral("command"));
}

void CSendCommand::accept() {
    // The meter's texts are 8-bit; Latin-1 keeps each typed byte as it is.
    const QByteArray text = edit_->text().toLatin1();
    if (!text.isEmpty()) port_.WriteString(text.toStdString());
    QDialog::accept();
}

}  // namespace corvane
