#pragma once

namespace corvane {

// Where every reading of the meter goes: the acquisition engine. Called on
// the receive pump's thread for each line that is a finite decimal number
// as a whole (ParseReading); must not block.
class ReadingSink {
public:
    virtual ~ReadingSink() = default;
    virtual void NewValue(float value) = 0;
};

}  // namespace corvane
