/*
 * Shows and edits the engine's sampling settings in a grid of digit fields and lists. Show takes a
 * snapshot from the session and loads the face chosen for its energy mode and sampling. OnApply
 * reads every control back into SamplingFields, turns them into settings, hands them to the
 * session, and emits a summary worded for the mode whose face was loaded. The rate list moves
 * within the grid depending on whether the face shows the rate number.
 */
#include "gui/windows/DataSamplingWindow.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QStringList>
#include <QToolButton>

#include "presentation/SamplingFaces.h"
#include "session/MeterSession.h"

namespace corvane {

namespace {

enum Row { kRateRow, kPeriodRow, kTotalRow, kTimeStampRow, kApplyRow };
enum Column { kLabelColumn, kNumberColumn, kListColumn };

// A field that takes digits only, of any length, with a pair of arrows at
// its right edge that step its number (see StepSamplingNumber); Up and Down
// step it too where the field takes arrow keys.
class SteppedNumberEdit : public QLineEdit {
public:
    // Step makes Up and Down step the number; Ignore passes those keys on to QLineEdit.
    enum class Keys { Step, Ignore };

    SteppedNumberEdit(const QString& name, bool wraps, Keys keys) : wraps_(wraps), keys_(keys) {
        setObjectName(name);
        // The validator accepts only digits, the empty text included, so Step parses digits or
        // nothing.
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
        up_ = NewArrow(name + QStringLiteral("Up"), Qt::UpArrow, 1);
        down_ = NewArrow(name + QStringLiteral("Down"), Qt::DownArrow, -1);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Up gives +1 and Down -1. Any other key gives 0 and goes to QLineEdit unchanged, as do
        // both arrows under Keys::Ignore.
        const int step = event->key() == Qt::Key_Up ? 1 : event->key() == Qt::Key_Down ? -1 : 0;
        if (step == 0 || keys_ == Keys::Ignore) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        Step(step);
        event->accept();
    }

    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        // Each arrow is half the field's height wide, but at least 12 pixels. For a 25-pixel
        // field, the up arrow takes rows 0 to 11 and the down arrow the other 13. The right text
        // margin keeps typed digits from running under the arrows.
        const int arrowWidth = qMax(12, height() / 2);
        const int upperHalf = height() / 2;
        up_->setGeometry(width() - arrowWidth, 0, arrowWidth, upperHalf);
        down_->setGeometry(width() - arrowWidth, upperHalf, arrowWidth, height() - upperHalf);
        setTextMargins(0, 0, arrowWidth, 0);
    }

private:
    QToolButton* NewArrow(const QString& name, Qt::ArrowType arrow, int step) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setArrowType(arrow);
        // Auto-repeat keeps stepping while an arrow is held, and NoFocus keeps keyboard focus in
        // the field.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        QObject::connect(button, &QToolButton::clicked, this, [this, step] { Step(step); });
        return button;
    }

    void Step(int step) {
        // The text is parsed, stepped with wraps_ passed on, and written back, replacing whatever
        // was typed.
        const std::int32_t number = ParseSamplingNumber(text().toStdString());
        setText(QString::number(StepSamplingNumber(number, step, wraps_)));
    }

    const bool wraps_;
    const Keys keys_;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

QStringList ToStringList(std::span<const std::string_view> items) {
    QStringList list;
    // The length is passed explicitly, since a string_view need not be null-terminated.
    for (const std::string_view item : items) list.append(QString::fromUtf8(item.data(), qsizetype(item.size())));
    return list;
}

QComboBox* NewList(const QString& name) {
    auto* list = new QComboBox;
    list->setObjectName(name);
    return list;
}

}  // namespace

DataSamplingWindow::DataSamplingWindow(MeterSession& session)
    : ToolWindow(QStringLiteral("Data Sampling"), false), session_(session) {
    BuildLayout();
    totalMode_->addItems(ToStringList(kSamplingTotalModeItems));
    timeStamp_->addItems(ToStringList(kSamplingTimeStampItems));
    connect(totalMode_, &QComboBox::currentTextChanged, this, &DataSamplingWindow::OnTotalModeChanged);
    connect(apply_, &QPushButton::clicked, this, &DataSamplingWindow::OnApply);
}

DataSamplingWindow::~DataSamplingWindow() = default;

void DataSamplingWindow::BuildLayout() {
    using Keys = SteppedNumberEdit::Keys;
    rateValue_ = new SteppedNumberEdit(QStringLiteral("rateValue"), false, Keys::Step);
    rate_ = NewList(QStringLiteral("rate"));
    // The period field wraps when stepped and leaves Up and Down to QLineEdit; the rate and total
    // fields step without wrapping.
    period_ = new SteppedNumberEdit(QStringLiteral("period"), true, Keys::Ignore);
    periodUnit_ = NewList(QStringLiteral("periodUnit"));
    total_ = new SteppedNumberEdit(QStringLiteral("total"), false, Keys::Step);
    totalMode_ = NewList(QStringLiteral("totalMode"));
    timeStamp_ = NewList(QStringLiteral("timeStamp"));
    apply_ = new QPushButton(QStringLiteral("Apply"));
    apply_->setObjectName(QStringLiteral("apply"));

    grid_ = new QGridLayout(this);
    grid_->addWidget(new QLabel(QStringLiteral("Sample Rate :")), kRateRow, kLabelColumn);
    grid_->addWidget(rateValue_, kRateRow, kNumberColumn);
    grid_->addWidget(new QLabel(QStringLiteral("Sample Period :")), kPeriodRow, kLabelColumn);
    grid_->addWidget(period_, kPeriodRow, kNumberColumn);
    grid_->addWidget(periodUnit_, kPeriodRow, kListColumn);
    grid_->addWidget(new QLabel(QStringLiteral("Total Duration :")), kTotalRow, kLabelColumn);
    grid_->addWidget(total_, kTotalRow, kNumberColumn);
    grid_->addWidget(totalMode_, kTotalRow, kListColumn);
    grid_->addWidget(new QLabel(QStringLiteral("Time Stamp (Y/N) :")), kTimeStampRow, kLabelColumn);
    grid_->addWidget(timeStamp_, kTimeStampRow, kNumberColumn);
    // Apply spans all three columns of its row.
    grid_->addWidget(apply_, kApplyRow, kLabelColumn, 1, 3);
    // The rate list starts in the number's place; LoadFace moves it for each face.
    PlaceRateList(false);
}

void DataSamplingWindow::PlaceRateList(bool besideTheNumber) {
    // The list is removed before it is added again, so it occupies one span of the grid rather
    // than two.
    grid_->removeWidget(rate_);
    if (besideTheNumber) {
        grid_->addWidget(rate_, kRateRow, kListColumn);
    } else {
        grid_->addWidget(rate_, kRateRow, kNumberColumn, 1, 2);
    }
}

void DataSamplingWindow::Show(bool show) {
    if (show) {
        // The energy mode is kept so that OnApply's summary matches the face loaded here, even if
        // the meter's mode changes while the window is open.
        const EngineSnapshot snapshot = session_.Snapshot();
        faceEnergyMode_ = snapshot.energyMode;
        LoadFace(SamplingFaceFor(snapshot.energyMode, snapshot.acquisition.Sampling()));
    }
    ToolWindow::Show(show);
}

void DataSamplingWindow::LoadFace(const SamplingFace& face) {
    // The lists are refilled first, so the field indices set below select among this face's items.
    rate_->clear();
    rate_->addItems(ToStringList(face.rateItems));
    periodUnit_->clear();
    periodUnit_->addItems(ToStringList(face.unitItems));

    rateValue_->setVisible(face.rateValueShown);
    PlaceRateList(face.rateValueShown);
    // Only the rate number, rate list and unit list follow choicesEnabled; period, total mode and
    // time stamp stay as they were.
    for (QWidget* choice : std::initializer_list<QWidget*>{rateValue_, rate_, periodUnit_}) {
        choice->setEnabled(face.choicesEnabled);
    }

    const SamplingFields& fields = face.fields;
    rateValue_->setText(QString::fromStdString(fields.rateValue));
    rate_->setCurrentIndex(fields.rate);
    period_->setText(QString::fromStdString(fields.period));
    periodUnit_->setCurrentIndex(fields.periodUnit);
    total_->setText(QString::fromStdString(fields.total));
    // Setting the total mode can emit currentTextChanged and so run OnTotalModeChanged; the
    // setEnabled after it leaves the face's own rule in force.
    totalMode_->setCurrentIndex(fields.totalMode);
    timeStamp_->setCurrentIndex(fields.timeStamp);
    total_->setEnabled(face.totalEnabled);
}

void DataSamplingWindow::keyPressEvent(QKeyEvent* event) {
    // Enter in any field applies, as the window's default button would.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnApply();
        event->accept();
        return;
    }
    ToolWindow::keyPressEvent(event);
}

void DataSamplingWindow::OnTotalModeChanged(const QString& text) {
    // The total field's enabled state follows the text of the chosen total mode.
    total_->setEnabled(TotalFieldEnabled(text.toStdString()));
}

void DataSamplingWindow::OnApply() {
    SamplingFields fields;
    fields.rateValue = rateValue_->text().toStdString();
    fields.rate = rate_->currentIndex();
    fields.period = period_->text().toStdString();
    fields.periodUnit = periodUnit_->currentIndex();
    fields.total = total_->text().toStdString();
    fields.totalMode = totalMode_->currentIndex();
    fields.timeStamp = timeStamp_->currentIndex();
    // Nothing is checked here beyond what SettingsFromFields does; the settings go to the session
    // as the controls hold them.
    const SamplingSettings settings = SettingsFromFields(fields);
    session_.ApplySampling(settings);
    emit applied(QString::fromStdString(SamplingAppliedText(faceEnergyMode_, settings)));
}

}  // namespace corvane
