#pragma once

#include <string>

namespace corvane {

// printf-style formatting that always uses the C locale's numbers ("." as the
// decimal point, no grouping), whatever LC_NUMERIC the process has been given.
// The formats are the program's own fixed texts, never user input.

// One numeric conversion, such as "%.4f".
void FormatInClassicLocale(std::string& out, const char* format, double number);

// One numeric conversion and one text conversion, such as "%.2f %s".
void FormatInClassicLocale(std::string& out, const char* format, double number, const char* text);

}  // namespace corvane
