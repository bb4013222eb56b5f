// Fuzz target: the layout record reader. Any bytes go through
// DecodeLayoutRecord and CheckLayoutRecord as a settings file's do, and a
// record that passes the check through ReloadCommands, as loading it would.
//
// What must hold: a record comes from 224 bytes or more and from nothing
// shorter; encoding it gives back the bytes it was read from, except the
// earlier copies of the offset (32, 36) and the multiplier (40), which take
// the value of the copy that was read (88, 92); a record that fails the check
// fails with BadData and a reason. For a record that passes: encoding and
// decoding give it back, and every command loading it sends is one the link
// has a reply handler for, four characters of name and at most eight of
// argument, whose argument means the record's value.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "files/LayoutRecord.h"
#include "files/LayoutRecordCheck.h"
#include "files/LayoutRecordCodec.h"
#include "protocol/MeterCommand.h"
#include "protocol/ReplyHandlers.h"

namespace {

using corvane::LayoutRecord;
using corvane::MeterCommand;

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "layout record: %s\n", what);
    std::abort();
}

// The bytes EncodeLayoutRecord gives for the record read from `bytes`.
corvane::LayoutRecordBytes AsEncoded(std::span<const std::uint8_t> bytes) {
    corvane::LayoutRecordBytes expected{};
    std::memcpy(expected.data(), bytes.data(), expected.size());
    std::memcpy(&expected[32], &expected[88], 4);  // the offset, read from 88
    std::memcpy(&expected[36], &expected[88], 4);
    std::memcpy(&expected[40], &expected[92], 4);  // the multiplier, read from 92
    return expected;
}

// The number an eight-character argument reads as, when all of it is one.
std::optional<double> ArgumentNumber(const std::string& argument) {
    char* end = nullptr;
    const double number = std::strtod(argument.c_str(), &end);
    if (end != argument.c_str() + argument.size() || !std::isfinite(number)) return std::nullopt;
    return number;
}

// The argument is cut to three significant digits, one for the smallest
// magnitudes: it stays within half the value of it, with its sign.
bool Means(const std::string& argument, float value) {
    const std::optional<double> number = ArgumentNumber(argument);
    const double wanted = static_cast<double>(value);
    return number && std::fabs(*number - wanted) <= 0.5 * std::fabs(wanted);
}

void CheckReloadCommand(const MeterCommand& command, const LayoutRecord& record) {
    Require(command.text.size() >= 4 && command.text.size() <= 12, "a reload command is not 4 + at most 8 characters");
    Require(corvane::FindResponseRow(command.text) != nullptr, "a reload command has no reply handler");
    Require(command.timeoutMs > 0, "a reload command waits no time for its reply");
    const std::string name = command.text.substr(0, 4);
    const std::string argument = command.text.substr(4);
    if (name == "*AOB" || name == "*OFF" || name == "*MUL") {
        Require(argument.size() == 8, "a number argument is not eight characters");
        const float value = name == "*AOB"   ? record.maxAnalogOutput
                            : name == "*OFF" ? -record.userOffset
                                             : record.userMultiplier;
        Require(Means(argument, value), "a number argument does not mean the record's value");
    } else if (name == "*PWC") {
        Require(argument.size() == 5 && std::atoi(argument.c_str()) == record.wavelength,
                "the wavelength argument is not the record's five digits");
    } else {
        Require(argument.empty(), "a switch command carries an argument");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<LayoutRecord> record = corvane::DecodeLayoutRecord(bytes);
    Require(record.has_value() == (size >= corvane::kLayoutRecordSize), "a record from the wrong number of bytes");
    if (!record) return 0;
    Require(corvane::EncodeLayoutRecord(*record) == AsEncoded(bytes), "encoding does not give back the bytes read");

    const corvane::Status check = corvane::CheckLayoutRecord(*record);
    if (!check.ok()) {
        Require(check.error().kind == corvane::Failure::BadData && !check.error().text.empty(),
                "a refused record has no BadData reason");
        return 0;
    }
    // Every real of a record that passes is finite, so == compares them all.
    Require(corvane::DecodeLayoutRecord(corvane::EncodeLayoutRecord(*record)) == *record,
            "a record that passes does not survive encoding");
    for (const MeterCommand& command : corvane::ReloadCommands(*record)) CheckReloadCommand(command, *record);
    return 0;
}
