/*
 * A modal dialog that asks for one number. Each opening fills the field with the stored number,
 * formatted and selected. OK parses the text: a number is stored and closes the dialog, anything
 * else shows a message and leaves it open. Cancel closes without changing the stored number.
 */
#include "shell/CSelectNumber.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "shell/NumberEntry.h"
#include "shell/UserMessages.h"

namespace corvane {

CSelectNumber::CSelectNumber(UserMessages& messages, QWidget* parent) : QDialog(parent), messages_(messages) {
    // A caption bar without a close box: OK or Cancel (Escape) end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("number"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    // As the default button, OK is what Enter in the field presses.
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(edit_, 0, 0, 1, 3);
    layout->addWidget(ok, 1, 0);
    // The empty stretching middle column pushes OK to the left edge and Cancel to the right.
    layout->setColumnStretch(1, 1);
    layout->addWidget(cancel, 1, 2);

    connect(ok, &QPushButton::clicked, this, &CSelectNumber::accept);
    connect(cancel, &QPushButton::clicked, this, &CSelectNumber::reject);
}

void CSelectNumber::SetCaption(const QString& caption) {
    // An empty caption keeps whatever title is already set.
    if (!caption.isEmpty()) setWindowTitle(caption);
}

void CSelectNumber::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;  // the window manager restoring it, not an opening
    // Refilling on each opening drops text left over from a cancelled entry.
    edit_->setText(QString::fromStdString(FormatNumberEntry(number_)));
    edit_->selectAll();
    edit_->setFocus();
}

void CSelectNumber::accept() {
    const std::optional<float> typed = ParseNumberEntry(edit_->text().toStdString());
    // Text that does not parse keeps the dialog open and number_ unchanged.
    if (!typed) {
        messages_.Message(this, QString::fromLatin1(kPleaseEnterANumber));
        edit_->setFocus();
        return;
    }
    number_ = *typed;
    QDialog::accept();
}

}  // namespace corvane
