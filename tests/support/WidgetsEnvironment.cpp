#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Widgets need one QApplication for the whole test program (offscreen in tests). Listed among a
// program's own sources: from a library the linker would drop this unreferenced registration.
class WidgetsEnvironment final : public testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, nullptr); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 0;
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] const auto* const environment = testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

}  // namespace
