#pragma once

#include <string>
#include <string_view>

#include "base/Result.h"

namespace corvane {

// Writes text to a new file of its own beside path (in the same folder, a
// hidden name), which then takes path's place in one rename: a reader never
// sees half a file, and whatever stood at path (a symbolic link another user
// planted in a shared folder, say) is replaced, never followed or written
// through. The file gets the permissions a new file gets (0666 less the
// process's creation mask). Fails with OsError naming path; nothing is left
// behind then.
Status WriteWholeFile(const std::string& path, std::string_view text);

}  // namespace corvane
