// A framed renderer that runs out of memory is a crash like any other: its frame loads its document again by
// itself within seconds, and the shell page, in a renderer of its own, never stops answering. The memory runs out
// for real: the service's page allocates until its script heap is full, with the engine's heap limit lowered so
// that this takes a moment rather than the machine's memory.
#include <gtest/gtest.h>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

// The window's settings hold the switches by view, for as long as the program runs.
const std::string kSmallHeap = std::string(kStandardEngineSwitches) + " --js-flags=--max-old-space-size=96";

class RendererOutOfMemory : public FramedServiceTest {
 protected:
  void SetUp() override {
    FramedServiceTest::SetUp();
    if (HasFatalFailure()) return;
    restartWithWindow([](WindowSpec& window) { window.additionalBrowserArgs = kSmallHeap; });
  }
};

TEST_F(RendererOutOfMemory, TheFramedServiceRunsOutOfMemoryAndItsFrameLoadsAgain) {
  ASSERT_TRUE(host_->eval("window.beforeTheFall = true", framed_));
  ASSERT_TRUE(host_->eval("window.shellMarker = true"));
  // Never answered: the renderer ends inside the loop.
  (void)host_->commandInFrame(
      framed_, "Runtime.evaluate",
      {{"expression", "const kept = []; for (;;) kept.push(new Array(1 << 20).fill(Math.random()));"}}, 2s);
  auto shell = host_->eval("window.shellMarker === true");
  ASSERT_TRUE(shell) << shell.error();
  EXPECT_EQ(*shell, true);
  auto again = host_->frameWithUrl(kServiceStartAddress, 15s);
  ASSERT_TRUE(again);
  EXPECT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start' && !window.beforeTheFall",
                               15s, *again));
  shell = host_->eval("window.shellMarker === true");
  ASSERT_TRUE(shell) << shell.error();
  EXPECT_EQ(*shell, true) << "the shell page was reloaded for a frame's failure";
}

}  // namespace
}  // namespace palumeno::testing
