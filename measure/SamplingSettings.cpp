/*
 * Converts sampling settings to and from the archive's seven-int32 record, whose order differs
 * from the struct's. Both functions must use the same index for each field.
 */
#include "measure/SamplingSettings.h"

namespace corvane {

SamplingRecord ToSamplingRecord(const SamplingSettings& s) {
    return {s.sampleRateValue, s.periodValue, s.totalValue, s.sampleRate, s.periodUnit, s.totalMode, s.timeStamp};
}

SamplingSettings FromSamplingRecord(const SamplingRecord& r) {
    SamplingSettings s;
    s.sampleRateValue = r[0];
    s.periodValue = r[1];
    s.totalValue = r[2];
    s.sampleRate = r[3];
    s.periodUnit = r[4];
    s.totalMode = r[5];
    s.timeStamp = r[6];
    return s;
}

}  // namespace corvane
