#include "files/CombinedFileFormat.h"

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/CommaDecimalLocale.h"

namespace corvane {
namespace {

using namespace std::chrono;

// Keeps the process in UTC while it lives, so a local time is known.
class UtcZone {
public:
    UtcZone() {
        if (const char* tz = getenv("TZ")) saved_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    std::optional<std::string> saved_;
};

// 2026-12-16 10:31:02 UTC: 20803 days since 1970-01-01, and 37862 s into the day.
const system_clock::time_point kStart{seconds(20803LL * 86400 + 10 * 3600 + 31 * 60 + 2)};

TEST(CombinedFileFormatTest, RowsAreCsvWithAPointAndEmptyCellsWhateverTheLocale) {
    const UtcZone utc;
    const test::CommaDecimalLocale comma;
    ASSERT_TRUE(comma.Active());
    struct Case {
        std::int64_t elapsedMs;
        std::vector<std::optional<double>> cells;
        const char* line;
    } cases[] = {
        {0, {0.0123, 0.0246, 2.0}, "0.000,2026-12-16 10:31:02.000,0.0123,0.0246,2\n"},
        {100, {0.0123, std::nullopt, std::nullopt}, "0.100,2026-12-16 10:31:02.100,0.0123,,\n"},
        // Seven significant digits; a very small or large reading in exponent form.
        {61234, {1.0 / 3.0, 1.5e-9, -2.5e12}, "61.234,2026-12-16 10:32:03.234,0.3333333,1.5e-09,-2.5e+12\n"},
        {3600000, {}, "3600.000,2026-12-16 11:31:02.000\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombinedRowLine(c.elapsedMs, kStart + milliseconds(c.elapsedMs), c.cells), c.line);
    }
}

TEST(CombinedFileFormatTest, HeadingsNeverHoldWhatWouldNeedQuotes) {
    EXPECT_EQ(CombinedMeterHeading("204711", "W"), "204711 (W)");
    EXPECT_EQ(CombinedHeaderLine({"204711 (W)", "S/N 1,2 \"x\" (J)", "204712/204711 dB"}),
              "elapsed_s,local_time,204711 (W),S/N 1 2  x  (J),204712/204711 dB\n");
    EXPECT_EQ(CombinedFieldText(" a\r\nb, "), "a  b");
}

// Two meters with one serial number, one that told none, one whose number
// holds a comma: every column keeps a name of its own.
TEST(CombinedFileFormatTest, MeterNamesAreFitAndUnique) {
    EXPECT_EQ(CombinedMeterNames({"204711", "204711", "N/A", "", "20,47\xB5"}),
              (std::vector<std::string>{"204711", "204711-2", "meter 3", "meter 4", "20 47\xC2\xB5"}));
}

}  // namespace
}  // namespace corvane
