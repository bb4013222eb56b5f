#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvane {

// DeviceState::mode of a photodiode head (0 is power, 1 energy).
inline constexpr int kPhotodiodeMode = 2;

// Our picture of the connected meter and its detector head. Written only by
// the reply handlers (and the connect exchange, which sets firmwareVersion to
// -1 before asking the version); nothing resets it on disconnect.
struct DeviceState {
    float userMultiplier = -1.0f;
    float userOffset = -1.0f;  // in the user's sign; the meter holds its negation
    int minScale = -1;         // lowest scale index the head offers
    int wavelength = -1;       // nm
    int wavelengthMask = 0;    // one bit per preset wavelength command
    float triggerLevel = -1.0f;
    float firmwareVersion = 0.0f;
    float maxAnalogOutput = -1.0f;
    int headVersion = 0;     // 3002 and 3003 choose other wavelength menus
    int mode = -1;           // 0 power, 1 energy, 2 photodiode
    int analogOutDelay = 0;  // seconds; 0 or less: not available
    int energyMode = 0;      // 1: readings are pulse energies (J)
    int anticipation = 1;
    int attenuator = 0;    // 1 on, 0 off, -1 not available
    int scaleShifted = 0;  // a head of the shifted families was seen
    std::string detectorName = "No Detector";
    std::string serialNumber = "N/A";
    std::string versionText;  // the whole "*VER" reply
};

// The meter's memory block as the "*CMD" dump reports it: 1024 words.
struct DeviceMemoryImage {
    static constexpr int kWords = 1024;
    std::array<std::uint16_t, kWords> words{};

    // Words 4 (low half) and 5 (high half).
    std::int32_t TypeCode() const;
    // The NUL-terminated text from word 6, the low byte of each word first.
    std::string Text() const;
};

}  // namespace corvane
