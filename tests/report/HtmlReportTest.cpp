/*
 * Tests report writing. HTML text escaping is checked on its own. MakeStabilityReport reads a
 * recording, and StabilityReportHtml turns it into a stand-alone page with three charts, with the
 * time chart decimated for long runs and decimal points under any locale. The JSON form carries
 * the figures, with null where a figure has no value. WriteStabilityReport puts the page beside
 * the data file and refuses to write over it. Unreadable, empty or junk files and bad options come
 * back as failures with a reason.
 */
#include "report/HtmlReport.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/DataFileLineWriter.h"
#include "base/HtmlText.h"
#include "report/ReportFile.h"
#include "report/ReportJson.h"
#include "report/StabilityReport.h"
#include "tests/support/CommaDecimalLocale.h"
#include "tests/support/FileText.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::WriteFile;

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    // Each search restarts one past the previous hit, so overlapping matches are all counted.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// An hour of readings a second with a slow rise, written as the engine writes them.
std::string StampedRecording(std::size_t readings) {
    DataFileLineWriter formatter;
    std::string text;
    for (std::size_t i = 0; i < readings; ++i) {
        // Stamps start at 1 and rise by one second, so each line has a positive, increasing time.
        const double seconds = static_cast<double>(i + 1);
        // The (i * 7) % 11 term adds a repeating ripple and seconds * 1e-7 the slow rise. For i =
        // 3, 21 % 11 = 10 gives a factor of 1 + 0.01 + 4e-7.
        text += formatter.StampedRawLine(seconds,
                                         static_cast<float>(0.0123 * (1 + 1e-3 * ((i * 7) % 11) + seconds * 1e-7)));
    }
    return text;
}

TEST(HtmlTextTest, EscapesMarkupAndReplacesWhatIsNoText) {
    struct Case {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;"},
        {"</svg><script>", "&lt;/svg&gt;&lt;script&gt;"},
        {"\xC2\xB5W \xCF\x84\xE2\x82\x80", "\xC2\xB5W \xCF\x84\xE2\x82\x80"},  // UTF-8 stays
        {"\xB5W", "\xEF\xBF\xBDW"},                                            // a Windows-1252 byte is no UTF-8
        {std::string("a\0b\x1B", 4),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
    };
    // Markup characters become entities, and valid UTF-8 passes through. Control bytes, NUL and
    // each byte of a broken or overlong sequence are replaced one by one with the same marker.
    for (const Case& c : cases) EXPECT_EQ(EscapeHtml(c.text), c.escaped);
}

// The page stands alone: no script, nothing fetched; the file's name and
// lines are escaped; it holds the three charts.
TEST(HtmlReportTest, AStandAlonePageWithItsTextsEscapedAndThreeCharts) {
    test::TempFolder dir;
    // The file name holds every markup character, so the page must escape it where it names the
    // file.
    const std::string file = dir.File("run <1> & \"2\".dat");
    // The first line is a malformed script tag and the last is a note with markup. The page quotes
    // both, so both must come out escaped.
    WriteFile(file, "<script src=\"http://example.com/x.js\"></script>\r\n" + StampedRecording(3600) +
                        "# meter lost at 10:31:02 <b>\r\n");
    const Result<StabilityReport> report = MakeStabilityReport(file, ReportOptions{});
    ASSERT_TRUE(report.ok()) << report.error().text;
    const std::string html = StabilityReportHtml(report.value());

    for (const char* reference : {"src=\"", "href=\"", "<script", "<link", "<img", "@import", "url(http"}) {
        EXPECT_EQ(html.find(reference), std::string::npos) << reference;
    }
    EXPECT_EQ(Occurrences(html, "http"), 1u);  // in the malformed line shown, escaped
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("run &lt;1&gt; &amp; &quot;2&quot;.dat"), std::string::npos);
    EXPECT_NE(html.find("&lt;script src=&quot;http://example.com/x.js&quot;&gt;"), std::string::npos);
    EXPECT_NE(html.find("# meter lost at 10:31:02 &lt;b&gt;"), std::string::npos);
    // Matching counts of opening and closing svg tags show one per chart, with none left open.
    EXPECT_EQ(Occurrences(html, "<svg"), 3u);
    EXPECT_EQ(Occurrences(html, "</svg>"), 3u);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
}

// A long recording is drawn with at most two points per pixel column.
TEST(HtmlReportTest, ALongRecordingIsDecimatedInItsTimeChart) {
    test::TempFolder dir;
    const std::string file = dir.File("long.dat");
    // Fifty thousand readings are far more than the chart has pixel columns, so decimation must
    // apply.
    WriteFile(file, StampedRecording(50000));
    const Result<StabilityReport> report = MakeStabilityReport(file, ReportOptions{});
    ASSERT_TRUE(report.ok()) << report.error().text;
    const std::string html = StabilityReportHtml(report.value());
    const std::size_t path = html.find("class=\"data\" d=\"");
    ASSERT_NE(path, std::string::npos);
    // path + 16 skips the 16 characters of class="data" d=" so the search finds the quote that
    // closes the path data.
    const std::string data = html.substr(path, html.find('"', path + 16) - path);
    // Each M or L command draws one point, so the count is bounded well below the 50000 readings.
    const std::size_t points = Occurrences(data, "M") + Occurrences(data, "L");
    EXPECT_GT(points, 1000u);
    EXPECT_LE(points, 2000u);
}

// A desktop session may write 1.5 as "1,5": the file is read and the page
// written with decimal points all the same.
TEST(HtmlReportTest, ReadsAndWritesNumbersWithAPointWhateverTheLocale) {
    const test::CommaDecimalLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no comma-decimal locale is installed";
    test::TempFolder dir;
    WriteFile(dir.File("run.dat"), "0.500\t0.5\r\n1.500\t1.5\r\n");
    const Result<StabilityReport> report = MakeStabilityReport(dir.File("run.dat"), ReportOptions{});
    ASSERT_TRUE(report.ok()) << report.error().text;
    // The mean of 0.5 and 1.5 is exactly 1.0 only if both were read with a decimal point.
    EXPECT_EQ(report.value().figures.overall.mean, 1.0);
    const std::string html = StabilityReportHtml(report.value());
    EXPECT_NE(html.find("<tr><th>Mean</th><td class=\"number\">1.000000 W</td></tr>"), std::string::npos);
    const std::size_t path = html.find("class=\"data\" d=\"M");
    ASSERT_NE(path, std::string::npos);
    // The path data must hold no comma even though the comma locale is active.
    EXPECT_EQ(html.substr(path, html.find('"', path + 16) - path).find(','), std::string::npos);
}

TEST(ReportJsonTest, CarriesTheFiguresAndNullForWhatDoesNotExist) {
    test::TempFolder dir;
    const std::string file = dir.File("bad-\xFF-name.dat");  // no UTF-8: replaced, not thrown
    WriteFile(file, "-1.0\r\n1.0\r\n-1.0\r\n1.0\r\ngarbage\r\nOut\r\n");
    const Result<StabilityReport> report = MakeStabilityReport(file, ReportOptions{});
    ASSERT_TRUE(report.ok()) << report.error().text;
    const nlohmann::json json = nlohmann::json::parse(StabilityReportJson(report.value()));
    EXPECT_EQ(json["overall"]["count"], 4);
    EXPECT_EQ(json["overall"]["mean"], 0.0);
    EXPECT_EQ(json["overall"]["standardDeviation"], 1.0);
    // With a mean of 0, a stability given as a percent of the mean has no value and is written as
    // null.
    EXPECT_TRUE(json["overall"]["rmsStabilityPercent"].is_null());
    EXPECT_EQ(json["lines"]["malformed"], 1);
    EXPECT_EQ(json["lines"]["firstMalformedLine"], 5);
    EXPECT_EQ(json["lines"]["out"], 1);
    EXPECT_EQ(json["timeAxis"]["kind"], "readingNumber");
    EXPECT_EQ(json["allanDeviation"].size(), 1u);
    EXPECT_EQ(json["allanDeviation"][0]["terms"], 3);
    EXPECT_EQ(json["notices"].size(), 2u);
}

TEST(ReportFileTest, TheReportGoesBesideTheDataFile) {
    EXPECT_EQ(DefaultReportPath("/data/run.dat"), "/data/run.html");
    EXPECT_EQ(DefaultReportPath("run"), "run.html");
    EXPECT_EQ(DefaultReportPath("run.2026.txt"), "run.2026.html");
    // Only the last extension is replaced, and a name without one gets .html added. A .html name
    // gets a second one, so the report never maps onto its own name.
    EXPECT_EQ(DefaultReportPath("run.html"), "run.html.html");

    test::TempFolder dir;
    const std::string file = dir.File("run.dat");
    WriteFile(file, StampedRecording(100));
    const Result<std::string> written = WriteStabilityReport(file, ReportOptions{});
    ASSERT_TRUE(written.ok()) << written.error().text;
    EXPECT_EQ(written.value(), dir.File("run.html"));
    EXPECT_EQ(Occurrences(ReadFile(written.value()), "<svg"), 3u);

    // Naming the data file itself as the report must be refused and must leave the data unchanged.
    ReportOptions overData;
    overData.reportFile = file;
    const Result<std::string> refused = WriteStabilityReport(file, overData);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, Failure::Refused);
    EXPECT_EQ(ReadFile(file), StampedRecording(100));
}

TEST(StabilityReportTest, SaysWhyThereIsNoReport) {
    test::TempFolder dir;
    WriteFile(dir.File("empty.dat"), "");
    WriteFile(dir.File("junk.dat"), "Maximum: 1\r\n# started\r\nhello\x01\r\nOut\r\n");
    WriteFile(dir.File("good.dat"), "1.0\r\n");
    ReportOptions badUnit;
    badUnit.unit = "A";
    ReportOptions badInterval;
    badInterval.interval = 0.0;
    struct Case {
        std::string file;
        ReportOptions options;
        Failure kind;
        std::string text;
    } cases[] = {
        {dir.File("none.dat"), {}, Failure::NotFound, "none.dat was not found."},
        {dir.File("empty.dat"), {}, Failure::BadData, "empty.dat is empty."},
        {dir.File("junk.dat"), {}, Failure::BadData, "the first is line 3: \"hello?\""},
        {dir.File("good.dat"), badUnit, Failure::CallerMistake, "W or J"},
        {dir.File("good.dat"), badInterval, Failure::CallerMistake, "interval"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result<StabilityReport> report = MakeStabilityReport(c.file, c.options);
        ASSERT_FALSE(report.ok());
        EXPECT_EQ(report.error().kind, c.kind);
        EXPECT_NE(report.error().text.find(c.text), std::string::npos) << report.error().text;
    }
}

}  // namespace
}  // namespace corvane
