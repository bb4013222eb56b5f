#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvane::sim {

// The detector head the virtual meter pretends to carry.
enum class HeadKind { Power, Energy, Photodiode };

// What the virtual meter is and how it behaves. Set before Start(); the
// fault fields may also be changed while it runs through the setters of
// VirtualMeter.
struct MeterConfig {
    HeadKind head = HeadKind::Power;
    float firmwareVersion = 1.25f;            // "*VER" answers "Version 1.25 ..."
    int headVersion = 3001;                   // "Version" key of the head information
    std::string name = "CV-30";               // "Name" key and "*NAM" reply ("QRM..." for a shifted head)
    std::string serialNumber = "S/N:204711";  // "*SNN" reply
    int imageTypeCode = 3001;                 // words 4 and 5 of the memory image ("*CMD")
    std::string imageText = "204711";         // text from word 6 of the memory image
    int wavelength = 1064;                    // nm
    int wavelengthMask = 0x3FFFF;             // "PWCStatus"
    int minWavelength = 190;                  // "*PWC" outside [min, max] answers "E04"
    int maxWavelength = 11000;
    int minScale = 12;  // "MinScale"
    float triggerLevel = 0.1f;
    float maxAnalogOutput = 1.0f;
    float userOffset = 0.0f;  // as the meter holds it
    float userMultiplier = 1.0f;
    bool anticipation = true;
    int attenuator = 0;
    int analogOutDelay = 0;  // seconds, set by "*AOD"

    double level = 0.0123;                          // mean reading, W or J
    double noise = 0.0;                             // relative noise, 0.01 = 1 %
    unsigned seed = 1;                              // noise generator seed, for repeatable runs
    std::chrono::milliseconds readingPeriod{100};   // power: 10 readings a second
    std::chrono::milliseconds pulsePeriod{1000};    // energy: one reading per pulse
    std::chrono::milliseconds zeroDuration{0};      // how long "*SOU" takes before its "ACK"
    std::chrono::milliseconds commandTimeout{500};  // a command not complete by then is dropped
};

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
    bool nulBytesInReplies = false;                               // a NUL byte inside each reply line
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
// version 3003 ("E06" otherwise). Unknown commands answer "E01".
class VirtualMeter {
public:
    explicit VirtualMeter(MeterConfig config = {});
    ~VirtualMeter();
    VirtualMeter(const VirtualMeter&) = delete;
    VirtualMeter& operator=(const VirtualMeter&) = delete;

    // Opens the pseudo-terminal and starts serving. False (with ErrorText())
    // when no pseudo-terminal can be had.
    bool Start();
    // Stops serving and closes the master side: the client sees a hang-up.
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

    bool Streaming() const;  // readings are being sent
    int Wavelength() const;  // the meter's current settings
    int Mode() const;        // 0 power, 1 energy, 2 photodiode
    // The configuration as it stands now, with every setting that commands
    // have changed since (wavelength, trigger level, offset, ...).
    MeterConfig Settings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::sim
