/*
 * Builds the plain status text: the meter's Windows-1252 report made fit for the terminal, then
 * the dropped-line count.
 */
#include "apps/corvane-cli/StatusText.h"

#include "apps/corvane-cli/TerminalText.h"
#include "measure/WindowReports.h"

namespace corvane::cli {

std::string StatusText(const DeviceState& state, const ViewChoices& view, long droppedLines) {
    return ForTerminal(StatusReport(state, view)) + "Garbled lines dropped: " + std::to_string(droppedLines);
}

}  // namespace corvane::cli
