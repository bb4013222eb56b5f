#pragma once

#include <string>
#include <string_view>

#include "base/Result.h"
#include "files/MeterSetup.h"

namespace corvane {

// The text of a set-up file (docs/setup-file.md tells it to users): UTF-8
// lines ended by "\n" (a reader takes "\r\n" too), in this shape:
//
//   corvane-setup 1
//   # A line whose first character that is not blank is # is a comment.
//   focus = 2
//
//   [meter]
//   port = /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K5Z3B-if00-port0
//   serial = 204711
//   layout = 0a000000...  (the 224-byte record, files/LayoutRecordCodec, as 448 hex digits)
//
//   [meter]
//   ...
//
//   [derived]
//   kind = percent
//   a = 1
//   b = 2
//
//   [combined]
//   interval_ms = 100
//   folder = /home/user/data
//
// The first line gives the format's version. Then, before any section, the
// focus; a [meter] section per meter, in order (meters are numbered from 1 in
// the file: focus, a and b name them so); a [derived] section per derived
// reading (kind: DerivedKeyword); at most one [combined]. A value is the rest
// of its line after the "=", spaces and tabs at both ends dropped; blank
// lines and comments go anywhere; a # after a value is part of the value.
inline constexpr std::string_view kMeterSetupMagic = "corvane-setup";
inline constexpr int kMeterSetupVersion = 1;

// The text of a set-up, every key written; BadData (CheckMeterSetup's) when a
// set-up file cannot hold the set-up as it is.
[[nodiscard]] Result<std::string> FormatMeterSetup(const MeterSetup& setup);

// The set-up a text holds, checked as CheckMeterSetup checks; the round trip
// ParseMeterSetup(FormatMeterSetup(x)) gives x back. Strict, so that no
// setting is lost to a typo: BadData for a first line other than the magic
// and version ("line 1: this set-up was written by a newer Corvane (set-up
// version 2); ..." for a later version), an unknown section or key, a key
// given twice in a section, a value that is not what its key takes, a
// missing layout, kind, a or b, a layout failing CheckLayoutRecord, or
// anything CheckMeterSetup refuses. The text names the line and what is wrong: "line 7: the layout is
// 446 hex digits, not 448." (only a set-up without any meter has no line to
// name).
[[nodiscard]] Result<MeterSetup> ParseMeterSetup(std::string_view text);

// True when firstBytes, the start of a file, begin with the first line of a
// set-up file of any version ("corvane-setup " and a digit), so that a file
// of a later version is told apart too and refused by ParseMeterSetup with
// its reason. A layout record never begins so: its first field, a frame
// coordinate, would be far beyond any screen.
bool IsMeterSetupHead(std::string_view firstBytes);

}  // namespace corvane
