#pragma once

class QDialog;
class QLineEdit;
class QString;

namespace corvane {

// The one-line entry dialogs' arrangement: an edit box across the top, "OK"
// (the default button) at the left and "Cancel" at the right below it, wired
// to the dialog's accept and reject. Returns the edit box.
QLineEdit* BuildEntryDialogLayout(QDialog& dialog, const QString& editName);

}  // namespace corvane
