#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QShowEvent;

namespace corvane {

class UserMessages;

// The one-number entry box behind every command that asks for a value. It
// opens with the number in six significant digits; OK takes the number typed
// (text after it ignored), or says "Please enter a number." (or, for a
// magnitude the meter's commands cannot carry, "Please enter a number between
// -1e10 and 1e10.") and stays open; Cancel leaves the number as it was.
class NumberDialog : public QDialog {
    Q_OBJECT
public:
    NumberDialog(UserMessages& messages, QWidget* parent);

    // The window's caption; an empty one leaves the caption as it is.
    void SetCaption(const QString& caption);
    // The label inside, above the number: what is asked, its unit and range
    // (presentation/PromptLabels); empty: none.
    void SetPrompt(const QString& prompt);
    void SetNumber(float number) { number_ = number; }
    float Number() const { return number_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    UserMessages& messages_;
    float number_ = 0.0f;
    QLabel* prompt_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

}  // namespace corvane
