#include "measure/AcquisitionEngine.h"

#include <algorithm>
#include <utility>

#include "base/FloatWidening.h"
#include "base/Windows1252Text.h"

namespace corvane {
namespace {

const char* PeriodUnitName(std::int32_t unit, bool energyMode) {
    static constexpr const char* kNames[] = {"s", "min", "h", "d", "w", "pulses"};
    if (energyMode) return "pulses";  // a period of an energy recording counts pulses, whatever the unit
    return unit >= 0 && unit < 6 ? kNames[unit] : "?";
}

const char* ContentsName(RecordingKind kind) {
    switch (kind) {
        case RecordingKind::Raw: return "raw";
        case RecordingKind::Statistics: return "statistics";
        case RecordingKind::Both: return "both";
    }
    return "?";
}

// What the sidecar says of a recording as it starts (its start time and
// place in the file are the outbox's to fill in).
RecordingDescription Describe(const DeviceState& device, const MonitorAcquisition& a, RecordingKind kind) {
    const bool energy = device.energyMode != 0;
    RecordingDescription d;
    d.serialNumber = ToUtf8FromWindows1252(device.serialNumber);
    d.head = ToUtf8FromWindows1252(device.detectorName);
    d.firmware = WidenAsWritten(device.firmwareVersion);
    d.wavelength = device.wavelength;
    d.unit = energy ? "J" : "W";
    d.mode = energy ? "energy" : "power";
    d.contents = ContentsName(kind);
    // Power mode: ten readings a second, thinned; energy mode: every pulse.
    const std::int32_t thinning = MonitorAcquisition::ThinningFactor(a.sampleRate);
    if (!energy && thinning > 0) d.readingInterval = thinning / 10.0;
    d.period = a.periodValue;
    d.periodUnit = PeriodUnitName(a.periodUnit, energy);
    if (a.totalMode != 0) d.periods = a.totalValue;
    d.timeStamps = a.TimeStampOn() != 0;
    return d;
}

}  // namespace

AcquisitionEngine::AcquisitionEngine(Notifier& notifier, const TickSource& ticks, DataFileOutboxOptions dataFile)
    : ticks_(ticks), dataFile_(notifier, std::move(dataFile)) {}

AcquisitionEngine::~AcquisitionEngine() {
    std::lock_guard lock(mutex_);
    CloseRecordingLocked();
}

bool AcquisitionEngine::EnergyMode() const {
    return store_.Read([](const DeviceState& s) { return s.energyMode != 0; });
}

void AcquisitionEngine::NewValue(float value) {
    const bool energyMode = EnergyMode();  // the store's lock, before ours
    std::lock_guard lock(mutex_);
    rawValue_ = value;
    readings_.Push(value);  // under our lock: a run starts between the same two readings here and in statistics_
    ProcessValue(energyMode);
}

void AcquisitionEngine::ProcessValue(bool energyMode) {
    if (energyMode) {
        ProcessEnergyValue();
    } else {
        ProcessPowerValue();
    }
}

// Ten values a second: the counter is the clock. It moves before the test,
// so with a factor of 10 the 10th, 20th, ... values pass.
void AcquisitionEngine::ProcessPowerValue() {
    acquisition_.CountSample();
    if (acquisition_.SamplePasses()) {
        WriteRawValue(false);
        statistics_.AddStatistic(rawValue_);
    }
    if (acquisition_.PowerPeriodEnds()) {
        EndPeriod();
    }
}

// One value a pulse: every value passes, and a period is counted in values
// added to the statistics, so pulse periods advance only during a run.
void AcquisitionEngine::ProcessEnergyValue() {
    WriteRawValue(true);
    statistics_.AddStatistic(rawValue_);
    if (acquisition_.EnergyPeriodEnds(statistics_.count)) {
        EndPeriod();
    }
}

void AcquisitionEngine::EndPeriod() {
    acquisition_.CountPeriod();
    if (acquisition_.periodsDone != acquisition_.PeriodsTarget()) {
        // Whatever saveStatistics holds: a run started from the Statistics
        // menu during a raw recording adds its blocks to the raw file.
        WriteStatisticsLocked(RecordingPathLocked());
        return;
    }
    if (acquisition_.saveStatistics) {
        WriteStatisticsLocked(acquisition_.filePath);
    }
    CloseRecordingLocked();
    acquisition_.saveRaw = 0;
    acquisition_.savingActive = 0;
    if (statistics_.running) {
        statistics_.elapsedShown = acquisition_.PeriodSeconds();  // the window shows a full period
    }
    statistics_.running = 0;
    acquisition_.saveStatistics = 0;
    acquisition_.filePath.clear();
}

void AcquisitionEngine::WriteRawValue(bool energyMode) {
    const MonitorAcquisition& a = acquisition_;
    if (!a.savingActive || !a.saveRaw || a.filePath.empty()) {
        return;
    }
    if (!a.TimeStampOn()) {
        AppendToFile(a.filePath, lineWriter_.RawLine(rawValue_));
        return;
    }
    // Power mode: tenths of a second counted in values. Energy mode: the
    // wrapping millisecond tick, the difference taken as unsigned 32 bits.
    const double seconds =
        energyMode ? static_cast<std::uint32_t>(ticks_.Now() - a.startTick) / 1000.0 : a.sampleCounter / 10.0;
    AppendToFile(a.filePath, lineWriter_.StampedRawLine(seconds, rawValue_));
}

// The file kept after "Stop Saving" is not written again until a recording
// starts: a statistics run goes on without it.
std::string AcquisitionEngine::RecordingPathLocked() const {
    return acquisition_.savingActive ? acquisition_.filePath : std::string();
}

void AcquisitionEngine::WriteStatisticsLocked(const std::string& path) {
    if (!statistics_.running) {
        return;
    }
    if (!path.empty()) {
        AppendToFile(path, lineWriter_.StatisticsBlock(DataFileFigures(statistics_)));
    }
    statistics_.ResetStatistics();
}

void AcquisitionEngine::AppendToFile(const std::string& path, const std::string& text) {
    dataFile_.Append(path, text);
    recording_.lines += std::count(text.begin(), text.end(), '\n');
}

void AcquisitionEngine::Restart() { acquisition_.Restart(ticks_.Now()); }

EngineSnapshot AcquisitionEngine::Snapshot() const {
    EngineSnapshot snapshot;
    snapshot.energyMode = store_.Read([](const DeviceState& s) { return s.energyMode; });
    std::lock_guard lock(mutex_);
    snapshot.statistics = statistics_;
    snapshot.acquisition = acquisition_;
    snapshot.rawValue = rawValue_;
    snapshot.view = view_;
    snapshot.recording = recording_;
    snapshot.statisticsRunStart = statisticsRunStart_;
    return snapshot;
}

EngineSnapshot AcquisitionEngine::RefreshStatisticsProgress() {
    const bool energyMode = EnergyMode();
    {
        std::lock_guard lock(mutex_);
        if (statistics_.running != 0) {
            if (energyMode) {
                statistics_.pulsesShown = acquisition_.PulsesPerPeriod();
            } else {
                const std::int32_t period = acquisition_.PeriodSeconds();
                statistics_.elapsedShown = period > 0 ? acquisition_.ElapsedSeconds() % period : 0;
            }
        }
    }
    return Snapshot();
}

std::string AcquisitionEngine::UnitText() const { return EnergyMode() ? "J" : "W"; }

int AcquisitionEngine::LowestScaleIndex() const {
    return store_.Read([](const DeviceState& s) { return s.energyMode == 0 ? s.minScale : -1; });
}

Status AcquisitionEngine::RecordingFault() const { return dataFile_.Fault(); }

void AcquisitionEngine::WaitForDataFile() const { dataFile_.WaitUntilIdle(); }

void AcquisitionEngine::WriteStatistics(const std::string& path) {
    std::lock_guard lock(mutex_);
    WriteStatisticsLocked(path);
}

void AcquisitionEngine::SetProgram(std::string name, std::string version) {
    std::lock_guard lock(mutex_);
    programName_ = std::move(name);
    programVersion_ = std::move(version);
}

Status AcquisitionEngine::StartSaving(const std::string& path, RecordingKind kind) {
    if (Status target = CheckDataFilePath(path); !target.ok()) return target;  // no lock held: it asks the disk
    const DeviceState device = store_.Snapshot();                              // the store's lock, before ours
    {
        std::lock_guard lock(mutex_);
        CloseRecordingLocked();
        Restart();
        recording_ = {acquisition_.startTick, 0};
        acquisition_.filePath = path;
        acquisition_.savingActive = 1;
        acquisition_.saveRaw = kind != RecordingKind::Statistics ? 1 : 0;
        acquisition_.saveStatistics = kind != RecordingKind::Raw ? 1 : 0;
        if (kind != RecordingKind::Raw) {
            statistics_.running = 1;
            statisticsRunStart_ = readings_.NextSequence();
        }
        RecordingDescription description = Describe(device, acquisition_, kind);
        description.programName = programName_;
        description.programVersion = programVersion_;
        // In order with the lines queued before and after.
        dataFile_.BeginRecording(path, std::move(description));
    }
    return Success();
}

void AcquisitionEngine::StopSaving() {
    {
        std::lock_guard lock(mutex_);
        CloseRecordingLocked();
        acquisition_.savingActive = 0;
        acquisition_.saveRaw = 0;
        acquisition_.saveStatistics = 0;
        // One more try for lines still waiting: the user may have freed the disk.
        dataFile_.Retry();
    }
    (void)dataFile_.WaitUntilWritten();  // a file that does not answer shows in RecordingFault()
}

void AcquisitionEngine::StartStatistics() {
    std::lock_guard lock(mutex_);
    statistics_.ResetStatistics();
    Restart();
    statistics_.running = 1;
    statisticsRunStart_ = readings_.NextSequence();
}

void AcquisitionEngine::StopStatistics() {
    std::lock_guard lock(mutex_);
    statistics_.running = 0;
}

void AcquisitionEngine::ApplySampling(const SamplingSettings& settings) {
    std::lock_guard lock(mutex_);
    acquisition_.SetSampling(settings);
}

void AcquisitionEngine::LoadSampling(const SamplingRecord& record) {
    {
        std::lock_guard lock(mutex_);
        acquisition_.SetSampling(FromSamplingRecord(record));
    }
    StopSaving();
}

void AcquisitionEngine::SetView(const ViewChoices& view) {
    std::lock_guard lock(mutex_);
    view_ = view;
}

// ---- the meter going away and coming back ----------------------------------------

void AcquisitionEngine::MeterLost(std::chrono::system_clock::time_point at, std::string cause) {
    std::lock_guard lock(mutex_);
    if (gap_) return;
    gap_ =
        Gap{std::chrono::system_clock::to_time_t(at), ticks_.Now(), acquisition_.savingActive != 0, std::move(cause)};
    // The period in progress ends at the gap, as a period ends: its block
    // goes where a period's block goes.
    if (statistics_.count > 0) {
        WriteStatisticsLocked(RecordingPathLocked());
    } else {
        statistics_.ResetStatistics();
    }
}

void AcquisitionEngine::MeterBack(std::chrono::system_clock::time_point at) {
    std::lock_guard lock(mutex_);
    if (!gap_) return;
    const std::uint32_t milliseconds = ticks_.Now() - gap_->lostTick;  // unsigned: the tick wraps
    if (gap_->inRecording && acquisition_.savingActive && !acquisition_.filePath.empty()) {
        AppendToFile(acquisition_.filePath, lineWriter_.GapLine(gap_->lostAt, std::chrono::system_clock::to_time_t(at),
                                                                milliseconds / 1000.0));
    }
    // Power mode counts time in readings: the gap's tenths of a second are
    // added, and the next period starts with the next reading.
    acquisition_.SkipGap(static_cast<std::int32_t>((milliseconds + 50) / 100));
    statistics_.ResetStatistics();
    gap_.reset();
}

void AcquisitionEngine::NoteInRecording(const std::string& line) {
    std::lock_guard lock(mutex_);
    const std::string path = RecordingPathLocked();
    if (!path.empty()) AppendToFile(path, line);
}

bool AcquisitionEngine::MeterAway() const {
    std::lock_guard lock(mutex_);
    return gap_.has_value();
}

void AcquisitionEngine::EndRecordingLocked() {
    if (!gap_ || !gap_->inRecording) return;
    if (acquisition_.savingActive && !acquisition_.filePath.empty()) {
        AppendToFile(acquisition_.filePath, lineWriter_.LostLine(gap_->lostAt, gap_->cause));
    }
    gap_->inRecording = false;
}

void AcquisitionEngine::CloseRecordingLocked() {
    EndRecordingLocked();
    if (!acquisition_.savingActive) return;
    dataFile_.Retry();  // lines still waiting get one more try, and count as written if they make it
    dataFile_.EndRecording();
}

}  // namespace corvane
