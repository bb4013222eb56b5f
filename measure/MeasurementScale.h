#pragma once

#include <string>

namespace corvane {

// One measurement scale: a full scale of range x multiplier, the unit prefix
// that goes with the multiplier and the printf formats that give its decimals.
// The unit letter ("W" or "J") is not part of the scale; callers append it.
// Texts are 8-bit; the micro prefix is the single byte 0xB5 (Windows-1252).
class MeasurementScale {
public:
    MeasurementScale() = default;
    MeasurementScale(float fullRange, float scaleMultiplier, std::string numberFormat, std::string preciseNumberFormat,
                     std::string unitPrefix);

    // range x multiplier, in single precision.
    float FullScale() const;

    // The value with its prefix in one text, such as "12.3 m"; "Out" when the
    // value (signed) lies above the full scale.
    void Format(std::string& out, float value, bool precise) const;

    // The number with its trailing blank ("12.3 ") and the prefix ("m") apart;
    // "Out" and an empty prefix when the absolute value lies above the full scale.
    void FormatSplit(std::string& number, std::string& prefixOut, float value, bool precise) const;

    // The scale's own name, such as "300 m" or "3.000 \xB5".
    void Label(std::string& out) const;

    float range = -1.0f;      // 1, 3, 10, 30, 100 or 300
    float multiplier = 1.0f;  // 1e-12 ... 1e6
    std::string format;       // "%.Nf %s": the number, a blank, the prefix
    std::string prefix;
    std::string preciseFormat;  // format with one more decimal

private:
    const std::string& FormatFor(bool precise) const;
    double Scaled(float value) const;
};

}  // namespace corvane
