#pragma once

#include <optional>
#include <string>

#include "base/Result.h"
#include "files/RecordingSidecar.h"

namespace corvane {

// Keeps the sidecar of the recording being written up to date: the
// recording's description is added when it begins and its end filled in when
// it ends, each time the whole sidecar written anew (WriteRecordingSidecar).
// The data file's writer thread (DataFileOutbox) is its only user, in order
// with the data file's lines: it asks the disk and may wait on it.
//
// A sidecar that cannot be read or is no sidecar of this format is replaced
// by one that holds the new recording only, and the user is told when it has
// been. A sidecar
// that cannot be written never stops the recording; it is tried again once
// the data file has taken lines, and then the user is told, once per
// recording (while the data file takes nothing either, its own failure is
// what the user hears); its end tries again.
class RecordingSidecarWriter {
public:
    // A recording into dataFile begins. Its dataFileStart is the data file's
    // size now (0 while there is none); a data file shorter than the
    // recordings the sidecar describes was replaced or cut since, and their
    // descriptions are dropped.
    Status Begin(const std::string& dataFile, RecordingDescription description);
    // The data file has just taken lines: a sidecar the recording's begin
    // could not write is tried again, once.
    void DataFileWritten();
    // The recording of the last Begin ends, its dataFileEnd the data file's
    // size now. Does nothing when no recording is described.
    Status End(RecordingEnd end);

    // What the user must read about the calls since the last TakeMessage().
    std::optional<std::string> TakeMessage();

private:
    // Whether a write that fails is told (once per recording), and how.
    enum class Telling { No, WhileRecording, AtEnd };
    Status Write(Telling tell);
    void Tell(const std::string& text);

    std::string dataFile_;
    std::string path_;  // empty: no recording described
    RecordingSidecar sidecar_;
    bool unwritten_ = false;               // the last write failed
    bool triedAgain_ = false;              // after the data file took lines
    bool told_ = false;                    // the user heard this recording's sidecar cannot be written
    std::optional<std::string> replaced_;  // why the sidecar there could not be read, until it is replaced
    std::optional<std::string> message_;
};

}  // namespace corvane
