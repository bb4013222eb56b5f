#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "apps/corvane-cli/AlarmOptions.h"
#include "apps/corvane-cli/CliSession.h"
#include "apps/corvane-cli/MqttOptions.h"
#include "apps/corvane-cli/WebOptions.h"
#include "measure/RecordingKind.h"
#include "measure/SamplingSettings.h"

namespace corvane::cli {

// Each command returns the process's exit status: 0 on success, 1 when the
// work failed (the reason is on standard error), 2 for a wrong argument, 3
// (kAlarmExitStatus) when --exit-on-alarm ended watch or record at an alarm.

int RunPorts();
int RunDetect(const std::vector<std::string>& ports);
int RunStatus(const ConnectOptions& connect, bool json);

struct WatchOptions {
    double seconds = 0;     // 0: until Ctrl-C
    double reconnect = 30;  // seconds to wait for a meter that went away; negative: until Ctrl-C
    bool dbm = false;
    int scale = -1;  // -1: automatic
    MqttCliOptions mqtt;
    WebCliOptions web;
    AlarmCliOptions alarms;
};
int RunWatch(const ConnectOptions& connect, const WatchOptions& options);

struct RecordOptions {
    std::string file;
    bool raw = false;
    bool stats = false;
    bool both = false;
    int rate = 0;
    int period = 10;
    std::string unit = "min";
    int periods = 0;  // 0: continuous
    bool timestamps = false;
    double seconds = 0;     // 0: until the periods end or Ctrl-C
    double reconnect = -1;  // seconds to wait for a meter that went away; negative: until Ctrl-C
    MqttCliOptions mqtt;
    WebCliOptions web;
    AlarmCliOptions alarms;  // with --combined too: each meter's session gets the limits
};
int RunRecord(const ConnectOptions& connect, const RecordOptions& options);
// What a recording of `record`'s options writes, and its sampling for a meter
// in energy mode or not (nothing for a period unit it does not know).
RecordingKind RecordKind(const RecordOptions& options);
std::optional<SamplingSettings> RecordSampling(const RecordOptions& options, bool energy);
// The local time of day, "10:31:02", as the lines of a lost meter and of an
// alarm say it: now, or at.
std::string LocalClockTime(std::time_t at = std::time(nullptr));

int RunSet(const ConnectOptions& connect, const std::string& setting, const std::string& value);
int RunSend(const ConnectOptions& connect, const std::string& text);
int RunSave(const ConnectOptions& connect, const std::string& file);
int RunApply(const ConnectOptions& connect, const std::string& file);
int RunInspect(const std::string& file);

}  // namespace corvane::cli
