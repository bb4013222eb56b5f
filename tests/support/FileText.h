#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace corvane::test {

// A file's bytes as they stand, and a file written with exactly these bytes.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace corvane::test
