#include "shell/CSendCommand.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "link/ComAccess.h"

namespace corvane {

CSendCommand::CSendCommand(ComAccess& port, QWidget* parent) : QDialog(parent), port_(port) {
    setWindowTitle(QStringLiteral("Send Serial Command"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("command"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(edit_, 0, 0, 1, 3);
    layout->addWidget(ok, 1, 0);
    layout->setColumnStretch(1, 1);
    layout->addWidget(cancel, 1, 2);

    connect(ok, &QPushButton::clicked, this, &CSendCommand::accept);
    connect(cancel, &QPushButton::clicked, this, &CSendCommand::reject);
}

void CSendCommand::accept() {
    // The meter's texts are 8-bit; Latin-1 keeps each typed byte as it is.
    const QByteArray text = edit_->text().toLatin1();
    if (!text.isEmpty()) port_.WriteString(text.toStdString());
    QDialog::accept();
}

}  // namespace corvane
