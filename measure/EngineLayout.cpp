/*
 * Copies the engine's stored settings into a layout record and back. Storing reads the device
 * state from the engine's store, then takes the view and sampling settings from one engine
 * snapshot. Loading writes the device state through the store's Update and hands the sampling
 * settings to LoadSampling. It sets the view last, starting from the engine's current view so that
 * the view fields the record lacks keep their values.
 */
#include "measure/EngineLayout.h"

#include "files/LayoutRecordCheck.h"
#include "measure/AcquisitionEngine.h"
#include "measure/ScaleTable.h"

namespace corvane {

void StoreEngineBlock(const AcquisitionEngine& engine, LayoutRecord& record) {
    CopyFromDeviceState(engine.Store().Snapshot(), record);
    const EngineSnapshot snapshot = engine.Snapshot();
    record.powerInDbm = snapshot.view.powerInDbm;
    record.viewScaleIndex = snapshot.view.viewScaleIndex;
    const SamplingSettings sampling = snapshot.acquisition.Sampling();
    record.sampleRateValue = sampling.sampleRateValue;
    record.periodValue = sampling.periodValue;
    record.totalValue = sampling.totalValue;
    record.sampleRate = sampling.sampleRate;
    record.periodUnit = sampling.periodUnit;
    record.totalMode = sampling.totalMode;
    record.timeStamp = sampling.timeStamp;
}

void LoadEngineBlock(const LayoutRecord& record, AcquisitionEngine& engine) {
    engine.Store().Update([&](DeviceState& state, auto&) { ApplyToDeviceState(record, state); });
    SamplingSettings sampling;
    sampling.sampleRateValue = record.sampleRateValue;
    sampling.periodValue = record.periodValue;
    sampling.totalValue = record.totalValue;
    sampling.sampleRate = record.sampleRate;
    sampling.periodUnit = record.periodUnit;
    sampling.totalMode = record.totalMode;
    sampling.timeStamp = record.timeStamp;
    engine.LoadSampling(ToSamplingRecord(sampling));
    ViewChoices view = engine.Snapshot().view;
    view.powerInDbm = record.powerInDbm;
    view.viewScaleIndex = record.viewScaleIndex;
    // An index that the scale table does not know, such as -1, switches automatic scaling on (1);
    // a known index fixes the scale (0).
    view.viewAutoScale = MeasurementScales().IsValidIndex(record.viewScaleIndex) ? 0 : 1;
    engine.SetView(view);
}

}  // namespace corvane
