#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Every processor writes the factory presets into the user's documents folder when it is
// built: no test of this executable may reach the real one, whichever test builds one.
class TemporaryHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { home = std::make_unique<testing::TemporaryHome>(); }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<testing::TemporaryHome> home;
};

[[maybe_unused]] auto* const temporaryHomeEnvironment = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);
} // namespace
