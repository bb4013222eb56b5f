#include "files/RecordingSidecarWriter.h"

#include <sys/stat.h>

#include <utility>

namespace corvane {
namespace {

// The file's size in bytes, or 0 when it is not there (or cannot be asked).
std::uint64_t FileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t LastByteDescribed(const RecordingSidecar& sidecar) {
    const RecordingDescription& last = sidecar.recordings.back();
    return last.end ? last.end->dataFileEnd : last.dataFileStart;
}

}  // namespace

Status RecordingSidecarWriter::Begin(const std::string& dataFile, RecordingDescription description) {
    dataFile_ = dataFile;
    path_ = RecordingSidecarPath(dataFile);
    triedAgain_ = false;
    told_ = false;
    replaced_.reset();
    Result<RecordingSidecar> existing = ReadRecordingSidecar(path_);
    if (existing.ok()) {
        sidecar_ = std::move(existing).value();
    } else {
        sidecar_ = {};
        // Told once it has been replaced.
        if (existing.error().kind != Failure::NotFound) replaced_ = existing.error().text;
    }
    description.dataFileStart = FileSize(dataFile);
    description.end.reset();
    // A data file shorter than the recordings described was replaced or cut
    // since: what they say is of a file that is no more.
    if (!sidecar_.recordings.empty() && description.dataFileStart < LastByteDescribed(sidecar_)) sidecar_ = {};
    sidecar_.recordings.push_back(std::move(description));
    return Write(Telling::No);
}

void RecordingSidecarWriter::DataFileWritten() {
    if (!unwritten_ || triedAgain_ || path_.empty()) return;
    triedAgain_ = true;
    (void)Write(Telling::WhileRecording);  // told, if it fails
}

Status RecordingSidecarWriter::End(RecordingEnd end) {
    if (path_.empty() || sidecar_.recordings.empty()) return Success();
    end.dataFileEnd = FileSize(dataFile_);
    // A data file that took no line has told the user already why.
    const Telling tell = end.linesWritten > 0 ? Telling::AtEnd : Telling::No;
    sidecar_.recordings.back().end = std::move(end);
    const Status written = Write(tell);
    path_.clear();
    sidecar_ = {};
    return written;
}

std::optional<std::string> RecordingSidecarWriter::TakeMessage() { return std::exchange(message_, std::nullopt); }

Status RecordingSidecarWriter::Write(Telling tell) {
    const Status written = WriteRecordingSidecar(path_, sidecar_);
    unwritten_ = !written.ok();
    if (written.ok() && replaced_) {
        Tell(*replaced_ + " It is replaced by one that describes this recording.");
        replaced_.reset();
    }
    if (unwritten_ && tell != Telling::No && !told_) {
        told_ = true;
        Tell("The recording's description " + path_ + " cannot be written: " + written.error().text +
             (tell == Telling::WhileRecording ? "\r\nThe recording goes on." : ""));
    }
    return written;
}

void RecordingSidecarWriter::Tell(const std::string& text) {
    if (message_) {
        *message_ += "\r\n\r\n" + text;
    } else {
        message_ = text;
    }
}

}  // namespace corvane
