#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "measure/DerivedReading.h"
#include "presentation/MainViewText.h"

namespace corvane {

// The large number and unit of a derived reading, as the main view writes a
// reading (8-bit texts): a ratio with four significant digits ("2.5",
// "0.001234"), in % and in dB with two decimals ("250.00" "%", "-3.98"
// "dB"), a difference or a sum scaled like a reading ("30.0 " "mW"). An
// em dash with no unit when there is no value: a side has no fresh reading.
MainViewText FormatDerived(DerivedKind kind, std::optional<double> value, std::string_view unit);

// The em dash (8-bit) that stands for a derived reading that cannot be had.
inline constexpr std::string_view kNoDerivedValue = "\x97";

}  // namespace corvane
