/*
 * Tests LayoutRecord checking: device fields copied between a record and DeviceState, every record
 * this program writes passing CheckLayoutRecord, implausible meter answers stored as not-known
 * values that still pass, and a failing record's error naming its first bad field with the value.
 * WrittenRecord from the test samples is the usual start, with one field changed per case. Error
 * texts are compared by their start, so only the field and value are pinned, except for the
 * two-fault case, whose whole text is checked.
 */
#include "files/LayoutRecordCheck.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "measure/EngineLayout.h"
#include "measure/ScaleTable.h"
#include "tests/files/LayoutRecordSamples.h"
#include "tests/measure/EngineTestSupport.h"

namespace corvane {
namespace {

using test::WrittenRecord;

// CopyFromDeviceState fills a default record, so the expected record is a default one holding just
// the nine device fields of the source.
TEST(LayoutRecordTest, DeviceFieldsTravelBetweenRecordAndDeviceState) {
    const LayoutRecord source = WrittenRecord();
    DeviceState state;
    ApplyToDeviceState(source, state);
    EXPECT_EQ(state.wavelength, 1064);
    // The offset -9.99e9 survives the trip; -1e10 is refused by the check, so this sits just
    // inside the range.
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

// The build fails if the scale table changes size without the check's highest scale index
// following it.
static_assert(kHighestLayoutScaleIndex == ScaleTable::kScaleCount - 1);

// Whatever this program writes loads again: a fresh program's record, the
// one "corvane-cli save" writes, a record of zeros and one with every field
// at an end of its range.
TEST(LayoutRecordCheckTest, RecordsThisProgramWritesPass) {
    // A fresh engine with default window fields gives the record a new program saves before the
    // meter answers, hence mode -1.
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
    // The state starts plausible, with mode 0, 1064 nm and anticipation 0, so only the one answer
    // under test is implausible.
    for (const Case& c : cases) {
        DeviceState state;
        state.mode = 0;
        state.wavelength = 1064;
        state.anticipation = 0;
        c.answer(state);
        LayoutRecord record;
        // Window fields are set to defaults so the check judges only the device fields.
        SetDefaultWindowFields(record);
        // Each implausible field is replaced: mode and wavelength with -1, the anticipation and
        // attenuator flags with 1, the trigger level and multiplier with DeviceState's defaults.
        CopyFromDeviceState(state, record);
        const Status checked = CheckLayoutRecord(record);
        EXPECT_TRUE(checked.ok()) << checked.error().text;
        c.expect(record);
    }
    // A plausible answer is copied as it is.
    DeviceState plain;
    plain.mode = 2;
    plain.anticipation = 0;
    // -1 is a plausible attenuator flag, unlike 3, so it is copied unchanged.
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
             // The rectangle is printed in the order given; here the third value, 99, is below the
             // first, 100.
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
    // WrittenRecord passes the check, so the one change in each case is the only fault.
    for (const Case& c : cases) {
        LayoutRecord record = WrittenRecord();
        c.change(record);
        const Status checked = CheckLayoutRecord(record);
        ASSERT_FALSE(checked.ok()) << c.start;
        EXPECT_EQ(checked.error().kind, Failure::BadData);
        // Only the start is compared, so the explanation after the semicolon may change without
        // breaking these cases.
        EXPECT_EQ(checked.error().text.substr(0, c.start.size()), c.start);
    }

    // With two faults the text names the mode, so the mode is checked before the multiplier; the
    // full text also fixes the mode rule: 0, 1 or 2, or -1 when not known.
    LayoutRecord twoFaults = WrittenRecord();
    twoFaults.mode = 7;
    twoFaults.userMultiplier = std::numeric_limits<float>::quiet_NaN();
    const Status checked = CheckLayoutRecord(twoFaults);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().text, "the mode is 7; it must be 0, 1 or 2, or -1 when not known.");
}

}  // namespace
}  // namespace corvane
