#pragma once

#include "files/RecordingSidecar.h"
#include "report/DataFileContents.h"

namespace corvane {

// The description, in a data file's sidecar, of the recording a run of
// readings belongs to, or nullptr when none fits. A description holds the
// file's bytes from its dataFileStart up to its dataFileEnd (without an end:
// up to the next description's start, or the end of the file); it fits when
// the run's first and last reading lie there and its time stamps agree with
// the run's; of two that fit, the later. Runs that a description cannot tell apart (recordings without
// time stamps one after another, read as one) fit none.
const RecordingDescription* DescriptionOfRun(const RecordingSidecar& sidecar, const ReadingRun& run);

}  // namespace corvane
