/*
 * Holds one constant table that pairs each scale-menu command id with its menu text and the scale
 * index it selects, and looks entries up by id. A power item and an energy item of the same
 * magnitude share one scale index, so either one selects the same scale. ScaleIndexForCommand
 * builds on FindScaleCommand, which searches the table linearly.
 */
#include "presentation/ScaleCommands.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// Menu texts are kept exactly as the menus show them, odd spacing included.
constexpr std::array<ScaleCommand, 45> kScaleCommands{{
    {kAutoScaleCommandId, "Auto", kAutoScaleIndex},
    {32907, "3 nW", 7},
    {32908, "10 nW", 8},
    {32909, "30 nW", 9},
    {32910, "100 nW", 10},
    {32911, "300 nW", 11},
    {32921, "1 \xB5W", 12},
    {32922, "3 \xB5W", 13},
    {32923, "10 \xB5W", 14},
    {32924, "30 \xB5W", 15},
    {32925, "100 \xB5W", 16},
    {32893, "100  \xB5J", 16},
    {32926, "300 \xB5W", 17},
    {32895, "300 \xB5J", 17},
    {32918, "1 mW", 18},
    {32896, "1 mJ", 18},
    {32919, "3 mW", 19},
    {32897, "3 mJ", 19},
    {32920, "10 mW", 20},
    {32898, "10 mJ", 20},
    {32881, "30 mW", 21},
    {32899, "30 mJ", 21},
    {32882, "100 mW", 22},
    // The energy menu's "100 mJ" picks the 100 m scale, as a user would expect.
    {32900, "100 mJ", 22},
    {32883, "300 mW", 23},
    {32901, "300 mJ", 23},
    {32884, "1 W", 24},
    {32927, "1 J", 24},
    {32885, "3 W", 25},
    {32928, "3J", 25},
    {32886, "10 W", 26},
    {32929, "10 J", 26},
    {32887, "30 W", 27},
    {32930, "30 J", 27},
    {32888, "100 W", 28},
    {32931, "100 J", 28},
    {32889, "300 W", 29},
    {32932, "300 J", 29},
    {32890, "1 KW", 30},
    {32902, "1 KJ", 30},
    {32891, "3 KW", 31},
    {32903, "3 KJ", 31},
    {32892, "10 KW", 32},
    {32904, "10 KJ", 32},
    {32905, "30 KJ", 33},
}};

}  // namespace

// The span views a table with static storage, so it stays valid for the whole run of the program.
std::span<const ScaleCommand> ScaleCommands() { return kScaleCommands; }

const ScaleCommand* FindScaleCommand(int commandId) {
    // This is a linear search that returns the first entry with the id. An id from any other menu
    // gives nullptr.
    const auto found =
        std::find_if(kScaleCommands.begin(), kScaleCommands.end(),
                     [commandId](const ScaleCommand& command) { return command.commandId == commandId; });
    return found == kScaleCommands.end() ? nullptr : &*found;
}

// For example, 32884 ("1 W") gives 24, as 32927 ("1 J") does, and the Auto command gives
// kAutoScaleIndex, which is -1.
std::optional<int> ScaleIndexForCommand(int commandId) {
    if (const ScaleCommand* command = FindScaleCommand(commandId)) {
        return command->scaleIndex;
    }
    return std::nullopt;
}

}  // namespace corvane
