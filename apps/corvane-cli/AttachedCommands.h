#pragma once

#include <string>

#include "apps/corvane-cli/CliCommands.h"

namespace corvane::cli {

// The commands that, finding the port held by another program of ours that
// serves its automation socket (the desktop program, `corvane-cli serve`,
// `watch` or `record`), attach to that program instead of failing: they say
// "attached to ... (pid N)" on standard error and do their work through the
// socket, printing what they print when they hold the port themselves, with
// the same exit statuses.

int AttachedStatus(const std::string& port, bool json);
int AttachedWatch(const std::string& port, const WatchOptions& options);
// The setting and its value as typed, already checked by TakeSetting.
int AttachedSet(const std::string& port, const std::string& setting, const std::string& value);
int AttachedSend(const std::string& port, const std::string& text);

}  // namespace corvane::cli
