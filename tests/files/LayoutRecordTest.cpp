#include "files/LayoutRecord.h"

#include <stdlib.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "measure/EngineLayout.h"
#include "measure/ScaleTable.h"
#include "tests/measure/EngineTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/TempFolder.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Every field a value of its own, so that a field stored at another's offset shows.
LayoutRecord SampleRecord() {
    LayoutRecord r;
    r.frame = {10, 20, 810, 620};
    r.wavelength = 1064;
    r.mode = 2;
    r.triggerLevel = 0.125f;
    r.maxAnalogOutput = 2.0475f;
    r.userOffset = 0.5f;
    r.userMultiplier = 1.5f;
    r.anticipation = 21;
    r.attenuator = -22;
    r.analogOutDelay = 23;
    r.powerInDbm = 24;
    r.sampleRateValue = 25;
    r.periodValue = 26;
    r.totalValue = 27;
    r.sampleRate = 28;
    r.periodUnit = 29;
    r.totalMode = 30;
    r.timeStamp = 31;
    r.viewScaleIndex = -1;
    r.needle = {33, {34, 35, 36, 37}};
    r.needleScaleIndex = 38;
    r.needleSymmetric = 39;
    r.histogram = {40, {41, 42, 43, 44}};
    r.histogramScaleIndex = 45;
    r.histogramReserved = 46;
    r.statistics = {47, {48, 49, 50, 51}};
    r.statisticsFontHeight = 52;
    r.status = {53, {54, 55, 56, 57}};
    r.statusFontHeight = 58;
    r.dataSampling = {59, {60, 61, 62, 63}};
    return r;
}

// A record as this program may write it, its fields away from their defaults.
LayoutRecord WrittenRecord() {
    LayoutRecord r;
    r.frame = {-10, 20, 810, 620};
    r.wavelength = 1064;
    r.mode = 2;
    r.triggerLevel = 0.125f;
    r.maxAnalogOutput = 2.0475f;
    r.userOffset = -9.99e9f;
    r.userMultiplier = 1.5f;
    r.anticipation = 1;
    r.attenuator = -1;
    r.analogOutDelay = 23;
    r.powerInDbm = 1;
    r.sampleRateValue = 25;
    r.periodValue = 26;
    r.totalValue = 27;
    r.sampleRate = 5;
    r.periodUnit = 5;
    r.totalMode = 1;
    r.timeStamp = 1;
    r.viewScaleIndex = 41;
    r.needle = {1, {34, 35, 336, 337}};
    r.needleScaleIndex = 0;
    r.needleSymmetric = 1;
    r.histogram = {0, {-1000000, 42, 1000000, 44}};
    r.histogramScaleIndex = -1;
    r.histogramReserved = 46;
    r.statistics = {1, {48, 49, 48, 49}};
    r.statisticsFontHeight = 400;
    r.status = {0, {54, 55, 56, 57}};
    r.statusFontHeight = 1;
    r.dataSampling = {1, {60, 61, 62, 63}};
    return r;
}

constexpr std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr std::uint32_t Bits(std::int32_t i) { return static_cast<std::uint32_t>(i); }

std::uint32_t WordAt(const LayoutRecordBytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void PutFloat(LayoutRecordBytes& bytes, std::size_t at, float value) {
    const std::uint32_t word = Bits(value);
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

TEST(LayoutRecordTest, EveryFieldIsStoredAtItsOffset) {
    // The 56 words of the record, in order.
    const std::uint32_t expected[] = {
        Bits(10),   Bits(20),   Bits(810),    Bits(620),      //   0 frame
        Bits(1064), Bits(2),    Bits(0.125f), Bits(2.0475f),  //  16 wavelength, mode, trigger, analog range
        Bits(0.5f), Bits(0.5f), Bits(1.5f),                   //  32 offset twice, multiplier
        Bits(21),   Bits(-22),  Bits(23),     Bits(24),       //  44 anticipation, attenuator, delay, dBm
        Bits(25),   Bits(26),   Bits(27),     Bits(28),      Bits(29), Bits(30), Bits(31),  // 60 sampling
        Bits(0.5f), Bits(1.5f), Bits(-1),  //  88 offset, multiplier, view scale
        Bits(33),   Bits(34),   Bits(35),     Bits(36),      Bits(37), Bits(38), Bits(39),  // 100 needle
        Bits(40),   Bits(41),   Bits(42),     Bits(43),      Bits(44), Bits(45), Bits(46),  // 128 histogram
        Bits(47),   Bits(48),   Bits(49),     Bits(50),      Bits(51), Bits(52),            // 156 statistics
        Bits(53),   Bits(54),   Bits(55),     Bits(56),      Bits(57), Bits(58),            // 180 status
        Bits(59),   Bits(60),   Bits(61),     Bits(62),      Bits(63),                      // 204 data sampling
    };
    static_assert(sizeof expected == kLayoutRecordSize);
    const LayoutRecordBytes bytes = EncodeLayoutRecord(SampleRecord());
    for (std::size_t word = 0; word < std::size(expected); ++word) {
        EXPECT_EQ(WordAt(bytes, 4 * word), expected[word]) << "offset " << 4 * word;
    }
    // Little-endian: 1064 = 0x428 at offset 16.
    EXPECT_EQ(bytes[16], 0x28);
    EXPECT_EQ(bytes[17], 0x04);
}

TEST(LayoutRecordTest, DecodingRestoresEveryField) {
    const LayoutRecord record = SampleRecord();
    const LayoutRecordBytes bytes = EncodeLayoutRecord(record);
    EXPECT_EQ(DecodeLayoutRecord(bytes), record);
    EXPECT_FALSE(DecodeLayoutRecord(std::span(bytes).first(223)).has_value());
}

// Another writer may leave the copies different: the later copy is the one loaded.
TEST(LayoutRecordTest, LaterCopiesWin) {
    LayoutRecordBytes bytes = EncodeLayoutRecord(SampleRecord());
    PutFloat(bytes, 32, 1.0f);
    PutFloat(bytes, 36, 2.0f);
    PutFloat(bytes, 88, 0.25f);
    PutFloat(bytes, 40, 3.0f);
    PutFloat(bytes, 92, 4.0f);
    const std::optional<LayoutRecord> record = DecodeLayoutRecord(bytes);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->userOffset, 0.25f);
    EXPECT_EQ(record->userMultiplier, 4.0f);
}

TEST(LayoutRecordTest, DeviceFieldsTravelBetweenRecordAndDeviceState) {
    const LayoutRecord source = WrittenRecord();
    DeviceState state;
    ApplyToDeviceState(source, state);
    EXPECT_EQ(state.wavelength, 1064);
    EXPECT_EQ(state.userOffset, -9.99e9f);
    EXPECT_EQ(state.attenuator, -1);

    LayoutRecord copy;
    CopyFromDeviceState(state, copy);
    const LayoutRecord expected = [&] {
        LayoutRecord r;
        r.wavelength = source.wavelength;
        r.mode = source.mode;
        r.triggerLevel = source.triggerLevel;
        r.maxAnalogOutput = source.maxAnalogOutput;
        r.userOffset = source.userOffset;
        r.userMultiplier = source.userMultiplier;
        r.anticipation = source.anticipation;
        r.attenuator = source.attenuator;
        r.analogOutDelay = source.analogOutDelay;
        return r;
    }();
    EXPECT_EQ(copy, expected);
}

TEST(LayoutRecordTest, ReloadSendsTheSettingsInOrder) {
    LayoutRecord energy;
    energy.maxAnalogOutput = 2.0f;
    energy.userOffset = 0.5f;
    energy.userMultiplier = 1.0f;
    energy.anticipation = 0;
    energy.attenuator = 1;
    energy.wavelength = 1064;
    energy.mode = 1;
    EXPECT_EQ(ReloadCommands(energy), (std::vector<MeterCommand>{{"*AOB00000002", 3000},
                                                                 {"*OFF-00000.5", 3000},
                                                                 {"*MUL00000001", 3000},
                                                                 {"*ANF", 3000},
                                                                 {"*PWC01064", 6000},
                                                                 {"*CMW", 3000}}));

    LayoutRecord photodiode = energy;
    photodiode.mode = 2;
    photodiode.anticipation = 1;
    photodiode.userOffset = 0.0f;
    EXPECT_EQ(ReloadCommands(photodiode), (std::vector<MeterCommand>{{"*AOB00000002", 3000},
                                                                     {"*OFF00000000", 3000},
                                                                     {"*MUL00000001", 3000},
                                                                     {"*ANT", 3000},
                                                                     {"*ATT", 3000},
                                                                     {"*PWC01064", 6000},
                                                                     {"*CAU", 3000}}));
    photodiode.attenuator = 0;
    EXPECT_EQ(ReloadCommands(photodiode)[4].text, "*ATF");

    LayoutRecord power = energy;
    power.mode = 0;
    const std::vector<MeterCommand> powerCommands = ReloadCommands(power);
    ASSERT_EQ(powerCommands.size(), 7u);
    EXPECT_EQ(powerCommands[5].text, "*CMX");
    EXPECT_EQ(powerCommands[6].text, "*CAU");

    LayoutRecord unknownMode = energy;
    unknownMode.mode = 7;
    EXPECT_EQ(ReloadCommands(unknownMode).back(), (MeterCommand{"*PWC01064", 6000}));

    // A wavelength not known is not sent: "*PWC-0001" is no wavelength.
    for (const int unknown : {0, -1}) {
        LayoutRecord noWavelength = energy;
        noWavelength.wavelength = unknown;
        for (const MeterCommand& command : ReloadCommands(noWavelength)) EXPECT_NE(command.text.substr(0, 4), "*PWC");
        EXPECT_EQ(ReloadCommands(noWavelength).size(), ReloadCommands(energy).size() - 1);
    }
}

static_assert(kHighestLayoutScaleIndex == ScaleTable::kScaleCount - 1);

// Whatever this program writes loads again: a fresh program's record, the
// one "corvane-cli save" writes, a record of zeros and one with every field
// at an end of its range.
TEST(LayoutRecordCheckTest, RecordsThisProgramWritesPass) {
    test::EngineRig fresh;
    LayoutRecord freshRecord;
    SetDefaultWindowFields(freshRecord);
    StoreEngineBlock(fresh.engine, freshRecord);
    ASSERT_EQ(freshRecord.mode, -1);  // the meter has not answered

    for (const LayoutRecord& record : {freshRecord, LayoutRecord{}, WrittenRecord()}) {
        const Status checked = CheckLayoutRecord(record);
        EXPECT_TRUE(checked.ok()) << checked.error().text;
    }
}

// A meter may answer with values the check refuses; the record this program
// writes from them is one it loads again, each such field as a fresh program
// holds it and a flag keeping its meaning.
TEST(LayoutRecordCheckTest, ImplausibleAnswersAreWrittenAsNotKnown) {
    struct Case {
        void (*answer)(DeviceState&);
        void (*expect)(const LayoutRecord&);
    } cases[] = {
        {[](DeviceState& s) { s.mode = 7; }, [](const LayoutRecord& r) { EXPECT_EQ(r.mode, -1); }},
        {[](DeviceState& s) { s.wavelength = 123456; }, [](const LayoutRecord& r) { EXPECT_EQ(r.wavelength, -1); }},
        {[](DeviceState& s) { s.wavelength = -5; }, [](const LayoutRecord& r) { EXPECT_EQ(r.wavelength, -1); }},
        {[](DeviceState& s) { s.anticipation = 2; }, [](const LayoutRecord& r) { EXPECT_EQ(r.anticipation, 1); }},
        {[](DeviceState& s) { s.attenuator = 3; }, [](const LayoutRecord& r) { EXPECT_EQ(r.attenuator, 1); }},
        {[](DeviceState& s) { s.triggerLevel = 1e12f; },
         [](const LayoutRecord& r) { EXPECT_EQ(r.triggerLevel, DeviceState{}.triggerLevel); }},
        {[](DeviceState& s) { s.userMultiplier = std::numeric_limits<float>::quiet_NaN(); },
         [](const LayoutRecord& r) { EXPECT_EQ(r.userMultiplier, DeviceState{}.userMultiplier); }},
    };
    for (const Case& c : cases) {
        DeviceState state;
        state.mode = 0;
        state.wavelength = 1064;
        state.anticipation = 0;
        c.answer(state);
        LayoutRecord record;
        SetDefaultWindowFields(record);
        CopyFromDeviceState(state, record);
        const Status checked = CheckLayoutRecord(record);
        EXPECT_TRUE(checked.ok()) << checked.error().text;
        c.expect(record);
    }
    // A plausible answer is copied as it is.
    DeviceState plain;
    plain.mode = 2;
    plain.anticipation = 0;
    plain.attenuator = -1;
    LayoutRecord record;
    CopyFromDeviceState(plain, record);
    EXPECT_EQ(record.mode, 2);
    EXPECT_EQ(record.anticipation, 0);
    EXPECT_EQ(record.attenuator, -1);
}

TEST(LayoutRecordCheckTest, NamesTheFirstImplausibleField) {
    struct Case {
        void (*change)(LayoutRecord&);
        std::string start;  // the text's start: the field and its value
    } cases[] = {
        {[](LayoutRecord& r) {
             r.frame = {100, 0, 99, 10};
         },
         "the main window's rectangle is 100, 0, 99, 10;"},
        {[](LayoutRecord& r) { r.wavelength = -2; }, "the wavelength is -2 nm;"},
        {[](LayoutRecord& r) { r.wavelength = 100000; }, "the wavelength is 100000 nm;"},
        {[](LayoutRecord& r) { r.mode = 3; }, "the mode is 3;"},
        {[](LayoutRecord& r) { r.mode = -2; }, "the mode is -2;"},
        {[](LayoutRecord& r) { r.triggerLevel = std::numeric_limits<float>::quiet_NaN(); },
         "the trigger level is not a number;"},
        {[](LayoutRecord& r) { r.maxAnalogOutput = std::numeric_limits<float>::infinity(); },
         "the max analog out range is inf;"},
        {[](LayoutRecord& r) { r.userOffset = -1e10f; }, "the offset is -1e+10;"},
        {[](LayoutRecord& r) { r.userMultiplier = 4.93668e14f; }, "the multiplier is 4.93668e+14;"},
        {[](LayoutRecord& r) { r.anticipation = 2; }, "the anticipation flag is 2;"},
        {[](LayoutRecord& r) { r.attenuator = -2; }, "the attenuator flag is -2;"},
        {[](LayoutRecord& r) { r.powerInDbm = -1; }, "the power-in-dBm flag is -1;"},
        {[](LayoutRecord& r) { r.sampleRate = 6; }, "the sample rate is 6;"},
        {[](LayoutRecord& r) { r.periodUnit = -1; }, "the sample period's unit is -1;"},
        {[](LayoutRecord& r) { r.totalMode = 2; }, "the total mode is 2;"},
        {[](LayoutRecord& r) { r.timeStamp = 2; }, "the time stamp flag is 2;"},
        {[](LayoutRecord& r) { r.viewScaleIndex = 42; }, "the main view's scale is 42;"},
        {[](LayoutRecord& r) { r.needle.shown = 2; }, "the Needle window's shown flag is 2;"},
        {[](LayoutRecord& r) { r.needleScaleIndex = -2; }, "the needle's scale is -2;"},
        {[](LayoutRecord& r) { r.needleSymmetric = 2; }, "the needle's symmetry flag is 2;"},
        {[](LayoutRecord& r) { r.histogram.rect.left = -1000001; }, "the Histogram window's rectangle is -1000001,"},
        {[](LayoutRecord& r) { r.histogramScaleIndex = 42; }, "the histogram's scale is 42;"},
        {[](LayoutRecord& r) { r.statistics.rect.bottom = 48; },
         "the Statistics window's rectangle is 48, 49, 48, 48;"},
        {[](LayoutRecord& r) { r.statisticsFontHeight = 401; }, "the Statistics window's font height is 401;"},
        {[](LayoutRecord& r) { r.statusFontHeight = -1; }, "the Status window's font height is -1;"},
        {[](LayoutRecord& r) { r.dataSampling.rect.right = 1000001; }, "the Data Sampling window's rectangle is"},
    };
    for (const Case& c : cases) {
        LayoutRecord record = WrittenRecord();
        c.change(record);
        const Status checked = CheckLayoutRecord(record);
        ASSERT_FALSE(checked.ok()) << c.start;
        EXPECT_EQ(checked.error().kind, Failure::BadData);
        EXPECT_EQ(checked.error().text.substr(0, c.start.size()), c.start);
    }

    LayoutRecord twoFaults = WrittenRecord();
    twoFaults.mode = 7;
    twoFaults.userMultiplier = std::numeric_limits<float>::quiet_NaN();
    const Status checked = CheckLayoutRecord(twoFaults);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().text, "the mode is 7; it must be 0, 1 or 2, or -1 when not known.");
}

// Settings files in a temporary folder of their own, removed afterwards.
class LayoutFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Ok()); }

    std::string PathOf(const std::string& name) const { return folder_.File(name); }

    static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A record followed by 224 bytes of other data.
    static std::vector<std::uint8_t> RecordWithTail(const LayoutRecord& record) {
        const LayoutRecordBytes head = EncodeLayoutRecord(record);
        std::vector<std::uint8_t> bytes(head.begin(), head.end());
        for (int i = 0; i < 224; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA0 + i % 16));
        return bytes;
    }

    test::TempFolder folder_;
};

// The record a read gave, or nothing when it failed.
std::optional<LayoutRecord> RecordIn(const std::string& path) {
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    if (!read.ok()) return std::nullopt;
    return read.value();
}

TEST_F(LayoutFileTest, SavedRecordLoadsAgain) {
    const std::string path = PathOf("settings.dat");
    ASSERT_TRUE(WriteLayoutRecord(path, WrittenRecord(), WriteMode::KeepTail).ok());
    EXPECT_EQ(fs::file_size(path), 224u);
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    ASSERT_TRUE(read.ok()) << read.error().text;
    EXPECT_EQ(read.value(), WrittenRecord());
}

TEST_F(LayoutFileTest, ShortFileGivesNoRecordAndNamesTheFile) {
    const std::string path = PathOf("short.dat");
    const LayoutRecordBytes bytes = EncodeLayoutRecord(SampleRecord());
    WriteBytes(path, {bytes.begin(), bytes.begin() + 16});
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), Fail(Failure::BadData, "An attempt was made to access " + path + " past its end."))
        << read.error().text;
    EXPECT_FALSE(IsEmptyLayoutFile(path));

    // An empty file fails the same way, and only it counts as empty.
    const std::string empty = PathOf("empty.dat");
    WriteBytes(empty, {});
    const Result<LayoutRecord> emptyRead = ReadLayoutRecord(empty);
    ASSERT_FALSE(emptyRead.ok());
    EXPECT_EQ(emptyRead.error(), Fail(Failure::BadData, "An attempt was made to access " + empty + " past its end."))
        << emptyRead.error().text;
    EXPECT_TRUE(IsEmptyLayoutFile(empty));
    EXPECT_FALSE(IsEmptyLayoutFile(PathOf("missing.dat")));
    EXPECT_FALSE(IsEmptyLayoutFile(folder_.Path()));
}

TEST_F(LayoutFileTest, MissingFileIsReportedAndNotCreated) {
    const std::string path = PathOf("missing.dat");
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), Fail(Failure::NotFound, path + " was not found.")) << read.error().text;
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(LayoutFileTest, UnreadablePathIsReportedWithItsReason) {
    const Result<LayoutRecord> read = ReadLayoutRecord(folder_.Path());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, Failure::OsError);
    EXPECT_EQ(read.error().osCode, EISDIR);
    EXPECT_NE(read.error().text.find(folder_.Path()), std::string::npos) << read.error().text;
    EXPECT_NE(read.error().text.find(std::strerror(EISDIR)), std::string::npos) << read.error().text;

    const std::string nowhere = PathOf("no-such-folder/settings.dat");
    const Status write = WriteLayoutRecord(nowhere, SampleRecord(), WriteMode::KeepTail);
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(write.error().kind, Failure::OsError);
    EXPECT_EQ(write.error().osCode, ENOENT);
    EXPECT_NE(write.error().text.find(nowhere), std::string::npos) << write.error().text;
    EXPECT_NE(write.error().text.find(std::strerror(ENOENT)), std::string::npos) << write.error().text;
}

// A file this program could not have written is refused, naming the file
// and the field; read as stored, it shows what it holds.
TEST_F(LayoutFileTest, ImplausibleFilesAreRefused) {
    const std::string path = PathOf("noise.dat");
    WriteBytes(path, std::vector<std::uint8_t>(kLayoutRecordSize, 0xFF));
    const Result<LayoutRecord> read = ReadLayoutRecord(path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), Fail(Failure::BadData, path + ": the trigger level is not a number; it must be a number "
                                                          "between -1e10 and 1e10."))
        << read.error().text;
    const Result<LayoutRecord> stored = ReadLayoutRecordAsStored(path);
    ASSERT_TRUE(stored.ok()) << stored.error().text;
    EXPECT_EQ(stored.value().mode, -1);

    std::mt19937 random(7);
    for (int file = 0; file < 50; ++file) {
        std::vector<std::uint8_t> bytes(kLayoutRecordSize);
        for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
        WriteBytes(path, bytes);
        EXPECT_EQ(test::FailureOf(ReadLayoutRecord(path)), Failure::BadData) << "file " << file;
    }
}

TEST_F(LayoutFileTest, LongerFileIsReadForItsFirstRecordOnly) {
    const std::string path = PathOf("long.dat");
    WriteBytes(path, RecordWithTail(WrittenRecord()));
    EXPECT_EQ(RecordIn(path), WrittenRecord());
}

TEST_F(LayoutFileTest, SettingsKeepTheTailWhileTheDefaultLayoutIsTruncated) {
    LayoutRecord changed = WrittenRecord();
    changed.wavelength = 532;
    const std::vector<std::uint8_t> original = RecordWithTail(WrittenRecord());

    const std::string settings = PathOf("settings.dat");
    WriteBytes(settings, original);
    ASSERT_TRUE(WriteLayoutRecord(settings, changed, WriteMode::KeepTail).ok());
    const std::vector<std::uint8_t> kept = ReadBytes(settings);
    ASSERT_EQ(kept.size(), 448u);
    EXPECT_EQ(DecodeLayoutRecord(kept), changed);
    EXPECT_TRUE(std::equal(kept.begin() + 224, kept.end(), original.begin() + 224));

    const std::string layout = PathOf("DefaultNelvo.dat");
    WriteBytes(layout, original);
    ASSERT_TRUE(WriteLayoutRecord(layout, changed, WriteMode::Truncate).ok());
    EXPECT_EQ(fs::file_size(layout), 224u);
    EXPECT_EQ(RecordIn(layout), changed);
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(LayoutFileTest, DefaultLayoutPathFollowsTheEnvironment) {
    ScopedEnvironment env;
    env.Set("CORVANE_LAYOUT_FILE", std::nullopt);
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    env.Set("HOME", folder_.Path());
    EXPECT_EQ(DefaultLayoutPath(), folder_.File(".config/Tarvento/DefaultNelvo.dat"));

    env.Set("XDG_CONFIG_HOME", PathOf("config"));
    EXPECT_EQ(DefaultLayoutPath(), PathOf("config/Tarvento/DefaultNelvo.dat"));

    env.Set("CORVANE_LAYOUT_FILE", PathOf("own.dat"));
    EXPECT_EQ(DefaultLayoutPath(), PathOf("own.dat"));
    EXPECT_FALSE(fs::exists(PathOf("config")));
}

TEST_F(LayoutFileTest, SavingTheDefaultLayoutCreatesItsFolder) {
    ScopedEnvironment env;
    env.Set("CORVANE_LAYOUT_FILE", std::nullopt);
    env.Set("XDG_CONFIG_HOME", PathOf("config"));
    const std::string path = PathOf("config/Tarvento/DefaultNelvo.dat");

    EXPECT_EQ(test::FailureOf(ReadLayoutRecord(DefaultLayoutPath())), Failure::NotFound);
    EXPECT_FALSE(fs::exists(PathOf("config")));

    const Status saved = WriteDefaultLayout(WrittenRecord());
    ASSERT_TRUE(saved.ok()) << saved.error().text;
    EXPECT_EQ(fs::file_size(path), 224u);
    EXPECT_EQ(RecordIn(path), WrittenRecord());
}

}  // namespace
}  // namespace corvane
