#pragma once

namespace corvane {

// The main view's display choices, kept by the acquisition engine so that the
// settings files store them with the rest of the measurement state.
struct ViewChoices {
    int viewScaleIndex = -1;  // scale of the main view; -1 automatic
    int viewAutoScale = 1;    // flag: the main view chooses its scale
    int powerInDbm = 0;       // flag: power is shown in dBm instead of W

    bool operator==(const ViewChoices&) const = default;
};

}  // namespace corvane
