#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/Notifier.h"
#include "base/Result.h"
#include "base/TickSource.h"
#include "files/DataFileLineWriter.h"
#include "files/DataFileOutbox.h"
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
// Threads and lock order: docs/ARCHITECTURE.md, "Threads and locks". In
// short: the receive pump calls NewValue, the session changes the rest and
// any thread reads Snapshot(); the data file is written by the
// DataFileOutbox's own thread, so a file that does not answer holds up
// nobody but StopSaving() and the destructor, each at most the outbox's
// patience.
class AcquisitionEngine : public ReadingSink {
public:
    explicit AcquisitionEngine(Notifier& notifier, const TickSource& ticks = SystemTicks(),
                               DataFileOutboxOptions dataFile = {});
    // A recording that ends with the meter away says so in its file.
    ~AcquisitionEngine();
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
    // otherwise what keeps it from being written (DataFileOutbox::Fault: the
    // file's own fault, a file that does not answer, lines lost waiting).
    // Never waits for a write.
    Status RecordingFault() const;
    // Tests: waits, without a bound, until every line queued so far has been
    // tried and what went wrong has been told.
    void WaitForDataFile() const;

    // Appends a statistics block to path while a statistics run is active
    // and the path is not empty; then, while the run is active, resets the
    // statistics for the next period.
    void WriteStatistics(const std::string& path);

    // The program that records, for the sidecar of each data file ("corvane",
    // "0.1.0"): the front end's to say, since only it knows its version.
    void SetProgram(std::string name, std::string version);

    // "Start Saving Raw Data", "Start Saving Stat", "Start Saving Both": a new
    // recording appending to path, described in the sidecar beside it
    // (files/RecordingSidecar.h: the meter, the unit, the sampling; its end
    // and its lines when it ends). The statistics are not reset. A path that
    // is there but is no regular file (a FIFO, a device, a folder) is refused
    // (CheckDataFilePath), and nothing changes.
    Status StartSaving(const std::string& path, RecordingKind kind);
    // "Stop Saving": the recording flags are cleared; filePath and the
    // statistics run stay. Lines still waiting are tried once more, and the
    // stop waits for them, at most the outbox's patience: a file that does not
    // answer by then shows in RecordingFault().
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

    // ---- the meter going away and coming back -------------------------------
    // The meter went away (at the wall-clock time given, for the cause
    // given: "its port went away"): the statistics period in progress ends
    // here, its block written as at a period's end, and a recording in
    // progress stays on, waiting for the meter. Nothing happens while a gap
    // is open already.
    void MeterLost(std::chrono::system_clock::time_point at, std::string cause = {});
    // The meter is back: the recording that was on when it went away gets a
    // line "# meter lost at ..., back at ... (7.2 s)", its time stamps move on
    // by the gap, and a new statistics period starts with the next reading.
    // A recording that ended during the gap got "# meter lost at ... (cause)"
    // when it ended. Nothing happens without an open gap.
    void MeterBack(std::chrono::system_clock::time_point at);
    // A gap is open: the meter went away and has not come back.
    bool MeterAway() const;

    // A note line (a comment, "# ...\r\n", such as an alarm's) for the
    // recording in progress, in order with its readings; nothing without one.
    void NoteInRecording(const std::string& line);

private:
    struct Gap {
        std::time_t lostAt = 0;      // wall clock, for the file
        std::uint32_t lostTick = 0;  // for its length
        bool inRecording = false;    // the recording that was on has not ended since
        std::string cause;           // why the meter went away, for the file
    };
    // The recording ends: one that ends during a gap says so. With mutex_ held.
    void EndRecordingLocked();
    // The recording in progress, if any, ends (EndRecordingLocked), and its
    // description gets its end once its last lines are written; the
    // recording's flags stay for the caller. With mutex_ held.
    void CloseRecordingLocked();
    // The data file while a recording runs; empty otherwise. With mutex_ held.
    std::string RecordingPathLocked() const;

    // These run with mutex_ held.
    void ProcessValue(bool energyMode);
    void ProcessPowerValue();
    void ProcessEnergyValue();
    void EndPeriod();
    void WriteRawValue(bool energyMode);
    void WriteStatisticsLocked(const std::string& path);
    void AppendToFile(const std::string& path, const std::string& text);
    void Restart();

    bool EnergyMode() const;

    const TickSource& ticks_;
    DeviceStateStore store_;

    mutable std::mutex mutex_;  //!< Protects statistics_, acquisition_, rawValue_, view_, lineWriter_, recording_,
                                //!< statisticsRunStart_, gap_, programName_, programVersion_.
    Statistics statistics_;
    MonitorAcquisition acquisition_;
    float rawValue_ = 0.0f;
    ViewChoices view_;
    DataFileLineWriter lineWriter_;
    RecordingProgress recording_;
    std::uint64_t statisticsRunStart_ = 0;
    std::optional<Gap> gap_;  //!< Protected by mutex_.
    std::string programName_;
    std::string programVersion_;

    ReadingHistory readings_;  // has its own lock, a leaf

    DataFileOutbox dataFile_;  // has its own lock and thread, see the class note; goes first
};

}  // namespace corvane
