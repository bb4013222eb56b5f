#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "apps/corvane-cli/CliCommands.h"
#include "measure/DerivedReading.h"

namespace corvane::cli {

// `record PORT... --combined FILE.csv`: several meters at once, each on a
// session of its own, into one combined file (session/CombinedRecording),
// and with --raw, --stats or --both also each meter's own data file beside
// it, named by its serial number.
struct CombinedRecordOptions {
    std::vector<std::string> ports;   // 1 to 8
    std::string file;                 // the combined file
    int intervalMs = 100;             // the rows' interval
    std::vector<std::string> derive;  // "ratio", "db:3/1", ...: see DerivedReadingOfText
};

// The exit status: 0 when every meter was recorded to the end and every file
// written; 1 when a port did not open or its meter did not answer (the others
// are recorded all the same), a meter was lost at the end, or a file lacks
// lines; 2 for a wrong argument; 3 when --exit-on-alarm ended it at an alarm
// of any meter (each meter's session has the limits); the signal's when
// Ctrl-C came while the meters were being identified.
int RunCombinedRecord(const ConnectOptions& connect, const RecordOptions& record,
                      const CombinedRecordOptions& combined);

}  // namespace corvane::cli
