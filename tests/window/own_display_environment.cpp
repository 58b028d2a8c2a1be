// Every window test runs on a display of its own, started before the program's first test and
// ended after its last (ctest runs each test in a program of its own): no other test's window
// takes the focus from its window, covers it, or shows on the screen it looks at. Without Xvfb
// the tests run on the display they were given, and those that must own theirs are skipped.
#include <gtest/gtest.h>

#include <memory>

#include "../support/own_display.h"

namespace {

class OwnDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        display_ = std::make_unique<testing_pc::OwnDisplay>();
        if (display_->up()) testing_pc::ownDisplayName() = display_->name();
    }
    void TearDown() override {
        testing_pc::ownDisplayName().clear();
        display_.reset();
    }

private:
    std::unique_ptr<testing_pc::OwnDisplay> display_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new OwnDisplayEnvironment);

}  // namespace
