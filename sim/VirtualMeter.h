#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/MeterConfig.h"

namespace corvane::sim {

// Faults the virtual meter can inject into its answers. Keys are the
// four-character command names, such as "*VER". A command left unanswered
// or answered by an error line is not carried out either (no setting is
// stored, readings do not start); a late one is carried out when it is
// answered, and the commands after it wait their turn.
struct MeterFaults {
    std::vector<std::string> noReply;                             // commands left unanswered
    std::map<std::string, std::chrono::milliseconds> replyDelay;  // answered late
    std::map<std::string, std::string> errorReply;                // answered by this line instead ("E04")
    int readingsBeforeReply = 0;                                  // readings sent ahead of each reply
    bool garbageBeforeReply = false;                              // a line of garbage ahead of each reply
    bool nulBytesInReplies = false;                               // a NUL byte before each reply line
    // Each reply comes this long after a reading sent ahead of it: a reply
    // that a reading overtakes (0: none).
    std::chrono::milliseconds replyAfterReading{0};
    bool stopReading = false;  // takes no more bytes: the client's writes fill the line and stall
    bool streaming = false;    // sends readings from the moment the faults are set, asked or not
};

// A meter of our own on the master side of a pseudo-terminal: it speaks the
// meter's command and reply protocol so the real serial code path is used.
// All public operations are thread-safe.
//
// Modes: an energy head starts in energy mode and streams one reading per
// pulse once identified ("*F01"/"*F02") or after "*CAU"; "*CMW" is refused
// ("E03") by every other head; "*CMX" is acknowledged by every head and
// switches an energy head to power readings, while a photodiode head stays in
// its mode 2. "*ATT"/"*ATF" are acknowledged only by a photodiode head of
// version 3003 ("E06" otherwise). Unknown commands answer "E01". The readings
// follow a LaserSignal made from the configuration, one reading period (or
// pulse period) apart.
class VirtualMeter {
public:
    explicit VirtualMeter(MeterConfig config = {});
    ~VirtualMeter();
    VirtualMeter(const VirtualMeter&) = delete;
    VirtualMeter& operator=(const VirtualMeter&) = delete;

    // Opens the pseudo-terminal and starts serving. False (with ErrorText())
    // when no pseudo-terminal can be had.
    bool Start();
    // Stops serving and closes the master side: the client sees a hang-up,
    // and the device path leads nowhere until the meter is destroyed (its
    // number is not given to another terminal meanwhile).
    void Stop();
    std::string DevicePath() const;  // such as /dev/pts/7
    std::string ErrorText() const;

    void SetFaults(MeterFaults faults);
    void SetLevel(double level);

    // Raw injections, handed at once to the serving thread, which writes
    // them ahead of anything later (they never wait for a command).
    void SendRaw(const std::string& bytes);    // as they stand (NUL bytes included)
    void SendBurst(int readings);              // that many reading lines in one write
    void SendUnendedLine(std::size_t length);  // text that never gets its "\r\n"
    void GoAway();                             // the device disappears (as Stop)

    // Everything the client has written, in order, and the commands it
    // made of it (each with its argument, such as "*PWC01064").
    std::string Received() const;
    std::vector<std::string> Commands() const;
    void ClearReceived();
    bool WaitForCommand(const std::string& command, std::chrono::milliseconds timeout) const;

    bool Streaming() const;     // readings are being sent
    long ReadingsSent() const;  // reading lines handed to the port since Start
    int Wavelength() const;     // the meter's current settings
    int Mode() const;           // 0 power, 1 energy, 2 photodiode
    // The configuration as it stands now, with every setting that commands
    // have changed since (wavelength, trigger level, offset, ...).
    MeterConfig Settings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::sim
