#pragma once

#include <string>

namespace corvane {

// How the core tells the user something. Calls come from any thread, the
// receive pump included, and must return without waiting for the user: the
// desktop program posts the text to its UI thread, the command-line program
// writes it to standard error, tests record it.
//
// Texts are UTF-8. Whoever puts the meter's own 8-bit text (Windows-1252,
// the micro sign 0xB5) into a message converts it first
// (ToUtf8FromWindows1252); system texts and file names are UTF-8 already.
class Notifier {
public:
    virtual ~Notifier() = default;
    // A message with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A warning from a reply of the meter (warning icon, OK button).
    virtual void ShowWarning(const std::string& text) = 0;
};

}  // namespace corvane
