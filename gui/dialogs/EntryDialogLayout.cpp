/*
 * Lays out the grid shared by the one-line entry dialogs and returns its widgets, so each dialog
 * can relabel or keep them. The builder hides the prompt; only SetEntryPrompt shows it again, and
 * only for a text that is not empty.
 */
#include "gui/dialogs/EntryDialogLayout.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvane {

EntryDialogParts BuildEntryDialogLayout(QDialog& dialog, const QString& editName, QWidget* belowEdit) {
    EntryDialogParts parts;
    parts.prompt = new QLabel(&dialog);
    parts.prompt->setObjectName(QStringLiteral("prompt"));
    parts.prompt->setWordWrap(true);
    parts.prompt->setMinimumWidth(320);  // a wrapped label takes the width it is given
    parts.prompt->hide();
    parts.edit = new QLineEdit(&dialog);
    parts.edit->setObjectName(editName);
    // The buddy lets a mnemonic in the prompt's text move focus to the edit.
    parts.prompt->setBuddy(parts.edit);
    parts.ok = new QPushButton(QDialog::tr("OK"), &dialog);
    parts.ok->setObjectName(QStringLiteral("ok"));
    parts.ok->setDefault(true);
    parts.cancel = new QPushButton(QDialog::tr("Cancel"), &dialog);
    parts.cancel->setObjectName(QStringLiteral("cancel"));

    auto* layout = new QGridLayout(&dialog);
    // Rows are counted as they are filled: the buttons land on row 2 without a widget below the
    // edit, and on row 3 with one.
    int row = 0;
    layout->addWidget(parts.prompt, row++, 0, 1, 3);
    layout->addWidget(parts.edit, row++, 0, 1, 3);
    if (belowEdit != nullptr) layout->addWidget(belowEdit, row++, 0, 1, 3);
    layout->addWidget(parts.ok, row, 0);
    // The empty middle column takes all the stretch, which pushes OK to the left edge and Cancel
    // to the right.
    layout->setColumnStretch(1, 1);
    layout->addWidget(parts.cancel, row, 2);

    QObject::connect(parts.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(parts.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return parts;
}

void SetEntryPrompt(QLabel& prompt, const QString& text) {
    prompt.setText(text);
    prompt.setVisible(!text.isEmpty());
}

}  // namespace corvane
