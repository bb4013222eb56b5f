/*
 * Tests the sidecar, a JSON file beside a data file that lists the recordings in that file. Each
 * description is written whole and read back equal, and malformed text is refused with a stated
 * reason. RecordingSidecarWriter's Begin either appends a running recording or replaces what is no
 * sidecar, and its End then completes that recording. LocalIsoTime is checked in several TZ
 * settings. Ended and Running supply one finished and one running description, and TimeZone sets
 * TZ for a single case.
 */
#include "files/RecordingSidecar.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/RecordingSidecarWriter.h"
#include "tests/measure/EngineTestSupport.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

using test::ReadText;
using test::WriteText;

// Sets every field, including an end, so that a round trip exercises each field.
RecordingDescription Ended() {
    RecordingDescription d;
    d.start = "2026-12-16T10:31:02+01:00";
    d.programName = "corvane-cli";
    d.programVersion = "0.1.0";
    d.serialNumber = "204711";
    d.head = "CV-30 \xC2\xB5";  // UTF-8
    d.firmware = 1.25;
    d.wavelength = 1064;
    d.unit = "W";
    d.mode = "power";
    d.contents = "both";
    d.readingInterval = 0.1;
    d.period = 2;
    d.periodUnit = "h";
    d.periods = 3;
    d.timeStamps = true;
    d.dataFileStart = 120;
    // The last number is the byte where the recording ends; Running's dataFileStart takes up at
    // that byte.
    d.end = RecordingEnd{"2026-12-16T16:31:02+01:00", 216000, 7, 5000120};
    return d;
}

// Leaves most fields at their defaults and no end, so that absent optional fields must round-trip
// as well.
RecordingDescription Running() {
    RecordingDescription d;
    d.start = "2026-12-17T08:00:00-05:00";
    d.unit = "J";
    d.mode = "energy";
    d.periodUnit = "pulses";
    d.dataFileStart = 5000120;
    return d;  // no interval, continuous, no end
}

TEST(RecordingSidecarTest, RoundTripsThroughItsFileWrittenWhole) {
    const test::TempFolder folder;
    // The sidecar's name is the data file's name with ".json" appended.
    const std::string path = RecordingSidecarPath(folder.File("run.dat"));
    EXPECT_EQ(path, folder.File("run.dat.json"));
    const RecordingSidecar sidecar{{Ended(), Running()}};
    ASSERT_TRUE(WriteRecordingSidecar(path, sidecar).ok());

    const Result<RecordingSidecar> read = ReadRecordingSidecar(path);
    ASSERT_TRUE(read.ok()) << read.error().text;
    EXPECT_EQ(read.value(), sidecar);
    // Only the sidecar is left: its temporary file took its place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    // A missing file is NotFound, unlike unreadable text, which is BadData.
    EXPECT_EQ(ReadRecordingSidecar(folder.File("none.json")).error().kind, Failure::NotFound);
}

// The cases go from the outermost check inward: syntax, object, format, list, then each entry and
// its fields, with recordings counted from 1.
TEST(RecordingSidecarTest, TextThatIsNoSidecarIsRefusedSayingWhy) {
    // A recording's fields other than dataFileStart, so that cases adding that field reach the
    // later checks.
    const std::string entry = R"("start": "2026-12-16T10:31:02+01:00", "unit": "W", "timeStamps": false)";
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {"", "not JSON"},
        {"{\"format\": 1, \"recordings\": [", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"name": "something else"})", R"(its "format" is not 1)"},
        {R"({"format": 2, "recordings": []})", R"(its "format" is not 1)"},
        {R"({"format": 1})", R"(it has no "recordings" list)"},
        {R"({"format": 1, "recordings": [7]})", "recording 1 is not an object"},
        {R"({"format": 1, "recordings": [{)" + entry + "}]}", R"(recording 1 has no "dataFileStart")"},
        {R"({"format": 1, "recordings": [{)" + entry + R"(, "dataFileStart": -1}]})",
         R"(recording 1's "dataFileStart" is not a count)"},
        {R"({"format": 1, "recordings": [{)" + entry + R"(, "dataFileStart": 0, "meter": {"head": 3}}]})",
         R"(recording 1's meter's "head" is not a text)"},
        {R"({"format": 1, "recordings": [{"start": "x", "unit": "A", "timeStamps": true, "dataFileStart": 0}]})",
         "recording 1's unit is neither W nor J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<RecordingSidecar> parsed = ParseRecordingSidecar(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().kind, Failure::BadData);
        // Every refusal has the same prefix and ends with a full stop.
        EXPECT_EQ(parsed.error().text, "The text is no recording description: " + c.why + ".");
    }
    // The same entry with a valid dataFileStart is accepted, so each earlier refusal came from the
    // field it names.
    EXPECT_TRUE(ParseRecordingSidecar(R"({"format": 1, "recordings": [{)" + entry + R"(, "dataFileStart": 0}]})").ok());
}

// What a new recording finds beside its data file: nothing, its file's
// sidecar, a sidecar of a file since cut short, or something else.
TEST(RecordingSidecarTest, ANewRecordingIsAddedAndWhatIsNoSidecarReplaced) {
    const RecordingSidecar earlier{{Ended()}};  // its recording ends at byte 5000120
    // A data file as long as the earlier recording's end byte (5000120) keeps the sidecar and
    // appends (2 recordings). A shorter one (10) means the file was cut short, and the sidecar is
    // replaced silently (1). Garbage or foreign JSON is replaced with a message.
    const struct {
        const char* name;
        std::optional<std::string> existing;
        std::size_t dataFileSize;
        std::size_t recordings;  // in the sidecar afterwards
        bool told;
    } cases[] = {
        {"none", std::nullopt, 0, 1, false},
        {"the file's", RecordingSidecarJson(earlier), 5000120, 2, false},
        {"of a file cut short since", RecordingSidecarJson(earlier), 10, 1, false},
        {"garbage", "\x01\x02 not a sidecar", 10, 1, true},
        {"another program's JSON", R"({"format": "x", "recordings": "y"})", 10, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder;
        const std::string data = folder.File("run.dat");
        const std::string path = RecordingSidecarPath(data);
        if (c.existing) WriteText(path, *c.existing);
        // A size of 0 leaves no data file at all.
        if (c.dataFileSize > 0) WriteText(data, std::string(c.dataFileSize, 'x'));

        RecordingSidecarWriter writer;
        // Begin takes the new recording's dataFileStart from the data file's current size, checked
        // below.
        ASSERT_TRUE(writer.Begin(data, Running()).ok());
        std::optional<std::string> message = writer.TakeMessage();
        ASSERT_EQ(message.has_value(), c.told);
        if (c.told) {
            EXPECT_NE(message->find(path + " is no recording description"), std::string::npos) << *message;
            EXPECT_NE(message->find("It is replaced"), std::string::npos) << *message;
        }
        Result<RecordingSidecar> read = ReadRecordingSidecar(path);
        ASSERT_TRUE(read.ok()) << read.error().text;
        ASSERT_EQ(read.value().recordings.size(), c.recordings);
        const RecordingDescription& added = read.value().recordings.back();
        EXPECT_EQ(added.dataFileStart, c.dataFileSize);
        EXPECT_FALSE(added.end);

        // Appends six bytes, so the stored end byte is the size plus 6, for example 5000126 in the
        // append case, although End is passed 0.
        WriteText(data, std::string(c.dataFileSize, 'x') + "1\r\n2\r\n");
        ASSERT_TRUE(writer.End(RecordingEnd{"2026-12-17T09:00:00-05:00", 2, 1, 0}).ok());
        read = ReadRecordingSidecar(path);
        ASSERT_TRUE(read.ok()) << read.error().text;
        ASSERT_EQ(read.value().recordings.size(), c.recordings);
        ASSERT_TRUE(read.value().recordings.back().end);
        EXPECT_EQ(*read.value().recordings.back().end,
                  (RecordingEnd{"2026-12-17T09:00:00-05:00", 2, 1, c.dataFileSize + 6}));
        // When appending, the earlier recording must come back unchanged.
        if (c.recordings == 2) {
            EXPECT_EQ(read.value().recordings.front(), Ended());
        }
    }
}

// Sets TZ for the test's length; the zone's rules are in the text, so no
// zone database is needed.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // Copies the old value now, since the pointer getenv returns may not outlast the setenv
        // below.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores TZ or removes it, then calls tzset so the C library rereads the zone.
    ~TimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    // Empty when TZ was unset at construction.
    std::optional<std::string> old_;
};

TEST(RecordingSidecarTest, TimesAreLocalWithTheirOffset) {
    // 2026-12-16 09:31:02 UTC
    const auto at = std::chrono::system_clock::from_time_t(1797413462) + std::chrono::milliseconds(900);
    // POSIX offsets count west as positive: "3:30" gives -03:30 and "-13:45" gives +13:45.
    const struct {
        const char* zone;
        const char* expected;
    } cases[] = {
        {"UTC0", "2026-12-16T09:31:02+00:00"},
        {"CET-1", "2026-12-16T10:31:02+01:00"},
        {"<-0330>3:30", "2026-12-16T06:01:02-03:30"},
        {"<+1345>-13:45", "2026-12-16T23:16:02+13:45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        // Destroyed at the end of each pass, so every case starts from the earlier TZ.
        const TimeZone zone(c.zone);
        EXPECT_EQ(LocalIsoTime(at), c.expected);
    }
}

}  // namespace
}  // namespace corvane
