/*
 * Checks whether a meter answers on a port. The port is opened, then "*CSU" and "*VER" are each
 * written, the device is given a fixed time to answer, and whatever bytes have arrived are read in
 * one go. Every pause is cut into short sleeps so that the stop check is heard quickly. Once the
 * port was opened, it is closed before ProbePort returns.
 */
#include "protocol/PortProbe.h"

#include <algorithm>
#include <thread>

#include "protocol/MeterCommands.h"
#include "serial/SerialPort.h"

namespace corvane {
namespace {

using Clock = std::chrono::steady_clock;

// How often a pause looks whether the probe is to stop.
constexpr std::chrono::milliseconds kStopCheckInterval{5};

bool Stopped(const std::function<bool()>& stopRequested) { return stopRequested && stopRequested(); }

Error Cancelled(const std::string& nameOrPath) {
    return Fail(Failure::Cancelled, "The probe of " + nameOrPath + " was stopped.");
}

// Sleeps for `pause`, or less when a stop is requested. False when stopped.
bool PauseUnlessStopped(std::chrono::milliseconds pause, const std::function<bool()>& stopRequested) {
    const auto end = Clock::now() + pause;
    // Sleeps in slices of at most kStopCheckInterval, the last one shortened to the time left: a
    // 100 ms pause is about 20 sleeps of 5 ms.
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        if (Stopped(stopRequested)) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kStopCheckInterval, end - now));
    }
    return !Stopped(stopRequested);
}

// Writes the command, lets the device answer, and reads what came.
Result<std::string> Exchange(SerialPort& port, const std::string& nameOrPath, const std::string& command,
                             std::chrono::milliseconds answerTime, const std::function<bool()>& stopRequested) {
    const Status written = port.WriteString(command, stopRequested);
    if (!written.ok()) return written.error();
    if (!PauseUnlessStopped(answerTime, stopRequested)) return Cancelled(nameOrPath);
    // One read after the pause takes at most 511 bytes; anything that arrives later or runs longer
    // is not seen.
    char buffer[512] = {};
    const Result<std::size_t> read = port.ReadAvailable(buffer, sizeof buffer - 1);
    if (!read.ok()) return read.error();
    return std::string(buffer, read.value());
}

Status AskForMeter(SerialPort& port, const std::string& nameOrPath, std::chrono::milliseconds answerTime,
                   const std::function<bool()>& stopRequested) {
    const Result<std::string> stopped = Exchange(port, nameOrPath, StopStreamingCommand(), answerTime, stopRequested);
    // The answer to "*CSU" is read only to take it off the port; its text is not looked at.
    if (!stopped.ok()) return stopped.error();
    const Result<std::string> answer = Exchange(port, nameOrPath, VersionCommand().text, answerTime, stopRequested);
    if (!answer.ok()) return answer.error();
    // compare on a shorter answer simply differs, so an answer such as "Vers" counts as BadData,
    // not as a meter.
    if (answer.value().compare(0, 7, "Version") == 0) return Success();
    if (answer.value().empty()) return Fail(Failure::TimedOut, "Nothing answered on " + nameOrPath + ".");
    return Fail(Failure::BadData, "What answered on " + nameOrPath + " is not a meter.");
}

}  // namespace

Status ProbePort(const std::string& nameOrPath, std::chrono::milliseconds answerTime,
                 const std::function<bool()>& stopRequested) {
    // A stop asked before the call is heard without the port ever being opened.
    if (Stopped(stopRequested)) return Cancelled(nameOrPath);
    SerialPort port;
    const Status opened = port.Open(SerialPort::PortPath(nameOrPath));
    if (!opened.ok()) return opened;
    Status asked = AskForMeter(port, nameOrPath, answerTime, stopRequested);
    port.Close();
    return asked;
}

}  // namespace corvane
