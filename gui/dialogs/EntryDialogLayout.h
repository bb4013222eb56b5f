#pragma once

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace corvane {

// The parts of a one-line entry dialog.
struct EntryDialogParts {
    QLabel* prompt = nullptr;  // what is asked, with its unit and range; hidden while empty
    QLineEdit* edit = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// The one-line entry dialogs' arrangement: the prompt label (object name
// "prompt", word-wrapped, hidden until it has a text) above an edit box
// across the dialog, the widget given below it if any, and "OK" (the
// default button) at the left and "Cancel" at the right at the bottom,
// wired to the dialog's accept and reject.
EntryDialogParts BuildEntryDialogLayout(QDialog& dialog, const QString& editName, QWidget* belowEdit = nullptr);

// Sets the prompt's text and shows it while it has one.
void SetEntryPrompt(QLabel& prompt, const QString& text);

}  // namespace corvane
