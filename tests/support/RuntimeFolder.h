#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

#include "tests/support/TempFolder.h"

namespace corvane::test {

// XDG_RUNTIME_DIR in a temporary folder of its own for as long as the object
// lives, so that the automation sockets of a test never touch the user's.
class RuntimeFolder {
public:
    RuntimeFolder() {
        if (const char* old = ::getenv("XDG_RUNTIME_DIR")) old_ = old;
        ::setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
    }
    ~RuntimeFolder() {
        if (old_) {
            ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

    const std::string& Path() const { return folder_.Path(); }
    // Where the sockets go.
    std::string Sockets() const { return folder_.Path() + "/corvane"; }

private:
    TempFolder folder_;
    std::optional<std::string> old_;
};

}  // namespace corvane::test
