#include "measure/EngineLayout.h"

#include <gtest/gtest.h>

#include "files/LayoutRecord.h"
#include "tests/measure/EngineTestSupport.h"

namespace corvane {
namespace {

using test::EngineRig;

LayoutRecord SampleRecord(int viewScaleIndex) {
    LayoutRecord record;
    record.wavelength = 1064;
    record.mode = 2;
    record.triggerLevel = 0.25f;
    record.maxAnalogOutput = 3.5f;
    record.userOffset = 0.5f;
    record.userMultiplier = 2.0f;
    record.anticipation = 1;
    record.attenuator = 1;
    record.analogOutDelay = 40;
    record.powerInDbm = 1;
    record.sampleRateValue = 20;
    record.periodValue = 3;
    record.totalValue = 4;
    record.sampleRate = 2;
    record.periodUnit = 2;
    record.totalMode = 1;
    record.timeStamp = 1;
    record.viewScaleIndex = viewScaleIndex;
    return record;
}

// What a record loads is what the next save stores, the meter's fields, the
// sampling settings, the power unit and the view's scale alike.
TEST(EngineLayoutTest, LoadThenStoreGivesTheSameBlock) {
    for (const int scale : {22, -1}) {
        EngineRig rig;
        const LayoutRecord loaded = SampleRecord(scale);
        LoadEngineBlock(loaded, rig.engine);
        LayoutRecord stored;
        StoreEngineBlock(rig.engine, stored);
        EXPECT_EQ(stored, loaded) << "scale " << scale;
        EXPECT_EQ(rig.engine.Store().Snapshot().userOffset, 0.5f);
    }
}

// The stored scale takes effect: a fixed scale turns the automatic one off,
// "automatic" turns it back on.
TEST(EngineLayoutTest, TheStoredScaleIsTheViewsScale) {
    EngineRig rig;
    LoadEngineBlock(SampleRecord(22), rig.engine);
    EXPECT_EQ(rig.engine.Snapshot().view.viewAutoScale, 0);
    EXPECT_EQ(rig.engine.Snapshot().view.viewScaleIndex, 22);
    LoadEngineBlock(SampleRecord(-1), rig.engine);
    EXPECT_EQ(rig.engine.Snapshot().view.viewAutoScale, 1);
}

// Saving the set-up must not stop a recording; loading one ends it outright.
TEST(EngineLayoutTest, StoringKeepsARecordingLoadingEndsIt) {
    EngineRig rig;
    ASSERT_TRUE(rig.engine.StartSaving(rig.DataPath(), RecordingKind::Raw).ok());
    LayoutRecord record;
    StoreEngineBlock(rig.engine, record);
    rig.engine.NewValue(1.5f);
    EXPECT_EQ(rig.engine.Snapshot().acquisition.savingActive, 1);
    EXPECT_EQ(rig.DataLines().size(), 1u);

    LoadEngineBlock(record, rig.engine);
    rig.engine.NewValue(2.5f);
    EXPECT_FALSE(rig.engine.Snapshot().Recording());
    EXPECT_EQ(rig.DataLines().size(), 1u);
}

}  // namespace
}  // namespace corvane
