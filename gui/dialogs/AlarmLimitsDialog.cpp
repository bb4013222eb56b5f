/*
 * Edits one meter's alarm limits as text. The constructor fills six line edits from
 * FieldsOfLimits, Typed reads them back, and accept hands them to LimitsOfFields. The parsed
 * limits are kept only when that succeeds. Until an OK succeeds, Limits() keeps the value given to
 * the constructor. A failed OK writes the parser's error into the red problem label and leaves the
 * dialog open.
 */
#include "gui/dialogs/AlarmLimitsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace corvane {

AlarmLimitsDialog::AlarmLimitsDialog(const QString& meterName, const std::optional<AlarmLimits>& limits, bool sound,
                                     QWidget* parent)
    : QDialog(parent), limits_(limits) {
    setWindowTitle(meterName.isEmpty() ? QStringLiteral("Limits") : QStringLiteral("Limits: ") + meterName);
    const AlarmLimitFields shown = FieldsOfLimits(limits);
    // The placeholder example shows only while the field is empty; it is never part of the text
    // Typed reads.
    band_ = Field("limitBand", shown.band, QStringLiteral("11mW:13mW, :13mW or 12mW+-5%"));
    rms_ = Field("limitRms", shown.rms, QStringLiteral("1%:60s"));
    peakToPeak_ = Field("limitPeakToPeak", shown.peakToPeak, QStringLiteral("5%:60s"));
    drift_ = Field("limitDrift", shown.drift, QStringLiteral("2%/h:30min"));
    hold_ = Field("limitHold", shown.hold, QStringLiteral("2s"));
    hysteresis_ = Field("limitHysteresis", shown.hysteresis, QStringLiteral("1%"));
    sound_ = new QCheckBox(QStringLiteral("&Sound when a limit is crossed"), this);
    sound_->setObjectName(QStringLiteral("limitSound"));
    sound_->setChecked(sound);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("limitProblem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #c00000"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Reading between:"), band_);
    form->addRow(QStringLiteral("R&MS stability at most:"), rms_);
    form->addRow(QStringLiteral("&PTP stability at most:"), peakToPeak_);
    form->addRow(QStringLiteral("&Drift at most:"), drift_);
    form->addRow(QStringLiteral("&Hold time:"), hold_);
    form->addRow(QStringLiteral("H&ysteresis:"), hysteresis_);
    form->addRow(sound_);
    form->addRow(problem_);
    form->addRow(buttons);
}

// Makes a line edit owned by the dialog, holding the given text, findable by its object name, and
// showing the example while empty.
QLineEdit* AlarmLimitsDialog::Field(const char* objectName, const std::string& text, const QString& example) {
    auto* field = new QLineEdit(QString::fromStdString(text), this);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setPlaceholderText(example);
    return field;
}

AlarmLimitFields AlarmLimitsDialog::Typed() const {
    const auto text = [](const QLineEdit* field) { return field->text().toStdString(); };
    // The braces fill AlarmLimitFields by position, so this order must follow the struct's member
    // order: band, RMS, peak-to-peak, drift, hold, hysteresis.
    return {text(band_), text(rms_), text(peakToPeak_), text(drift_), text(hold_), text(hysteresis_)};
}

bool AlarmLimitsDialog::Sound() const { return sound_->isChecked(); }

void AlarmLimitsDialog::accept() {
    Result<std::optional<AlarmLimits>> limits = LimitsOfFields(Typed());
    if (!limits.ok()) {
        QString problem = QString::fromStdString(limits.error().text);
        problem[0] = problem[0].toUpper();  // the parsers' texts go after a colon elsewhere
        problem_->setText(problem);
        return;
    }
    // Limits are replaced only here, after a successful parse, so Cancel or a failed OK leaves the
    // constructor's limits in place.
    limits_ = limits.value();
    // Removes the message left by an earlier failed OK.
    problem_->clear();
    QDialog::accept();
}

}  // namespace corvane
