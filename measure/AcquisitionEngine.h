#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "protocol/DeviceStateStore.h"
#include "base/Notifier.h"
#include "protocol/ReadingSink.h"
#include "base/TickSource.h"
#include "files/DataFileAppender.h"
#include "measure/DataFileFormatter.h"
#include "measure/EngineSnapshot.h"
#include "measure/MonitorAcquisition.h"
#include "measure/RecordingKind.h"
#include "measure/SamplingSettings.h"
#include "measure/Statistics.h"
#include "measure/ViewChoices.h"

namespace corvane {

// The one object every reading of the meter passes through. It keeps the
// latest value for the displays, thins the stream out to the chosen sample
// rate, feeds the statistics and the data file, and counts sample periods:
// each period ends with a statistics block, and the last one ends the
// recording and the statistics run. It also holds the meter's DeviceState
// (in a DeviceStateStore, for the meter link) and the main view's choices.
//
// Threads: the receive pump calls NewValue; the UI thread runs the commands
// and reads Snapshot(). One mutex guards the measurement state; DeviceState
// has the store's own lock, which is always taken (and released) before the
// engine's, never inside it. The notifier is called with no lock held. The
// data file is written under the engine's lock (that keeps its lines in
// order), so a reader may wait for the write of one line.
class AcquisitionEngine : public ReadingSink {
public:
    explicit AcquisitionEngine(Notifier& notifier, const TickSource& ticks = SystemTicks());
    AcquisitionEngine(const AcquisitionEngine&) = delete;
    AcquisitionEngine& operator=(const AcquisitionEngine&) = delete;

    DeviceStateStore& Store() { return store_; }
    const DeviceStateStore& Store() const { return store_; }

    // A reading: stored as rawValue, then thinned, recorded, added to the
    // statistics and counted against the period.
    void NewValue(float value) override;

    EngineSnapshot Snapshot() const;
    // The statistics window's once-a-second refresh: while a run is active
    // the progress it shows (seconds into the period, pulses per period) is
    // brought up to date and kept, so a stopped run keeps showing where it
    // stopped. Returns the snapshot the report is made from.
    EngineSnapshot RefreshStatisticsProgress();
    // "W" in power mode, "J" in energy mode.
    std::string UnitText() const;
    // Where the automatic scale search starts: the head's lowest power scale,
    // or -1 in energy mode.
    int LowestScaleIndex() const;
    // For the status bar: what keeps the data file from being written, "" when
    // every line has reached it.
    std::string RecordingFault() const;

    // Appends a statistics block to path while a statistics run is active
    // and the path is not empty; then, while the run is active, resets the
    // statistics for the next period.
    void WriteStatistics(const std::string& path);

    // "Start Saving Raw Data", "Start Saving Stat", "Start Saving Both": a new
    // recording appending to path. The statistics are not reset.
    void StartSaving(const std::string& path, RecordingKind kind);
    // "Stop Saving": the recording flags are cleared; filePath and the
    // statistics run stay.
    void StopSaving();
    // Statistics "Start": reset, restart the period count, run.
    void StartStatistics();
    // Statistics "Stop": the run ends; the values stay.
    void StopStatistics();

    // Data Sampling "Apply": the seven settings; nothing is restarted.
    void ApplySampling(const SamplingSettings& settings);
    // The settings file's part of the engine. Both end by clearing savingActive.
    SamplingRecord StoreSampling();
    void LoadSampling(const SamplingRecord& record);

    void SetView(const ViewChoices& view);

private:
    using Notices = std::vector<std::string>;

    // The rest run with mutex_ held; messages for the user go to notices.
    void ProcessValue(bool energyMode, Notices& notices);
    void ProcessPowerValue(Notices& notices);
    void ProcessEnergyValue(Notices& notices);
    void EndPeriod(Notices& notices);
    void WriteRawValue(bool energyMode, Notices& notices);
    void WriteStatisticsLocked(const std::string& path, Notices& notices);
    void AppendToFile(const std::string& path, const std::string& text, Notices& notices);
    void Restart();

    void Tell(const Notices& notices);
    bool EnergyMode() const;

    Notifier& notifier_;
    const TickSource& ticks_;
    DeviceStateStore store_;

    mutable std::mutex mutex_;  //!< Protects statistics_, acquisition_, rawValue_, view_, formatter_ and dataFile_.
    Statistics statistics_;
    MonitorAcquisition acquisition_;
    float rawValue_ = 0.0f;
    ViewChoices view_;
    DataFileFormatter formatter_;
    DataFileAppender dataFile_;
};

}  // namespace corvane
