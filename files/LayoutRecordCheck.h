#pragma once

#include "base/Result.h"
#include "files/LayoutRecord.h"
#include "protocol/DeviceState.h"

namespace corvane {

// Success when every field holds a value this program could have written, so
// that loading the record sends the meter only what it can take and gives
// the windows only what they can show. Otherwise BadData naming the first
// field that does not, such as "the mode is 7; it must be 0, 1 or 2, or -1
// when not known." A record passes with:
// - the wavelength 0 to 99999 nm (what the five-digit command carries: a
//   head may report one outside the custom entry's range), or -1 when not
//   known; the mode 0, 1 or 2, or -1 when not known (DeviceState's values
//   before the meter has answered);
// - the four reals finite and below 1e10 in magnitude (CheckCommandValue);
// - the flags 0 or 1, the attenuator also -1 (not available);
// - the sample rate and the period unit 0 to 5, the total mode 0 or 1 (the
//   lists of the data sampling window);
// - every rectangle with right >= left and bottom >= top, its coordinates
//   within +-1,000,000; all zero is "no rectangle";
// - font heights 0 (the window keeps its font) to 400; scale indices -1 to 41.
// The sampling numbers, the analog output delay and the histogram's reserved
// field may hold any value.
[[nodiscard]] Status CheckLayoutRecord(const LayoutRecord& record);

// The meter's fields between the record and DeviceState. Copied into a
// record, a field the meter answered with a value that CheckLayoutRecord
// would refuse is stored as a fresh program holds it (-1, not known, for the
// wavelength and the mode; the fresh levels for a level; a flag other than 0
// as 1), so every record this program writes loads again.
void CopyFromDeviceState(const DeviceState& state, LayoutRecord& record);
void ApplyToDeviceState(const LayoutRecord& record, DeviceState& state);

}  // namespace corvane
