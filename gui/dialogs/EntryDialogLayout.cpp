#include "gui/dialogs/EntryDialogLayout.h"

#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace corvane {

QLineEdit* BuildEntryDialogLayout(QDialog& dialog, const QString& editName) {
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(editName);
    auto* ok = new QPushButton(QDialog::tr("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QDialog::tr("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancel"));

    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(edit, 0, 0, 1, 3);
    layout->addWidget(ok, 1, 0);
    layout->setColumnStretch(1, 1);
    layout->addWidget(cancel, 1, 2);

    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return edit;
}

}  // namespace corvane
