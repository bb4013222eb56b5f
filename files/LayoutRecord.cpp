/*
 * Resets a record's window fields to the values of a program that never saved, and builds the list
 * of commands that brings a meter to the device settings stored in a record.
 */
#include "files/LayoutRecord.h"

#include <utility>

#include "protocol/DeviceState.h"
#include "protocol/MeterCommands.h"

namespace corvane {

void SetDefaultWindowFields(LayoutRecord& record) {
    record.frame = LayoutRect{};
    record.viewScaleIndex = -1;
    for (ToolWindowPlacement* window :
         {&record.needle, &record.histogram, &record.statistics, &record.status, &record.dataSampling}) {
        *window = ToolWindowPlacement{};
    }
    record.needleScaleIndex = -1;
    record.needleSymmetric = 0;
    record.histogramScaleIndex = -1;
    record.histogramReserved = 0;
    record.statisticsFontHeight = kDefaultReportFontHeight;
    record.statusFontHeight = kDefaultReportFontHeight;
}

std::vector<MeterCommand> ReloadCommands(const LayoutRecord& record) {
    std::vector<MeterCommand> commands{
        MaxAnalogOutCommand(record.maxAnalogOutput),
        OffsetCommand(record.userOffset),
        MultiplierCommand(record.userMultiplier),
        AnticipationCommand(record.anticipation != 0),
    };
    // Any nonzero flag counts as on, so a stored -1 (not available) sends "on" as well, but only
    // in photodiode mode.
    if (record.mode == kPhotodiodeMode) commands.push_back(AttenuatorCommand(record.attenuator != 0));
    if (record.wavelength > 0) commands.push_back(WavelengthCommand(record.wavelength));
    // The mode's own commands always come last, after every setting above.
    for (MeterCommand& command : ModeCommands(record.mode)) commands.push_back(std::move(command));
    return commands;
}

}  // namespace corvane
