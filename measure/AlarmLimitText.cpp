// The text forms of the alarm limits (measure/AlarmLimits.h): what the
// command line's --limit, --limit-rms, --limit-p2p and --limit-drift take,
// and the one line that keeps them all.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "measure/AlarmLimits.h"

namespace corvane {

namespace {

// Appended to each refusal of band text, so the user sees both accepted forms whichever one went
// wrong.
constexpr std::string_view kBandForms =
    "write LOW:HIGH (such as 11mW:13mW, :13mW or 11mW:) or TARGET+-PERCENT% (such as 12mW+-5%)";

// Every refusal in this file is a caller mistake. The returned Error is handed back from functions
// of any Result type.
Error Refuse(std::string text) { return Fail(Failure::CallerMistake, std::move(text)); }

// The quotes make blanks at the edges of a refused text visible in the message.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Only spaces and tabs count as blanks; a newline or other whitespace stays in the text and then
// fails as part of a number or unit. All-blank text trims to empty.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

struct LeadingNumber {
    double value = 0.0;
    std::string_view rest;  // what follows the number, blanks before it removed
};

// The number text starts with, in the C locale's form whatever the process's
// locale ("1.5", "-2e-3"), and what follows it.
Result<LeadingNumber> ReadLeadingNumber(std::string_view text) {
    // std::from_chars skips no leading blank and accepts no leading '+'. Callers trim first, and
    // "+5" is refused as not a number. It does accept "inf" and "nan", which the isfinite check
    // below refuses.
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    // Caught separately so "1e999" gets its own message rather than "not a number".
    if (failure == std::errc::result_out_of_range) return Refuse(Quoted(text) + " is too large a number");
    if (failure != std::errc()) return Refuse(Quoted(text) + " is not a number");
    if (!std::isfinite(value)) return Refuse(Quoted(text) + " is not a finite number");
    // Only the number's own characters are consumed. "12.9 mW" gives 12.9 with rest "mW", the
    // blank between them trimmed away.
    return LeadingNumber{value, Trim(std::string_view(stop, static_cast<std::size_t>(end - stop)))};
}

// A number and nothing else.
Result<double> ReadWholeNumber(std::string_view text) {
    Result<LeadingNumber> number = ReadLeadingNumber(text);
    if (!number) return number.error();
    // Any leftover after the number refuses the whole text: "5x" fails, while "5 " passes because
    // the rest is trimmed.
    if (!number.value().rest.empty()) return Refuse(Quoted(text) + " is not a number");
    return number.value().value;
}

struct Prefix {
    std::string_view text;
    double multiplier;
};

// "\xC2\xB5" is the micro sign and "\xCE\xBC" the Greek mu, either of which a
// keyboard may give for "µ".
constexpr std::array<Prefix, 7> kPrefixes{{
    {"p", 1e-12},
    {"n", 1e-9},
    {"u", 1e-6},
    {"\xC2\xB5", 1e-6},
    {"\xCE\xBC", 1e-6},
    {"m", 1e-3},
    {"k", 1e3},
}};

struct Quantity {
    double value = 0.0;
    std::string unit;  // "W", "J" or empty
};

// A number with an optional prefix and unit: "12.9", "12.9 mW", "2.5uJ", "11m".
Result<Quantity> ReadQuantity(std::string_view text) {
    // Example: "12.9 mW" reads 12.9 with rest "mW". The prefix "m" sets the multiplier to 1e-3,
    // leaving "W", which gives about 0.0129 with unit "W". "11m" gives 0.011 with no unit, meaning
    // the meter's own.
    Result<LeadingNumber> number = ReadLeadingNumber(text);
    if (!number) return number.error();
    std::string_view rest = number.value().rest;
    double multiplier = 1.0;
    // The first matching prefix wins, and at most one prefix is taken, so "12mmW" leaves "mW" and
    // is refused.
    for (const Prefix& prefix : kPrefixes) {
        if (rest.starts_with(prefix.text)) {
            multiplier = prefix.multiplier;
            rest.remove_prefix(prefix.text.size());
            break;
        }
    }
    Quantity quantity{number.value().value * multiplier, {}};
    // What is left must be exactly "W" or "J". A blank between prefix and unit ("12 m W") leaves "
    // W" and is refused.
    if (rest == "W" || rest == "J") {
        quantity.unit = std::string(rest);
    } else if (!rest.empty()) {
        // The message quotes the whole text after the number, prefix included, not only the part
        // that failed.
        return Refuse("unknown unit " + Quoted(number.value().rest) + " in " + Quoted(text) +
                      ": write W or J, with p, n, u, \xC2\xB5, m or k before it");
    }
    return quantity;
}

// The bound on one side of LOW:HIGH, or nothing for an empty side.
Result<std::optional<Quantity>> ReadBound(std::string_view text) {
    // Callers trim each side first, so an all-blank side also means no bound, as in ":13mW".
    if (text.empty()) return std::optional<Quantity>();
    Result<Quantity> quantity = ReadQuantity(text);
    if (!quantity) return quantity.error();
    return std::optional<Quantity>(std::move(quantity).value());
}

// Example: "12mW" and "5%" give a target of 0.012 W and a percent of 5. TargetBand makes 0.0114 to
// 0.0126, and the band takes the target's unit "W". The blank before "%" is trimmed, so "5 %"
// works too.
Result<ReadingBand> ReadTarget(std::string_view target, std::string_view tolerance) {
    if (target.empty()) return Refuse("no target before the tolerance: " + std::string(kBandForms));
    Result<Quantity> quantity = ReadQuantity(target);
    if (!quantity) return quantity.error();
    if (!tolerance.ends_with('%')) {
        return Refuse("the tolerance " + Quoted(tolerance) + " is a percentage, such as 12mW+-5%");
    }
    Result<double> percent = ReadWholeNumber(Trim(tolerance.substr(0, tolerance.size() - 1)));
    if (!percent) return percent.error();
    // TargetBand refuses a zero or non-finite target and a percent of 0 or below; nothing here
    // repeats those checks.
    Result<ReadingBand> band = TargetBand(quantity.value().value, percent.value());
    if (!band) return band.error();
    band.value().unit = quantity.value().unit;
    return band;
}

// Exactly one colon splits the text, and each side is trimmed and read as an optional bound.
// Whether low lies below high is left to the caller's CheckAlarmLimits.
Result<ReadingBand> ReadLowHigh(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return Refuse(Quoted(text) + " has no colon: " + std::string(kBandForms));
    if (text.find(':', colon + 1) != std::string_view::npos) {
        return Refuse(Quoted(text) + " has more than one colon: " + std::string(kBandForms));
    }
    Result<std::optional<Quantity>> low = ReadBound(Trim(text.substr(0, colon)));
    if (!low) return low.error();
    Result<std::optional<Quantity>> high = ReadBound(Trim(text.substr(colon + 1)));
    if (!high) return high.error();
    if (!low.value() && !high.value()) return Refuse(Quoted(text) + " gives neither bound: " + std::string(kBandForms));
    ReadingBand band;
    // A side without a unit takes the other side's unit: "11m:13mW" makes the whole band "W". Two
    // different units, as in "11mW:13mJ", are refused.
    for (const std::optional<Quantity>* bound : {&low.value(), &high.value()}) {
        if (!*bound || (*bound)->unit.empty()) continue;
        if (!band.unit.empty() && band.unit != (*bound)->unit) {
            return Refuse(Quoted(text) + " mixes watts and joules: both bounds are in the meter's one unit");
        }
        band.unit = (*bound)->unit;
    }
    if (low.value()) band.low = low.value()->value;
    if (high.value()) band.high = high.value()->value;
    return band;
}

// The writable twin of StatisticLimitOf: the caller assigns a parsed limit through the returned
// reference, straight into the AlarmLimits.
std::optional<StatisticLimit>& StatisticField(AlarmLimits& limits, AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Rms: return limits.rms;
        case AlarmKind::PeakToPeak: return limits.peakToPeak;
        case AlarmKind::Drift:
        case AlarmKind::Reading:
        case AlarmKind::MeterAway: break;
    }
    return limits.drift;  // only a drift reaches here: the caller takes no other kind
}

}  // namespace

// The tolerance form is tried first. If "+-" or "±" appears anywhere, the text is read as
// TARGET+-PERCENT%, and that band comes straight from ReadTarget.
Result<ReadingBand> ParseLimitText(std::string_view text) {
    const std::string_view limit = Trim(text);
    if (limit.empty()) return Refuse("the limit is empty: " + std::string(kBandForms));
    // "+-" is searched before "±", and the first occurrence splits the text; everything before it
    // is the target.
    for (const std::string_view plusMinus : {std::string_view("+-"), std::string_view("\xC2\xB1")}) {
        if (const std::size_t at = limit.find(plusMinus); at != std::string_view::npos) {
            return ReadTarget(Trim(limit.substr(0, at)), Trim(limit.substr(at + plusMinus.size())));
        }
    }
    Result<ReadingBand> band = ReadLowHigh(limit);
    if (!band) return band;
    // The band is checked inside an otherwise empty AlarmLimits whose damping is 0 s and 0. Only
    // the band's own rules can fail here, e.g. "13mW:11mW" is refused as low above high.
    AlarmLimits limits;
    limits.band = band.value();
    if (Status checked = CheckAlarmLimits(limits); !checked) return checked.error();
    return band;
}

// The percent before the colon must carry the kind's unit; the optional window after the colon
// goes through ParseDurationText. The result is validated in an otherwise empty AlarmLimits.
Result<StatisticLimit> ParseStatisticLimitText(AlarmKind kind, std::string_view text) {
    if (kind != AlarmKind::Rms && kind != AlarmKind::PeakToPeak && kind != AlarmKind::Drift) {
        return Refuse(std::string("a ") + AlarmKindName(kind) + " limit is no statistic limit");
    }
    const bool drift = kind == AlarmKind::Drift;
    const std::string name = AlarmKindName(kind);
    const std::string example = drift ? "2%/h:30min" : "1%:5min";
    const std::string_view trimmed = Trim(text);
    const std::size_t colon = trimmed.find(':');
    // With no colon, substr up to npos takes the whole text as the limit.
    const std::string_view limitText = Trim(trimmed.substr(0, colon));
    const std::string_view unit = drift ? "%/h" : "%";
    // "1%/h" would also fail the unit check below; this test catches it first to give the specific
    // message for a non-drift limit.
    if (!drift && limitText.ends_with("%/h")) {
        return Refuse("only a drift is in %/h: the " + name + " limit is in %, such as " + example);
    }
    if (!limitText.ends_with(unit)) {
        return Refuse("the " + name + " limit " + Quoted(limitText) + " needs its unit, " + std::string(unit) +
                      ", such as " + example);
    }
    // The unit is cut off and the rest must be a number alone, so "2 %/h" reads as 2. The sign is
    // not checked here: CheckAlarmLimits refuses 0 or below, so "-2%/h" fails even for a drift.
    Result<double> percent = ReadWholeNumber(Trim(limitText.substr(0, limitText.size() - unit.size())));
    if (!percent) return percent.error();

    StatisticLimit limit;
    limit.percent = percent.value();
    // The default applies only when no colon follows: 60 s for RMS or peak-to-peak, 1800 s for a
    // drift.
    limit.windowSeconds = drift ? kDefaultDriftWindowSeconds : kDefaultStabilityWindowSeconds;
    if (colon != std::string_view::npos) {
        const std::string_view windowText = Trim(trimmed.substr(colon + 1));
        // A trailing colon with nothing after it, as in "1%:", is refused rather than falling back
        // to the default window.
        if (windowText.empty())
            return Refuse("no window after the colon in " + Quoted(trimmed) + ", such as " + example);
        Result<double> window = ParseDurationText(windowText);
        if (!window) return window.error();
        limit.windowSeconds = window.value();
    }
    // Damping stays at 0 s and 0 here, which always passes. This check therefore only enforces a
    // percent above 0 and a window above 0 and at most 3600 s: "1%:2h" (7200 s) is refused.
    AlarmLimits limits;
    StatisticField(limits, kind) = limit;
    if (Status checked = CheckAlarmLimits(limits); !checked) return checked.error();
    return limit;
}

// The unit must follow the number exactly and is case-sensitive; blanks between them are allowed.
// "1.5 min" gives 90, "1h" gives 3600, and "1m" is refused as an unknown unit.
Result<double> ParseDurationText(std::string_view text) {
    const std::string_view duration = Trim(text);
    Result<LeadingNumber> number = ReadLeadingNumber(duration);
    if (!number) return number.error();
    const std::string_view unit = number.value().rest;
    double seconds = 0.0;
    if (unit == "s") {
        seconds = number.value().value;
    } else if (unit == "min") {
        seconds = number.value().value * 60.0;
    } else if (unit == "h") {
        seconds = number.value().value * 3600.0;
    } else if (unit.empty()) {
        return Refuse("the duration " + Quoted(duration) + " needs its unit: s, min or h (such as 30s or 5min)");
    } else {
        return Refuse("unknown unit " + Quoted(unit) + " in the duration " + Quoted(duration) + ": write s, min or h");
    }
    // Caught after the conversion, so "-1min" is refused as negative.
    if (seconds < 0.0) return Refuse("the duration " + Quoted(duration) + " is negative");
    return seconds;
}

// "1%" gives 0.01 and "0.5 %" gives 0.005. Any failure, including a bad number, gets the same
// message showing the allowed range.
Result<double> ParseHysteresisText(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    const auto refused = [&] {
        return Refuse("the hysteresis " + Quoted(trimmed) + " is no percent from 0% to below 100%, such as 1%");
    };
    if (!trimmed.ends_with('%')) return refused();
    Result<double> percent = ReadWholeNumber(Trim(trimmed.substr(0, trimmed.size() - 1)));
    // 100% is refused because a hysteresis of the whole limit could never clear; 0% is accepted.
    if (!percent || percent.value() < 0.0 || percent.value() >= 100.0) return refused();
    return percent.value() / 100.0;
}

namespace {

// The shortest text that reads back as the same double, in the C locale's form.
std::string ExactNumber(double value) {
    // std::to_chars without a format writes the shortest form that reads back to the same double:
    // 0.0129 becomes "0.0129", 1800 becomes "1800".
    std::array<char, 32> buffer{};
    const auto [end, failure] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return failure == std::errc() ? std::string(buffer.data(), end) : std::string("nan");
}

// An absent bound writes nothing, giving forms like ":0.013". The unit follows the number with no
// blank ("0.011W"), which ReadQuantity reads back.
std::string BoundText(const std::optional<double>& bound, const std::string& unit) {
    return bound ? ExactNumber(*bound) + unit : std::string();
}

// The window is always written in seconds, so a 30 min drift window comes out as "2%/h:1800s".
std::string StatisticText(const StatisticLimit& limit, std::string_view unit) {
    return ExactNumber(limit.percent) + std::string(unit) + ":" + ExactNumber(limit.windowSeconds) + "s";
}

// Links each line key to its kind and percent unit, for writing the line and for matching keys
// when reading it back.
struct StatisticWord {
    std::string_view key;
    AlarmKind kind;
    std::string_view unit;
};
// This order sets the order of the statistics in the written line, and which statistic's damping
// SharedDamping takes when there is no band.
constexpr std::array<StatisticWord, 3> kStatisticWords{{
    {"rms", AlarmKind::Rms, "%"},
    {"p2p", AlarmKind::PeakToPeak, "%"},
    {"drift", AlarmKind::Drift, "%/h"},
}};

// The damping every limit shares in the text: the band's, or the first
// statistic limit's without a band.
AlarmDamping SharedDamping(const AlarmLimits& limits) {
    // The band counts as present when either bound is set; with no limit at all, the default
    // damping of 0 s and 0 is returned.
    if (limits.band.low || limits.band.high) return limits.bandDamping;
    for (const StatisticWord& word : kStatisticWords) {
        if (const std::optional<StatisticLimit>& limit = StatisticLimitOf(limits, word.kind)) return limit->damping;
    }
    return {};
}

// Splits on spaces and tabs only, so a run of blanks makes no empty word and empty text gives no
// words.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        // find_first_of gives npos for the last word, and min turns that into the end of the text.
        const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

}  // namespace

// Writes the band first, then hold and hysteresis, then each present statistic in kStatisticWords
// order. Only the shared damping is written, never one per limit.
std::string AlarmLimitsText(const AlarmLimits& limits) {
    std::vector<std::string> words;
    if (limits.band.low || limits.band.high) {
        words.push_back("band=" + BoundText(limits.band.low, limits.band.unit) + ":" +
                        BoundText(limits.band.high, limits.band.unit));
    }
    const AlarmDamping damping = SharedDamping(limits);
    words.push_back("hold=" + ExactNumber(damping.holdSeconds) + "s");
    // The stored fraction is written as a percent, so 0.01 becomes "1%" and ParseHysteresisText
    // reads it back to the fraction.
    words.push_back("hysteresis=" + ExactNumber(damping.hysteresis * 100.0) + "%");
    for (const StatisticWord& word : kStatisticWords) {
        if (const std::optional<StatisticLimit>& limit = StatisticLimitOf(limits, word.kind)) {
            words.push_back(std::string(word.key) + "=" + StatisticText(*limit, word.unit));
        }
    }
    std::string text;
    // Words are joined by single blanks, with none before the first.
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// Hold and hysteresis are collected first and given to every limit only after all words are read.
// Word order does not matter, and a repeated key keeps its last value. A value cannot contain
// blanks here, although the command line allows them: "band=11mW: 13mW" splits into two words, and
// "13mW" is refused as an unknown word.
Result<AlarmLimits> ParseAlarmLimitsText(std::string_view text) {
    AlarmLimits limits;
    AlarmDamping damping;
    bool anyLimit = false;
    for (const std::string_view word : Words(text)) {
        const std::size_t equals = word.find('=');
        const std::string_view key = word.substr(0, equals);
        // A word without '=' gets an empty value, which every parser below refuses.
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
        if (key == "band") {
            // The tolerance form is accepted here too, and it is stored as the band it makes.
            Result<ReadingBand> band = ParseLimitText(value);
            if (!band) return band.error();
            limits.band = band.value();
            anyLimit = true;
        } else if (key == "hold") {
            Result<double> hold = ParseDurationText(value);
            if (!hold) return hold.error();
            damping.holdSeconds = hold.value();
        } else if (key == "hysteresis") {
            Result<double> hysteresis = ParseHysteresisText(value);
            if (!hysteresis) return hysteresis.error();
            damping.hysteresis = hysteresis.value();
        } else if (const auto* statistic = std::find_if(kStatisticWords.begin(), kStatisticWords.end(),
                                                        [&](const StatisticWord& w) { return w.key == key; });
                   statistic != kStatisticWords.end()) {
            Result<StatisticLimit> limit = ParseStatisticLimitText(statistic->kind, value);
            if (!limit) return limit.error();
            StatisticField(limits, statistic->kind) = limit.value();
            anyLimit = true;
        } else {
            return Refuse("unknown word " + Quoted(word) + " in the limits: band, hold, hysteresis, rms, p2p or drift");
        }
    }
    // A line of only hold and hysteresis sets no limit and is refused.
    if (!anyLimit) return Refuse("no limit in " + Quoted(Trim(text)));
    // The band gets the damping only if it has a bound; otherwise bandDamping stays at its
    // default.
    if (limits.band.low || limits.band.high) limits.bandDamping = damping;
    for (std::optional<StatisticLimit>* limit : {&limits.rms, &limits.peakToPeak, &limits.drift}) {
        if (*limit) (*limit)->damping = damping;
    }
    // This final check sees what each word alone could not, such as a hysteresis that spans the
    // band. With band=11:13 and hysteresis=20%, the high side would clear at 10.4, below 11, so
    // the line is refused.
    if (Status checked = CheckAlarmLimits(limits); !checked) return checked.error();
    return limits;
}

}  // namespace corvane
