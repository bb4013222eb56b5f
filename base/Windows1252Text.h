#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Converts the program's 8-bit texts (Windows-1252, such as the micro prefix
// 0xB5) to UTF-8 for terminals and widgets. The five bytes that Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string ToUtf8FromWindows1252(std::string_view text);

}  // namespace corvane
