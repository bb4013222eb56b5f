#pragma once

#include <QDialog>
#include <QStringList>

#include "measure/DerivedReading.h"

class QComboBox;
class QPushButton;

namespace corvane {

// "Derived Reading...": what two of the window's meters tell together. The
// kind (a ratio B/A as a number, in % or in dB, the difference B-A, the sum
// A+B) and the two meters, A and B, chosen by name; OK is refused while A
// and B are one meter.
class DerivedReadingDialog : public QDialog {
    Q_OBJECT
public:
    // The meters' names in the window's order; the dialog proposes first as A
    // and second as B.
    DerivedReadingDialog(const QStringList& meters, std::size_t first, std::size_t second, QWidget* parent);

    DerivedReading Chosen() const;

private:
    void UpdateOk();

    QComboBox* kind_ = nullptr;
    QComboBox* a_ = nullptr;
    QComboBox* b_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace corvane
