#pragma once

#include <cstdio>
#include <string>

#include "session/SessionObserver.h"

namespace corvane::bench {

// A front end that hears nothing: benchmarks measure the reading path only.
class SilentObserver : public SessionObserver {
public:
    void Message(const std::string&) override {}
    void Warning(const std::string&) override {}
};

// `count` reading lines as the meter writes them ("0.012345\r\n", ...).
inline std::string ReadingLines(long count) {
    std::string bytes;
    char line[32];
    for (long i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "0.0%05ld\r\n", 12345 + i % 1000);
        bytes += line;
    }
    return bytes;
}

}  // namespace corvane::bench
