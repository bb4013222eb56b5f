#pragma once

#include <chrono>
#include <string>

namespace corvane::sim {

// The detector head the virtual meter pretends to carry.
enum class HeadKind { Power, Energy, Photodiode };

// What the virtual meter is and how it behaves. Set before Start(); the
// fault fields may also be changed while it runs through the setters of
// VirtualMeter.
//
// By default the readings look like a real laser's: a little noise on each
// reading, a slow smooth drift over minutes, now and then a small step of the
// level, and pulse-to-pulse scatter on an energy head. Steady() (or
// MakeSteady()) gives a constant reading instead. The same seed gives the same
// readings.
struct MeterConfig {
    HeadKind head = HeadKind::Power;
    float firmwareVersion = 1.25f;            // "*VER" answers "Version 1.25 ..."
    int headVersion = 3001;                   // "Version" key of the head information
    std::string name = "CV-30";               // "Name" key and "*NAM" reply ("QRM..." for a shifted head)
    std::string serialNumber = "S/N:204711";  // "*SNN" reply
    int imageTypeCode = 3001;                 // words 4 and 5 of the memory image ("*CMD")
    std::string imageText = "204711";         // text from word 6 of the memory image
    int wavelength = 1064;                    // nm
    int wavelengthMask = 0x3FFFF;             // "PWCStatus"
    int minWavelength = 190;                  // "*PWC" outside [min, max] answers "E04"
    int maxWavelength = 11000;
    int minScale = 12;  // "MinScale"
    float triggerLevel = 0.1f;
    float maxAnalogOutput = 1.0f;
    float userOffset = 0.0f;  // as the meter holds it
    float userMultiplier = 1.0f;
    bool anticipation = true;
    int attenuator = 0;
    int analogOutDelay = 0;  // seconds, set by "*AOD"

    // The signal. Relative amounts are fractions of the level: 0.01 = 1 %.
    double level = 0.0123;       // mean reading, W or J
    double noise = 0.003;        // relative noise of each reading (standard deviation)
    double drift = 0.004;        // relative reach of the slow drift, either side of the level
    double stepSize = 0.005;     // relative size of a step of the level (0: no steps)
    double pulseScatter = 0.03;  // relative pulse-to-pulse scatter of energy readings
    unsigned seed = 1;           // seed of the signal's generator, for repeatable runs

    std::chrono::milliseconds driftPeriod{std::chrono::minutes{5}};  // typical time of one swing of the drift
    std::chrono::milliseconds stepEvery{std::chrono::minutes{4}};    // mean time between two steps
    std::chrono::microseconds readingPeriod{100000};                 // power: 10 readings a second
    std::chrono::milliseconds pulsePeriod{1000};                     // energy: one reading per pulse
    std::chrono::milliseconds zeroDuration{0};                       // how long "*SOU" takes before its "ACK"
    std::chrono::milliseconds commandTimeout{500};                   // a command not complete by then is dropped

    // Makes every reading the level: no noise, drift, steps or scatter.
    void MakeSteady() {
        noise = 0.0;
        drift = 0.0;
        stepSize = 0.0;
        pulseScatter = 0.0;
    }

    // The default meter with a constant reading.
    static MeterConfig Steady() {
        MeterConfig config;
        config.MakeSteady();
        return config;
    }

    // The meter at `index` of several run at once (0: the default meter):
    // serial number 204711 + index, in the "*SNN" reply and the memory
    // image alike, and a signal of its own.
    static MeterConfig Numbered(int index) {
        MeterConfig config;
        const std::string serial = std::to_string(204711 + index);
        config.serialNumber = "S/N:" + serial;
        config.imageText = serial;
        config.seed = 1u + static_cast<unsigned>(index);
        return config;
    }
};

}  // namespace corvane::sim
