// ParseMeterSetup (files/MeterSetupFormat.h): the text of a set-up file read
// line by line, every fault told with its line.
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/LayoutRecordCheck.h"
#include "files/LayoutRecordCodec.h"
#include "files/MeterSetupFormat.h"

namespace corvane {
namespace {

// Drops spaces and tabs at both ends: "  a b \t" gives "a b", and an all-blank text gives an empty
// one.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole number written with digits alone (no sign, no blank), or nothing.
std::optional<std::uint64_t> WholeNumber(std::string_view text) {
    // Signs, blanks and empty text are refused before from_chars, so from_chars fails only on a
    // number beyond 64 bits.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Both cases are taken, so "0A" and "0a" read alike.
std::optional<std::uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// The record's bytes from their hex digits, or what is wrong with them.
Result<LayoutRecordBytes> LayoutBytes(std::string_view hex) {
    // Characters are checked before the length, so a bad character is named by its place from 1
    // even when the length is also wrong.
    for (std::size_t i = 0; i < hex.size(); ++i) {
        if (!HexDigit(hex[i])) {
            return Fail(Failure::BadData, "the layout's character " + std::to_string(i + 1) + ", '" +
                                              std::string(1, hex[i]) + "', is not a hex digit");
        }
    }
    // Exactly 448 digits for the 224 bytes; 446 is refused with its count.
    if (hex.size() != 2 * kLayoutRecordSize) {
        return Fail(Failure::BadData, "the layout is " + std::to_string(hex.size()) + " hex digits, not " +
                                          std::to_string(2 * kLayoutRecordSize));
    }
    LayoutRecordBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each pair gives high then low nibble, the reverse of how the digits are written.
        bytes[i] = static_cast<std::uint8_t>(*HexDigit(hex[2 * i]) << 4 | *HexDigit(hex[2 * i + 1]));
    }
    return bytes;
}

Status FirstLine(std::string_view line) {
    // The one first line this reader takes, "corvane-setup" and the current version.
    const std::string expected = std::string(kMeterSetupMagic) + " " + std::to_string(kMeterSetupVersion);
    if (IsMeterSetupHead(line)) {
        // The text after the space must be digits alone, so "corvane-setup 1 x" gets the general
        // message.
        const std::optional<std::uint64_t> version = WholeNumber(line.substr(kMeterSetupMagic.size() + 1));
        if (version == static_cast<std::uint64_t>(kMeterSetupVersion)) return Success();
        // Only a readable version above the current one gets the newer-version text; 0, garbage or
        // a number too long for 64 bits get the general one.
        if (version && *version > static_cast<std::uint64_t>(kMeterSetupVersion)) {
            return Fail(Failure::BadData, "line 1: this set-up was written by a newer Corvane (set-up version " +
                                              std::to_string(*version) + "); this one reads version " +
                                              std::to_string(kMeterSetupVersion) + ".");
        }
    }
    return Fail(Failure::BadData, "line 1: not a Corvane set-up; its first line must be \"" + expected + "\".");
}

// Reads the lines after the first one into a set-up.
class SetupParser {
public:
    Status Take(std::size_t number, std::string_view line);
    Result<MeterSetup> Finish();

private:
    // Head is the lines before any section header.
    enum class Section { Head, Meter, Derived, Combined };
    // The lines on which a and b were given, 0 while absent, so range faults found at the end can
    // name them.
    struct DerivedLines {
        std::size_t a = 0;
        std::size_t b = 0;
    };

    Status Begin(std::string_view name);
    Status EndSection();
    Status Value(std::string_view key, std::string_view value);
    Status HeadValue(std::string_view key, std::string_view value);
    Status MeterValue(std::string_view key, std::string_view value);
    Status DerivedValue(std::string_view key, std::string_view value);
    Status CombinedValue(std::string_view key, std::string_view value);
    Result<std::size_t> MeterIndex(std::string_view key, std::string_view value) const;
    std::string SectionName() const;
    Error At(std::size_t line, const std::string& problem) const;
    Error Here(const std::string& problem) const { return At(line_, problem); }
    Error UnknownKey(std::string_view key, const char* known) const;

    // The line being taken, counted from 1 with the first line as 1; set by Take.
    std::size_t line_ = 0;
    Section section_ = Section::Head;
    // The current section's header line, named when a required key is missing.
    std::size_t sectionLine_ = 0;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::size_t, std::less<>> keys_;  // the current section's keys and their lines
    MeterSetup setup_;
    // 0 when no focus line was given; the focus then stays 0.
    std::size_t focusLine_ = 0;
    std::vector<DerivedLines> derivedLines_;
    bool combinedSeen_ = false;
};

Error SetupParser::At(std::size_t line, const std::string& problem) const {
    // A full stop is added only when the problem lacks one, so texts from other checks are not
    // doubled.
    const bool ended = !problem.empty() && problem.back() == '.';
    return Fail(Failure::BadData, "line " + std::to_string(line) + ": " + problem + (ended ? "" : "."));
}

std::string SetupParser::SectionName() const {
    switch (section_) {
        case Section::Head: return "the lines before the first section";
        case Section::Meter: return "this [meter]";
        case Section::Derived: return "this [derived]";
        case Section::Combined: return "[combined]";
    }
    return "";
}

Error SetupParser::UnknownKey(std::string_view key, const char* known) const {
    return Here("unknown key \"" + std::string(key) + "\" in " + SectionName() + ", which takes " + known);
}

Status SetupParser::Take(std::size_t number, std::string_view line) {
    line_ = number;
    // One trailing CR is dropped so CRLF files read; any other CR or a NUL in the line is refused.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
        return Here("a carriage return or a NUL byte inside the line; a set-up file is plain text");
    }
    line = Trimmed(line);
    // Only a # as first non-blank starts a comment; "folder = /a # b" keeps "# b" in its value.
    if (line.empty() || line.front() == '#') return Success();
    if (line.front() == '[') {
        if (!line.ends_with(']')) return Here("a section's name must end with ]");
        // The name between the brackets is not trimmed, so "[ meter ]" is an unknown section.
        return Begin(line.substr(1, line.size() - 2));
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return Here("expected \"key = value\", a [section] or a # comment");
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (key.empty()) return Here("no key before the \"=\"");
    // keys_ is cleared at each header, so a key may appear once per section and again in the next.
    if (const auto seen = keys_.find(key); seen != keys_.end()) {
        return Here(std::string(key) + " is given twice in " + SectionName() + " (first on line " +
                    std::to_string(seen->second) + ")");
    }
    keys_.emplace(std::string(key), line_);
    return Value(key, Trimmed(line.substr(equals + 1)));
}

Status SetupParser::Begin(std::string_view name) {
    // The previous section is finished before a new one starts, so a missing layout is reported
    // before anything in the next section.
    if (Status ended = EndSection(); !ended.ok()) return ended;
    if (name == "meter") {
        // The count with this meter added is checked, so a ninth [meter] is refused at its header
        // line.
        if (SetupProblem p = MeterCountProblem(setup_.meters.size() + 1)) return Here(*p);
        setup_.meters.emplace_back();
        section_ = Section::Meter;
    } else if (name == "derived") {
        if (SetupProblem p = DerivedCountProblem(setup_.derived.size() + 1)) return Here(*p);
        setup_.derived.emplace_back();
        derivedLines_.emplace_back();
        section_ = Section::Derived;
    } else if (name == "combined") {
        if (combinedSeen_) return Here("a second [combined]; a set-up has one at most");
        combinedSeen_ = true;
        section_ = Section::Combined;
    } else {
        return Here("unknown section [" + std::string(name) + "]; a set-up has [meter], [derived] and [combined]");
    }
    // From here, keys are counted afresh for the new section.
    sectionLine_ = line_;
    keys_.clear();
    return Success();
}

// What a section must hold, checked once it has ended.
Status SetupParser::EndSection() {
    // Only [meter] and [derived] have required keys; the head and [combined] have none.
    const std::vector<const char*> required = section_ == Section::Meter     ? std::vector{"layout"}
                                              : section_ == Section::Derived ? std::vector{"kind", "a", "b"}
                                                                             : std::vector<const char*>{};
    for (const char* key : required) {
        // A missing key has no line of its own, so the section's header line is named.
        if (!keys_.contains(key)) return At(sectionLine_, SectionName() + " has no " + key);
    }
    if (section_ == Section::Derived) {
        // Reported at the b line: for equal meters that is where the pair becomes one meter; kind
        // is present, as checked just above.
        if (SetupProblem p = DerivedPairProblem(setup_.derived.back())) return At(derivedLines_.back().b, *p);
    }
    return Success();
}

Status SetupParser::Value(std::string_view key, std::string_view value) {
    switch (section_) {
        case Section::Head: return HeadValue(key, value);
        case Section::Meter: return MeterValue(key, value);
        case Section::Derived: return DerivedValue(key, value);
        case Section::Combined: return CombinedValue(key, value);
    }
    return Success();
}

// A meter's number in the file (from 1) as its index; whether there is such
// a meter is known only at the end.
Result<std::size_t> SetupParser::MeterIndex(std::string_view key, std::string_view value) const {
    const std::optional<std::uint64_t> number = WholeNumber(value);
    // Only the range 1 to 8 is checked here; whether that meter exists waits for Finish.
    if (!number || *number == 0 || *number > kMaxSetupMeters) {
        return Here(std::string(key) + " is \"" + std::string(value) + "\"; it must be a meter's number, 1 to " +
                    std::to_string(kMaxSetupMeters));
    }
    // "3" gives index 2.
    return static_cast<std::size_t>(*number - 1);
}

Status SetupParser::HeadValue(std::string_view key, std::string_view value) {
    if (key != "focus") return UnknownKey(key, "only focus");
    const Result<std::size_t> index = MeterIndex(key, value);
    if (!index.ok()) return index.error();
    setup_.focus = index.value();
    focusLine_ = line_;
    return Success();
}

Status SetupParser::MeterValue(std::string_view key, std::string_view value) {
    // back() exists: this section is entered only after Begin added a meter.
    SetupMeter& meter = setup_.meters.back();
    if (key == "port") {
        meter.port = value;
    } else if (key == "serial") {
        meter.serialNumber = value;
    } else if (key == "layout") {
        const Result<LayoutRecordBytes> bytes = LayoutBytes(value);
        if (!bytes.ok()) return Here(bytes.error().text);
        // LayoutBytes yields exactly 224 bytes, so decoding cannot come up short.
        meter.layout = *DecodeLayoutRecord(bytes.value());
        const Status plausible = CheckLayoutRecord(meter.layout);
        if (!plausible.ok()) {
            // The meters so far include this one, so their count is its number from 1.
            return Here("meter " + std::to_string(setup_.meters.size()) + ": " + plausible.error().text);
        }
    } else if (key == "limits") {
        meter.alarmLimits = value;
    } else {
        return UnknownKey(key, "port, serial, layout and limits");
    }
    return Success();
}

Status SetupParser::DerivedValue(std::string_view key, std::string_view value) {
    DerivedReading& derived = setup_.derived.back();
    if (key == "kind") {
        const std::optional<DerivedKind> kind = DerivedKindOfKeyword(value);
        if (!kind)
            return Here("kind is \"" + std::string(value) + "\"; it must be ratio, percent, db, difference or sum");
        derived.kind = *kind;
        return Success();
    }
    if (key != "a" && key != "b") return UnknownKey(key, "kind, a and b");
    const Result<std::size_t> index = MeterIndex(key, value);
    if (!index.ok()) return index.error();
    (key == "a" ? derived.a : derived.b) = index.value();
    (key == "a" ? derivedLines_.back().a : derivedLines_.back().b) = line_;
    return Success();
}

Status SetupParser::CombinedValue(std::string_view key, std::string_view value) {
    if (key == "folder") {
        setup_.combined.folder = value;
        return Success();
    }
    if (key != "interval_ms") return UnknownKey(key, "interval_ms and folder");
    const std::optional<std::uint64_t> ms = WholeNumber(value);
    // The bound comes first so the cast cannot overflow: "5" fits but IntervalProblem refuses it,
    // while a number above 64 bits fails WholeNumber.
    const bool fits = ms && *ms <= static_cast<std::uint64_t>(kMaxSetupIntervalMs);
    // When the value does not fit, the test stops before *ms is read.
    if (!fits || IntervalProblem(static_cast<std::int64_t>(*ms))) {
        return Here("interval_ms is \"" + std::string(value) + "\"; it must be " + std::to_string(kMinSetupIntervalMs) +
                    " to " + std::to_string(kMaxSetupIntervalMs) + " milliseconds");
    }
    setup_.combined.intervalMs = static_cast<std::int32_t>(*ms);
    return Success();
}

// The checks that need every meter: whether the meters that focus, a and b
// name are there.
Result<MeterSetup> SetupParser::Finish() {
    // The last section has no header after it, so it is finished here.
    if (Status ended = EndSection(); !ended.ok()) return ended.error();
    const std::size_t meters = setup_.meters.size();
    // With no meter there is no line to name, so this text has none.
    if (SetupProblem p = MeterCountProblem(meters)) return Fail(Failure::BadData, *p + ".");
    // A missing focus line leaves focus 0, which passes whenever there is a meter, so focusLine_ 0
    // is never named.
    if (SetupProblem p = MeterIndexProblem("focus", setup_.focus, meters)) return At(focusLine_, *p);
    for (std::size_t i = 0; i < setup_.derived.size(); ++i) {
        if (SetupProblem p = MeterIndexProblem("a", setup_.derived[i].a, meters)) return At(derivedLines_[i].a, *p);
        if (SetupProblem p = MeterIndexProblem("b", setup_.derived[i].b, meters)) return At(derivedLines_[i].b, *p);
    }
    return setup_;
}

}  // namespace

Result<MeterSetup> ParseMeterSetup(std::string_view text) {
    // The first line runs to the first LF, or is the whole text when there is none.
    const std::size_t firstEnd = text.find('\n');
    std::string_view first = text.substr(0, firstEnd);
    if (first.ends_with('\r')) first.remove_suffix(1);
    // Blanks around the first line are allowed, as on every other line.
    if (Status head = FirstLine(Trimmed(first)); !head.ok()) return head.error();
    SetupParser parser;
    std::size_t number = 1;
    std::size_t start = firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // With no LF left, the substring runs to the end, so a last line without one is still
        // read; a text ending in LF adds no empty line after it.
        if (Status taken = parser.Take(++number, text.substr(start, end - start)); !taken.ok()) return taken.error();
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    return parser.Finish();
}

}  // namespace corvane
