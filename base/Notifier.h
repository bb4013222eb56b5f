#pragma once

#include <string>

namespace corvane {

// How the core tells the user something. Calls come from any thread, the
// receive pump included, and must return without waiting for the user: the
// desktop program posts the text to its UI thread, the command-line program
// writes it to standard error, tests record it.
class Notifier {
public:
    virtual ~Notifier() = default;
    // A message with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A warning from a reply of the meter (warning icon, OK button).
    virtual void ShowWarning(const std::string& text) = 0;
};

}  // namespace corvane
