/*
 * Reads the type code and the text out of the raw memory words of a meter's dump.
 */
#include "protocol/DeviceState.h"

namespace corvane {

std::int32_t DeviceMemoryImage::TypeCode() const {
    const std::uint32_t code = static_cast<std::uint32_t>(words[4]) | (static_cast<std::uint32_t>(words[5]) << 16);
    return static_cast<std::int32_t>(code);
}

std::string DeviceMemoryImage::Text() const {
    std::string text;
    // Stops at the first zero byte or after the last word, so a text without a terminator is read
    // to the end.
    for (int i = 6; i < kWords; ++i) {
        const char low = static_cast<char>(words[i] & 0xFF);
        if (low == '\0') break;
        text.push_back(low);
        const char high = static_cast<char>(words[i] >> 8);
        if (high == '\0') break;
        text.push_back(high);
    }
    return text;
}

}  // namespace corvane
