#pragma once

#include <string>

#include "base/Result.h"
#include "files/LayoutRecord.h"

namespace corvane {

// The layout record's files: settings files (the record, perhaps followed by
// other data) and the default layout file (the record alone).

// Reads the whole record before anything is decoded, so a short file yields
// no record at all; never creates the file. Fails with NotFound when there is
// no such file, BadData when the file is a data file (a recording: its first
// bytes are data-file lines, IsDataFileHead) or a set-up file of several
// meters (IsMeterSetupHead; files/MeterSetupFile.h reads it), either told
// before any field, when it ends before 224 bytes (an empty file included:
// see IsEmptyLayoutFile) or when a field fails CheckLayoutRecord ("<path>:
// the mode is 7; ..."), OsError with errno when it cannot be opened or read.
// The text names the file and the reason.
[[nodiscard]] Result<LayoutRecord> ReadLayoutRecord(const std::string& path);
// The same without CheckLayoutRecord: the record as stored, for showing a
// file whatever it holds. Never for loading.
[[nodiscard]] Result<LayoutRecord> ReadLayoutRecordAsStored(const std::string& path);

// True when path is a regular file of 0 bytes. Start-up skips such a default
// layout without a message, while any other file that ends early is reported;
// ReadLayoutRecord gives both the same BadData and text, so that the command
// line keeps one message for a file that is too short. Creates nothing.
[[nodiscard]] bool IsEmptyLayoutFile(const std::string& path);

enum class WriteMode {
    KeepTail,  // settings files: bytes after the record in a longer file stay
    Truncate,  // the default layout file: created afresh
};

// Writes the record at the start of the file, creating it when missing. Fails
// with OsError (errno in osCode); the text names the file and the reason.
[[nodiscard]] Status WriteLayoutRecord(const std::string& path, const LayoutRecord& record, WriteMode mode);

// Where the default layout lives: $CORVANE_LAYOUT_FILE when set, else
// $XDG_CONFIG_HOME/Tarvento/DefaultNelvo.dat, else
// ~/.config/Tarvento/DefaultNelvo.dat. Creates nothing.
std::string DefaultLayoutPath();
// Writes the default layout file afresh, creating its folder when missing.
// Fails as WriteLayoutRecord does, or with OsError when the folder cannot be
// created.
[[nodiscard]] Status WriteDefaultLayout(const LayoutRecord& record);

}  // namespace corvane
