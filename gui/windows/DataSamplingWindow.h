#pragma once

#include "gui/windows/ToolWindow.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace corvane {

class MeterSession;
struct SamplingFace;

// The "Data Sampling" tool window: sample rate, sample period, total duration
// and time stamps of the recordings. Each time it is shown it takes the face
// of the meter's mode (see SamplingFaceFor) and the engine's current
// settings; "Apply" hands the settings to the engine as the controls hold
// them (also on Enter in any field) and the window stays open. Nothing is sent to the meter and nothing
// is restarted; `applied` says what now applies, for the status bar.
class DataSamplingWindow : public ToolWindow {
    Q_OBJECT
public:
    explicit DataSamplingWindow(MeterSession& session);
    ~DataSamplingWindow() override;

    void Show(bool show) override;

signals:
    // "Apply" handed the settings to the engine: what now applies, in the
    // words of the face shown (presentation/SamplingFaces).
    void applied(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    void LoadFace(const SamplingFace& face);
    // The rate list takes the rate-number field's place while that is hidden
    // and sits to its right while it shows.
    void PlaceRateList(bool besideTheNumber);
    void OnTotalModeChanged(const QString& text);
    void OnApply();

    MeterSession& session_;
    int faceEnergyMode_ = 0;  // the mode whose face the controls show
    QGridLayout* grid_ = nullptr;
    QLineEdit* rateValue_ = nullptr;
    QComboBox* rate_ = nullptr;
    QLineEdit* period_ = nullptr;
    QComboBox* periodUnit_ = nullptr;
    QLineEdit* total_ = nullptr;
    QComboBox* totalMode_ = nullptr;
    QComboBox* timeStamp_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace corvane
