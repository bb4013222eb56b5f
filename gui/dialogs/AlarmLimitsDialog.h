#pragma once

#include <optional>

#include <QDialog>

#include "measure/AlarmLimits.h"
#include "presentation/AlarmLimitFields.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace corvane {

// "Settings" > "Limits...": one meter's alarm limits, each field in the
// command line's form (presentation/AlarmLimitFields.h), and whether a
// crossing also sounds. OK is taken only for limits that can be judged: the
// dialog stays open and says what is wrong otherwise. Empty limit fields:
// no alarms.
class AlarmLimitsDialog : public QDialog {
    Q_OBJECT
public:
    AlarmLimitsDialog(const QString& meterName, const std::optional<AlarmLimits>& limits, bool sound, QWidget* parent);

    // The limits accepted; none: no alarms.
    const std::optional<AlarmLimits>& Limits() const { return limits_; }
    bool Sound() const;

    void accept() override;

private:
    QLineEdit* Field(const char* objectName, const std::string& text, const QString& example);
    AlarmLimitFields Typed() const;

    QLineEdit* band_ = nullptr;
    QLineEdit* rms_ = nullptr;
    QLineEdit* peakToPeak_ = nullptr;
    QLineEdit* drift_ = nullptr;
    QLineEdit* hold_ = nullptr;
    QLineEdit* hysteresis_ = nullptr;
    QCheckBox* sound_ = nullptr;
    QLabel* problem_ = nullptr;
    std::optional<AlarmLimits> limits_;
};

}  // namespace corvane
