/*
 * Asks for one number. SetNumber stores the value before the dialog runs, and each non-spontaneous
 * show writes it into the edit. Only an accept that TakeNumberEntry can parse replaces it. A parse
 * error goes through UserMessages, and the dialog stays open with focus back in the edit.
 */
#include "gui/dialogs/NumberDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

#include "gui/app/UserMessages.h"
#include "gui/dialogs/EntryDialogLayout.h"
#include "presentation/NumberEntry.h"

namespace corvane {

NumberDialog::NumberDialog(UserMessages& messages, QWidget* parent) : QDialog(parent), messages_(messages) {
    // A caption bar without a close box: OK or Cancel (Escape) end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Only the prompt and the edit are kept; the builder already wired OK and Cancel to accept and
    // reject.
    const EntryDialogParts parts = BuildEntryDialogLayout(*this, QStringLiteral("number"));
    prompt_ = parts.prompt;
    edit_ = parts.edit;
}

void NumberDialog::SetCaption(const QString& caption) {
    if (!caption.isEmpty()) setWindowTitle(caption);
}

void NumberDialog::SetPrompt(const QString& prompt) { SetEntryPrompt(*prompt_, prompt); }

void NumberDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;  // the window manager restoring it, not an opening
    edit_->setText(QString::fromStdString(FormatNumberEntry(number_)));
    // With all the text selected, the first key typed replaces the old value.
    edit_->selectAll();
    edit_->setFocus();
}

void NumberDialog::accept() {
    const Result<float> typed = TakeNumberEntry(edit_->text().toStdString());
    if (!typed.ok()) {
        messages_.Message(this, QString::fromStdString(typed.error().text));
        edit_->setFocus();
        return;
    }
    // Cancel never reaches this line, so Number() then keeps the value it had.
    number_ = typed.value();
    QDialog::accept();
}

}  // namespace corvane
