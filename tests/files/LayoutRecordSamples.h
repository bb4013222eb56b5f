/*
 * Builds two records for the layout tests. SampleRecord gives each field its own value, so the
 * offset checks can tell fields apart. WrittenRecord holds values the reader's checks accept, for
 * round trips through files and set-ups. Both start from a default-constructed LayoutRecord and
 * then set the fields shown.
 */
#pragma once

#include "files/LayoutRecord.h"

namespace corvane::test {

// Every field a value of its own, so that a field stored at another's offset shows.
inline LayoutRecord SampleRecord() {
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
    // -1 gives one int field a negative value, so its two's-complement bits are checked at their
    // offset too.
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
inline LayoutRecord WrittenRecord() {
    LayoutRecord r;
    r.frame = {-10, 20, 810, 620};
    r.wavelength = 1064;
    r.mode = 2;
    r.triggerLevel = 0.125f;
    r.maxAnalogOutput = 2.0475f;
    // An offset far below zero checks that large negative floats survive a write and read
    // unchanged.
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
    // The values ±1000000 check that large and negative ints round-trip in a grouped field.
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

}  // namespace corvane::test
