/*
 * Checks that ToUtf8FromWindows1252 passes ASCII and embedded NUL bytes through unchanged, maps
 * high bytes such as 0xB5 and 0x80–0x9F to their UTF-8 characters, and turns each of the five
 * unassigned bytes into U+FFFD.
 */
#include "base/Windows1252Text.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Windows1252TextTest, ConvertsToUtf8) {
    // The last case gives its length explicitly, because a string_view built from a bare literal
    // would stop at the embedded NUL.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"12.3 mW\r\n", "12.3 mW\r\n"},
        {"3.000 \xB5", "3.000 \xC2\xB5"},
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\x92", "\xE2\x80\x99"},  // right single quotation mark
        {"\x9F", "\xC5\xB8"},      // Y with diaeresis
        {"\x81\x8D\x8F\x90\x9D",   // undefined bytes
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const auto& [in, expected] : cases) {
        // EXPECT rather than ASSERT, so one failing case does not hide the others.
        EXPECT_EQ(ToUtf8FromWindows1252(in), expected);
    }
}

}  // namespace
}  // namespace corvane
