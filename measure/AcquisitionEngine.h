#pragma once

#include <mutex>
#include <string>

#include "base/Notifier.h"
#include "base/Result.h"
#include "base/TickSource.h"
#include "files/DataFileOutbox.h"
#include "measure/DataFileFormatter.h"
#include "measure/EngineSnapshot.h"
#include "measure/MonitorAcquisition.h"
#include "measure/ReadingHistory.h"
#include "measure/RecordingKind.h"
#include "measure/SamplingSettings.h"
#include "measure/Statistics.h"
#include "measure/ViewChoices.h"
#include "protocol/DeviceStateStore.h"
#include "protocol/ReadingSink.h"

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
// has the store's own lock. The data file is never opened or written under
// the engine's lock: under it the text is formatted and queued in the
// DataFileOutbox, and after releasing it the same thread flushes the outbox,
// which writes under the outbox's file lock. A file that does not answer
// therefore holds up the thread that writes (the pump, or a command of the UI)
// but never Snapshot(), RefreshStatisticsProgress(), UnitText(),
// LowestScaleIndex() or RecordingFault(), which take no file lock.
//
// Lock order: store, then engine, each released before the next; the outbox's
// queue lock and the reading history's lock may be taken under the engine's
// (both are leaves); the file lock only with neither the store's nor the
// engine's held, and never the engine's while it is held. The notifier is
// called with no lock held. A reader of Readings() takes the history's lock
// alone.
class AcquisitionEngine : public ReadingSink {
public:
    explicit AcquisitionEngine(Notifier& notifier, const TickSource& ticks = SystemTicks());
    AcquisitionEngine(const AcquisitionEngine&) = delete;
    AcquisitionEngine& operator=(const AcquisitionEngine&) = delete;

    DeviceStateStore& Store() { return store_; }
    const DeviceStateStore& Store() const { return store_; }

    // A reading: stored as rawValue and in the reading history, then thinned,
    // recorded, added to the statistics and counted against the period.
    void NewValue(float value) override;

    // Every reading received, before thinning, numbered in order; a statistics
    // run's readings start at EngineSnapshot::statisticsRunStart.
    const ReadingHistory& Readings() const { return readings_; }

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
    // For the status bar: Success while every line has reached the data file,
    // otherwise what keeps it from being written (DataFileAppender::Fault).
    // Never waits for a write.
    Status RecordingFault() const;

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
    // Loading a settings file: the seven settings as stored, and a recording
    // in progress ends as "Stop Saving" ends it, since its lines would change
    // form part way. (Saving a settings file reads Snapshot() and leaves a
    // recording running.)
    void LoadSampling(const SamplingRecord& record);

    void SetView(const ViewChoices& view);

private:
    // These run with mutex_ held; queued is set when text went to the outbox.
    void ProcessValue(bool energyMode, bool& queued);
    void ProcessPowerValue(bool& queued);
    void ProcessEnergyValue(bool& queued);
    void EndPeriod(bool& queued);
    void WriteRawValue(bool energyMode, bool& queued);
    void WriteStatisticsLocked(const std::string& path, bool& queued);
    void AppendToFile(const std::string& path, const std::string& text, bool& queued);
    void Restart();

    // With no lock held: writes what the outbox holds and tells the user
    // what went wrong.
    void FlushDataFile();
    bool EnergyMode() const;

    Notifier& notifier_;
    const TickSource& ticks_;
    DeviceStateStore store_;

    mutable std::mutex mutex_;  //!< Protects statistics_, acquisition_, rawValue_, view_, formatter_, recording_,
                                //!< statisticsRunStart_.
    Statistics statistics_;
    MonitorAcquisition acquisition_;
    float rawValue_ = 0.0f;
    ViewChoices view_;
    DataFileFormatter formatter_;
    RecordingProgress recording_;
    std::uint64_t statisticsRunStart_ = 0;

    ReadingHistory readings_;  // has its own lock, a leaf

    DataFileOutbox dataFile_;  // has its own locks, see the class note
};

}  // namespace corvane
