/*
 * Lists the serial ports found under a tty class folder and picks which one to preselect.
 * ListSerialPorts keeps the entries that IsRealSerialDevice accepts, orders their names with
 * NaturalLess and cuts the list to kMaxListedPorts. PreselectedPort then looks up a remembered
 * name in that list, ignoring letter case.
 */
#include "serial/PortList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A ttyS entry exists for every possible legacy port; its "type" is 0 when
// no UART answers there.
bool HasUart(const fs::path& entry) {
    std::ifstream type(entry / "type");
    int value = 0;
    // A missing or unreadable type file fails the extraction and counts as no UART.
    return (type >> value) && value != 0;
}

bool IsRealSerialDevice(const fs::path& entry) {
    std::error_code error;
    if (!fs::exists(entry / "device", error)) return false;
    const std::string name = entry.filename().string();
    // Only names starting with ttyS need the UART check.
    if (name.rfind("ttyS", 0) == 0 && !HasUart(entry)) return false;
    return true;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (digitA && digitB) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
            const std::string numberA = a.substr(i, endA - i);
            const std::string numberB = b.substr(j, endB - j);
            // Dropping leading zeros makes runs compare by value. An all-zero run becomes empty,
            // so "00" equals "0".
            const std::string trimmedA = numberA.substr(std::min(numberA.find_first_not_of('0'), numberA.size()));
            const std::string trimmedB = numberB.substr(std::min(numberB.find_first_not_of('0'), numberB.size()));
            // A longer trimmed run is a larger number: "2" sorts before "10". Runs of equal length
            // compare as text, which matches numeric order.
            if (trimmedA.size() != trimmedB.size()) return trimmedA.size() < trimmedB.size();
            if (trimmedA != trimmedB) return trimmedA < trimmedB;
            // Equal values such as "01" and "1" skip both runs and go on comparing.
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name ran out, so the one with fewer characters left sorts first: "ttyS" precedes
    // "ttyS1", and equal names give false.
    return a.size() - i < b.size() - j;
}

std::vector<std::string> ListSerialPorts(const std::string& ttyClassFolder) {
    std::vector<std::string> ports;
    std::error_code error;
    // An unreadable folder leaves the iterator at its end and yields an empty list.
    for (const fs::directory_entry& entry : fs::directory_iterator(ttyClassFolder, error)) {
        if (IsRealSerialDevice(entry.path())) ports.push_back(entry.path().filename().string());
    }
    std::sort(ports.begin(), ports.end(), NaturalLess);
    // The cut comes after sorting, so the ports kept are the first in natural order.
    if (ports.size() > kMaxListedPorts) ports.resize(kMaxListedPorts);
    return ports;
}

int PreselectedPort(const std::vector<std::string>& ports, const std::string& remembered) {
    if (ports.empty()) return -1;
    const std::string wanted = Lower(remembered);
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (Lower(ports[i]) == wanted) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace corvane
