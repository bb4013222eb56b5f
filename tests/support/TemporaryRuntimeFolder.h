#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "tests/support/RuntimeFolder.h"

namespace corvane::test {

// Points XDG_RUNTIME_DIR at a folder of the test program's own for all its
// tests, so that the automation sockets the programs under test serve never
// land in the user's real runtime folder. Register it once per test program:
//   [[maybe_unused]] ::testing::Environment* const kRuntimeFolder =
//       ::testing::AddGlobalTestEnvironment(new test::TemporaryRuntimeFolder);
class TemporaryRuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override { folder_ = std::make_unique<RuntimeFolder>(); }
    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<RuntimeFolder> folder_;
};

}  // namespace corvane::test
