/*
 * Lets the user pick a derived reading's kind and two meters from three combo boxes. Chosen maps
 * the current rows back to a DerivedReading. UpdateOk runs once at construction and again on each
 * change of A or B. It keeps OK disabled while both meter boxes stand on the same row. The kind
 * box's rows are filled in kKinds' order, which lets Chosen look the kind up by row.
 */
#include "gui/dialogs/DerivedReadingDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

namespace corvane {
namespace {

struct KindChoice {
    DerivedKind kind;
    const char* text;
};

// The order here is the kind box's row order; Chosen reads kKinds by row, so each entry's text and
// kind must stay paired.
constexpr KindChoice kKinds[] = {
    {DerivedKind::Ratio, "Ratio B/A"},
    {DerivedKind::RatioPercent, "Ratio B/A in %"},
    {DerivedKind::RatioDb, "Ratio B/A in dB"},
    {DerivedKind::Difference, "Difference B-A"},
    {DerivedKind::Sum, "Sum A+B"},
};

// Fills a meter box with the names in the window's order, so a row index is also the meter's
// index.
QComboBox* MeterChoice(const QStringList& meters, std::size_t chosen, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(meters);
    box->setCurrentIndex(static_cast<int>(chosen));
    return box;
}

}  // namespace

DerivedReadingDialog::DerivedReadingDialog(const QStringList& meters, std::size_t first, std::size_t second,
                                           QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Derived Reading"));
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("derivedKind"));
    for (const KindChoice& choice : kKinds) kind_->addItem(QString::fromUtf8(choice.text));
    a_ = MeterChoice(meters, first, this);
    a_->setObjectName(QStringLiteral("derivedA"));
    b_ = MeterChoice(meters, second, this);
    b_->setObjectName(QStringLiteral("derivedB"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(a_, &QComboBox::currentIndexChanged, this, &DerivedReadingDialog::UpdateOk);
    connect(b_, &QComboBox::currentIndexChanged, this, &DerivedReadingDialog::UpdateOk);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Reading:"), kind_);
    form->addRow(QStringLiteral("Meter &A:"), a_);
    form->addRow(QStringLiteral("Meter &B:"), b_);
    form->addRow(buttons);
    UpdateOk();
}

DerivedReading DerivedReadingDialog::Chosen() const {
    // std::max turns an empty box's -1 into row 0, so kKinds is never read at -1. With an empty
    // meter list, A and B both come out as 0.
    return {kKinds[std::max(kind_->currentIndex(), 0)].kind, static_cast<std::size_t>(std::max(a_->currentIndex(), 0)),
            static_cast<std::size_t>(std::max(b_->currentIndex(), 0))};
}

// Compares rows, not names. One meter listed gives 0 == 0, and no meters gives -1 == -1, so in
// both cases OK stays disabled.
void DerivedReadingDialog::UpdateOk() { ok_->setEnabled(a_->currentIndex() != b_->currentIndex()); }

}  // namespace corvane
