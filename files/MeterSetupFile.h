#pragma once

#include <cstddef>
#include <string>

#include "base/Result.h"
#include "files/MeterSetup.h"

namespace corvane {

// Set-up files (files/MeterSetupFormat.h) on disk. A set-up file is text; a
// settings file of one meter is the 224-byte layout record
// (files/LayoutRecordFile.h). IsMeterSetupFile tells them apart.

// The longest set-up file read: eight meters on long by-id ports take about 5 KB.
inline constexpr std::size_t kLongestMeterSetup = 1024 * 1024;

// Writes the set-up whole (files/WholeFile.h): a crash leaves the old file or
// the new one, never half a set-up. BadData when the set-up fails
// CheckMeterSetup (nothing is written); OsError with errno. The text names the
// file.
[[nodiscard]] Status WriteMeterSetup(const std::string& path, const MeterSetup& setup);

// Reads the set-up at path. NotFound when there is no such file; BadData when
// it is no regular file (a FIFO is never waited on), is over
// kLongestMeterSetup, or its text fails ParseMeterSetup ("<path>: line 7:
// ..."); OsError with errno when it cannot be opened or read. The text names
// the file.
[[nodiscard]] Result<MeterSetup> ReadMeterSetup(const std::string& path);

// True when path is a regular file whose first bytes are a set-up file's
// (IsMeterSetupHead, of any version); false for anything else, a file that
// cannot be read included. Reads only the first bytes.
[[nodiscard]] bool IsMeterSetupFile(const std::string& path);

}  // namespace corvane
