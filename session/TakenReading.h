#pragma once

namespace corvane {

// A reading the session took from the meter, as its listeners hear it.
struct TakenReading {
    float value = 0.0f;                // as the engine took it
    double secondsSinceConnect = 0.0;  // since the port was last opened (a meter that came back: reopened)
    bool energy = false;               // a pulse energy in J; otherwise a power in W
};

}  // namespace corvane
