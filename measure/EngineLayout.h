#pragma once

#include "files/LayoutRecord.h"

namespace corvane {

class AcquisitionEngine;

// The acquisition engine's part of the layout record (bytes 16 to 99): the
// meter's settings as last known, the power unit, the sampling settings and
// the main view's scale. Storing leaves a recording running.
void StoreEngineBlock(const AcquisitionEngine& engine, LayoutRecord& record);
// Loading sets DeviceState's fields from the record (the meter's replies
// replace them once it is asked), ends a recording in progress, and makes the
// stored scale the view's: a valid index turns the automatic scale off, -1
// turns it on.
void LoadEngineBlock(const LayoutRecord& record, AcquisitionEngine& engine);

}  // namespace corvane
