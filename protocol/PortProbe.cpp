#include "protocol/PortProbe.h"

#include <thread>

#include "serial/SerialPort.h"

namespace corvane {
namespace {

// Writes the command, lets the device answer, and reads what came.
Result<std::string> Exchange(SerialPort& port, const std::string& command, std::chrono::milliseconds answerTime) {
    const Status written = port.WriteString(command);
    if (!written.ok()) return written.error();
    std::this_thread::sleep_for(answerTime);
    char buffer[512] = {};
    const Result<std::size_t> read = port.ReadAvailable(buffer, sizeof buffer - 1);
    if (!read.ok()) return read.error();
    return std::string(buffer, read.value());
}

Status AskForMeter(SerialPort& port, const std::string& nameOrPath, std::chrono::milliseconds answerTime) {
    const Result<std::string> stopped = Exchange(port, "*CSU", answerTime);
    if (!stopped.ok()) return stopped.error();
    const Result<std::string> answer = Exchange(port, "*VER", answerTime);
    if (!answer.ok()) return answer.error();
    if (answer.value().compare(0, 7, "Version") == 0) return Success();
    if (answer.value().empty()) return Fail(Failure::TimedOut, "Nothing answered on " + nameOrPath + ".");
    return Fail(Failure::BadData, "What answered on " + nameOrPath + " is not a meter.");
}

}  // namespace

Status ProbePort(const std::string& nameOrPath, std::chrono::milliseconds answerTime) {
    SerialPort port;
    const Status opened = port.Open(SerialPort::PortPath(nameOrPath));
    if (!opened.ok()) return opened;
    Status asked = AskForMeter(port, nameOrPath, answerTime);
    port.Close();
    return asked;
}

Result<std::size_t> FindMeter(const std::vector<std::string>& ports,
                              const std::function<void(const std::string&)>& probing,
                              std::chrono::milliseconds answerTime) {
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (probing) probing(ports[i]);
        if (ProbePort(ports[i], answerTime).ok()) return i;
    }
    return Fail(Failure::NotFound, "No meter answered on the ports probed.");
}

}  // namespace corvane
