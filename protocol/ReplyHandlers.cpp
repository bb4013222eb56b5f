/*
 * Interprets the meter's replies to the pending command. FindResponseRow picks a handler by the
 * command's first four characters, and each handler reads the line into the ReplyContext's state,
 * memory image and warnings. A handler sets replyNotFinished to keep the command pending for the
 * next line. That is how readings that arrive in between, and the many lines of a memory dump, are
 * passed over. IsReplyLine is the test that separates reply lines from everything else.
 */
#include "protocol/ReplyHandlers.h"

#include <cstdlib>
#include <cstring>

#include "base/ClassicLocale.h"
#include "protocol/LineSplitter.h"

namespace corvane {

// The text after the four-character command name: "*TLC0.5" gives "0.5", and a command of four
// characters or fewer gives an empty argument.
std::string ReplyContext::Argument() const {
    return pendingCommand.size() > 4 ? std::string(pendingCommand.substr(4)) : std::string();
}

bool IsErrorReply(const std::string& line) {
    return line.size() == 3 && line[0] == 'E' && line[1] == '0' && line[2] >= '1' && line[2] <= '7';
}

// Besides the whole replies "ACK" and "E01" to "E07", lines are recognised by how they start;
// anything else, a reading included, is not a reply.
bool IsReplyLine(const std::string& line) {
    if (line.empty()) return false;
    static constexpr const char* kWholeLines[] = {"ACK", "E01", "E02", "E03", "E04", "E05", "E06", "E07"};
    for (const char* reply : kWholeLines) {
        if (line == reply) return true;
    }
    static constexpr const char* kBeginnings[] = {"Version", ":1", ":0", "S/N:"};
    for (const char* beginning : kBeginnings) {
        if (line.rfind(beginning, 0) == 0) return true;
    }
    return false;
}

namespace {

// The common first step: a line that is no reply (a reading that arrived
// while the command was pending) keeps the command pending.
bool AcceptReply(ReplyContext& c, const std::string& line) {
    if (IsReplyLine(line)) return true;
    c.replyNotFinished = true;
    return false;
}

// Handlers of the commands whose "ACK" stores what was sent.
template <void (*Store)(ReplyContext&)>
void OnAcknowledged(ReplyContext& c, const std::string& line) {
    // Only "ACK" stores the argument; an error reply ends the command with the state unchanged.
    if (AcceptReply(c, line) && line == "ACK") Store(c);
}

void StoreWavelength(ReplyContext& c) { c.state.wavelength = CAtoi(c.Argument()); }
void StoreTriggerLevel(ReplyContext& c) { c.state.triggerLevel = static_cast<float>(CAtof(c.Argument())); }
void StoreMaxAnalogOutput(ReplyContext& c) { c.state.maxAnalogOutput = static_cast<float>(CAtof(c.Argument())); }
void StoreAnalogOutDelay(ReplyContext& c) { c.state.analogOutDelay = TruncateToInt(CAtof(c.Argument())); }
// The meter holds the offset negated; "0.0f -" keeps a zero offset from reading as -0.
void StoreUserOffset(ReplyContext& c) { c.state.userOffset = 0.0f - static_cast<float>(CAtof(c.Argument())); }
void StoreUserMultiplier(ReplyContext& c) { c.state.userMultiplier = static_cast<float>(CAtof(c.Argument())); }
void StoreNothing(ReplyContext&) {}
void StoreEnergyMode(ReplyContext& c) {
    c.state.energyMode = 1;
    c.state.mode = 1;
}
void StorePowerMode(ReplyContext& c) {
    c.state.energyMode = 0;
    c.state.mode = 0;
}
void StoreAnticipationOn(ReplyContext& c) { c.state.anticipation = 1; }
void StoreAnticipationOff(ReplyContext& c) { c.state.anticipation = 0; }
void StoreAttenuatorOn(ReplyContext& c) { c.state.attenuator = 1; }
void StoreAttenuatorOff(ReplyContext& c) { c.state.attenuator = 0; }

// An "E04" adds the wavelength warning; other error replies end the command silently.
void OnWavelength(ReplyContext& c, const std::string& line) {
    if (!AcceptReply(c, line)) return;
    if (line == "ACK") StoreWavelength(c);
    else if (line == "E04") c.warnings.emplace_back(kWavelengthNotAvailable);
}

void OnPowerMode(ReplyContext& c, const std::string& line) {
    if (!AcceptReply(c, line)) return;
    if (line == "ACK") StorePowerMode(c);
    else if (line == "E03") c.warnings.emplace_back(kModeUnavailable);
}

template <void (*Store)(ReplyContext&)>
void OnAttenuator(ReplyContext& c, const std::string& line) {
    if (!AcceptReply(c, line)) return;
    if (line == "ACK") {
        Store(c);
    } else if (line == "E06" || line == "E07") {
        c.state.attenuator = 0;
        c.warnings.emplace_back(kAttenuatorNotAvailable);
    }
}

void OnAnyReply(ReplyContext& c, const std::string& line) { AcceptReply(c, line); }

// Never sets replyNotFinished, so the first line after the command, a reading included, ends it.
void OnStreamStart(ReplyContext&, const std::string&) {}

void OnVersion(ReplyContext& c, const std::string& line) {
    if (!AcceptReply(c, line)) return;
    c.state.versionText = line;
    LineSplitter words(line);
    words.SetDelimiter(" ");
    std::string firstWord;
    // When a first space-delimited word can be taken, the firmware version is read from the text
    // that remains after it; otherwise it is read from the whole line.
    const bool split = words.TakeToken(firstWord, true) > 0;
    c.state.firmwareVersion = static_cast<float>(CAtof(split ? words.Text() : line));
}

void OnName(ReplyContext& c, const std::string& line) {
    if (AcceptReply(c, line)) c.state.detectorName = line;
}

void OnSerialNumber(ReplyContext& c, const std::string& line) {
    if (AcceptReply(c, line)) c.state.serialNumber = line;
}

// The two generations of the head information reply differ in how they read
// their fields: "*F01" trims each token at both ends, "*F02" keeps leading
// white space and reads the anticipation and attenuator keys.
enum class HeadReply { F01, F02 };

void StoreHeadField(DeviceState& s, const std::string& key, const std::string& value, HeadReply kind) {
    const bool f01 = kind == HeadReply::F01;
    if (key == "Version") s.headVersion = TruncateToInt(CAtof(value));
    else if (key == "Name") s.detectorName = value;
    else if (key == "Wavelength") s.wavelength = CAtoi(value);
    else if (key == "Trig Level") s.triggerLevel = static_cast<float>(CAtof(value));
    else if (key == "Max Analog Output") s.maxAnalogOutput = static_cast<float>(CAtof(value));
    else if (key == "Mode") s.mode = CAtoi(value);
    else if (key == "OFF") s.userOffset = 0.0f - static_cast<float>(CAtof(value));
    else if (key == "MUL") s.userMultiplier = static_cast<float>(CAtof(value));
    else if (key == "PWCStatus") s.wavelengthMask = f01 ? TruncateToInt(CAtof(value)) : CAtoi(value);
    else if (key == "MinScale") s.minScale = f01 ? TruncateToInt(CAtof(value)) : CAtoi(value);
    else if (key == "Anticipation") {
        if (!f01) s.anticipation = CAtoi(value);
    } else if (key == "Attenuator") {
        if (!f01) s.attenuator = CAtoi(value);
    }
    // "Offset", "LinearCorr" and unknown keys are not stored.
}

// Only the first three or four characters are compared, and a shorter name simply does not match.
// The second form starts with a blank, which only a "*F02" name keeps.
bool IsShiftedHead(const std::string& name) {
    return name.compare(0, 3, "QRM") == 0 || name.compare(0, 4, " 537") == 0;
}

template <HeadReply Kind>
void OnHeadInformation(ReplyContext& c, const std::string& line) {
    if (!AcceptReply(c, line)) return;
    const bool trim = Kind == HeadReply::F01;
    LineSplitter fields(line);
    fields.SetDelimiter("\t");
    // A trailing tab ends the last field, so the final value is taken as a token like the others.
    fields.Append("\t");
    std::string key;
    std::string value;  // keeps the previous value when a key has none
    while (fields.HasToken()) {
        fields.TakeToken(key, trim);
        fields.TakeToken(value, trim);
        StoreHeadField(c.state, key, value, Kind);
    }
    DeviceState& s = c.state;
    // "*F01" carries no anticipation or attenuator key that is read, so both are reset to 0 after
    // the fields.
    if constexpr (Kind == HeadReply::F01) {
        s.anticipation = 0;
        s.attenuator = 0;
    } else if (IsShiftedHead(s.detectorName)) {
        s.scaleShifted = 1;
        s.minScale -= 8;
    }
    // energyMode follows the head's mode: 1 means energy, and any other mode means power.
    s.energyMode = s.mode == 1 ? 1 : 0;
}

// A word record ":0AAAAVVVV": address in characters 3 to 6, value in 7 to 10.
void StoreWordRecord(DeviceMemoryImage& memory, const std::string& line) {
    // For ":0000100FF" the address is "0001" and the value "00FF", so words[1] becomes 0x00FF; a
    // line that ends after the address stores 0.
    const std::string address = line.substr(2, 4);
    const std::string value = line.size() > 6 ? line.substr(6, 4) : std::string();
    const long index = std::strtol(address.c_str(), nullptr, 16);
    // An address that parses to a number outside the image is ignored; text that is not hex parses
    // as 0.
    if (index < 0 || index >= DeviceMemoryImage::kWords) return;
    memory.words[static_cast<std::size_t>(index)] =
        static_cast<std::uint16_t>(std::strtol(value.c_str(), nullptr, 16) & 0xFFFF);
}

bool ImageCarriesSerialNumber(std::int32_t typeCode) {
    return typeCode == 2 || typeCode == 3 || typeCode == 3001 || typeCode == 3002 || typeCode == 3003;
}

void OnMemoryDump(ReplyContext& c, const std::string& line) {
    if (line == "ACK") return;
    // Every line but "ACK" keeps the dump pending, so the dump ends only at its "ACK".
    c.replyNotFinished = true;
    if (line.rfind(":0", 0) == 0) {
        StoreWordRecord(c.memory, line);
    } else if (ImageCarriesSerialNumber(c.memory.TypeCode())) {
        c.state.serialNumber = c.memory.Text();
    }
}

}  // namespace

// Keyed by the command's first four characters; the last row, with no handler, ends the search in
// FindResponseRow.
const std::array<ResponseRow, 22> ResponseTable = {{
    {"*F01", &OnHeadInformation<HeadReply::F01>},
    {"*F02", &OnHeadInformation<HeadReply::F02>},
    {"*CMW", &OnAcknowledged<StoreEnergyMode>},
    {"*KPA", &OnAnyReply},
    {"*CMX", &OnPowerMode},
    {"*CAU", &OnStreamStart},
    {"*SOU", &OnAcknowledged<StoreNothing>},
    {"*PWC", &OnWavelength},
    {"*TLC", &OnAcknowledged<StoreTriggerLevel>},
    {"*AOB", &OnAcknowledged<StoreMaxAnalogOutput>},
    {"*OFF", &OnAcknowledged<StoreUserOffset>},
    {"*MUL", &OnAcknowledged<StoreUserMultiplier>},
    {"*VER", &OnVersion},
    {"*ANF", &OnAcknowledged<StoreAnticipationOff>},
    {"*ANT", &OnAcknowledged<StoreAnticipationOn>},
    {"*ATF", &OnAttenuator<StoreAttenuatorOff>},
    {"*ATT", &OnAttenuator<StoreAttenuatorOn>},
    {"*NAM", &OnName},
    {"*AOD", &OnAcknowledged<StoreAnalogOutDelay>},
    {"*CMD", &OnMemoryDump},
    {"*SNN", &OnSerialNumber},
    {"", nullptr},
}};

// A pending command shorter than four characters is compared whole; no match, or an empty command,
// gives null.
const ResponseRow* FindResponseRow(std::string_view pendingCommand) {
    const std::string_view name = pendingCommand.substr(0, 4);
    for (const ResponseRow& row : ResponseTable) {
        if (row.handler == nullptr) break;
        if (name == row.prefix) return &row;
    }
    return nullptr;
}

}  // namespace corvane
