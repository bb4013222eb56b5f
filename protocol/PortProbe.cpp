#include "protocol/PortProbe.h"

#include <thread>

#include "serial/SerialPort.h"

namespace corvane {
namespace {

std::string Exchange(SerialPort& port, const std::string& command, std::chrono::milliseconds answerTime) {
    char buffer[512] = {};
    port.WriteString(command);
    std::this_thread::sleep_for(answerTime);
    const int n = port.ReadAvailable(buffer, static_cast<int>(sizeof buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

bool ProbePort(const std::string& nameOrPath, std::chrono::milliseconds answerTime) {
    SerialPort port;
    if (port.Open(SerialPort::PortPath(nameOrPath), kMeterBaudRate, kNoParity, kOneStopBit, 8) == 0) return false;
    Exchange(port, "*CSU", answerTime);
    const std::string answer = Exchange(port, "*VER", answerTime);
    port.Close();
    return answer.compare(0, 7, "Version") == 0;
}

int FindMeter(const std::vector<std::string>& ports, const std::function<void(const std::string&)>& probing,
              std::chrono::milliseconds answerTime) {
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (probing) probing(ports[i]);
        if (ProbePort(ports[i], answerTime)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace corvane
