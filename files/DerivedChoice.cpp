/*
 * Maps each derived kind to its keyword through one table searched in both directions, and parses
 * a command-line choice, KIND or KIND:B/A, into zero-based meter places. The parser reads the
 * keyword first, then the optional meter pair, and finally checks both places against the number
 * of meters and against each other.
 */
#include "files/DerivedChoice.h"

#include <array>
#include <utility>

namespace corvane {
namespace {

constexpr std::array<std::pair<DerivedKind, std::string_view>, 5> kKeywords = {{
    {DerivedKind::Ratio, "ratio"},
    {DerivedKind::RatioPercent, "percent"},
    {DerivedKind::RatioDb, "db"},
    {DerivedKind::Difference, "difference"},
    {DerivedKind::Sum, "sum"},
}};

// A meter's number, one digit from 1, as its place from 0.
std::optional<std::size_t> MeterOfNumber(std::string_view digits) {
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') return std::nullopt;
    return static_cast<std::size_t>(digits[0] - '1');
}

}  // namespace

std::string_view DerivedKeyword(DerivedKind kind) {
    for (const auto& [k, word] : kKeywords) {
        if (k == kind) return word;
    }
    // A kind missing from the table falls back to the first keyword.
    return "ratio";
}

std::optional<DerivedKind> DerivedKindOfKeyword(std::string_view word) {
    for (const auto& [kind, keyword] : kKeywords) {
        if (keyword == word) return kind;
    }
    return std::nullopt;
}

std::optional<DerivedReading> DerivedReadingOfText(std::string_view text, std::size_t meters) {
    const std::size_t colon = text.find(':');
    // Without a colon, substr(0, npos) takes the whole text as the keyword.
    const std::optional<DerivedKind> kind = DerivedKindOfKeyword(text.substr(0, colon));
    if (!kind) return std::nullopt;
    DerivedReading derived{*kind, 0, 1};
    if (colon != std::string_view::npos) {
        const std::string_view places = text.substr(colon + 1);
        const std::size_t slash = places.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        // B is written before the slash: "db:3/1" gives b = 2 and a = 0.
        const std::optional<std::size_t> b = MeterOfNumber(places.substr(0, slash));
        const std::optional<std::size_t> a = MeterOfNumber(places.substr(slash + 1));
        if (!a || !b) return std::nullopt;
        derived = {*kind, *a, *b};
    }
    // The default pair a 0, b 1 needs two meters too: with meters 1, b fails the bound.
    if (derived.a >= meters || derived.b >= meters || derived.a == derived.b) return std::nullopt;
    return derived;
}

}  // namespace corvane
