// A renderer that crashes never leaves the till with a dead page: the shell page starts again, or the crashed
// frame loads its document again, by itself and within seconds. The crashes are real: the engine's own
// command makes the renderer of that document crash.
#include <gtest/gtest.h>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

const std::string& kStartAddress = kServiceStartAddress;

using RendererCrash = FramedServiceTest;

TEST_F(RendererCrash, TheFramedServicesRendererCrashesAndItsFrameLoadsAgain) {
  ASSERT_TRUE(host_->eval("window.beforeTheCrash = true", framed_));
  ASSERT_TRUE(host_->eval("window.shellMarker = true"));
  (void)host_->commandInFrame(framed_, "Page.crash", nlohmann::json::object(), 2s);  // the renderer never answers
  auto again = host_->frameWithUrl(kStartAddress, 15s);
  ASSERT_TRUE(again);
  EXPECT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start' && !window.beforeTheCrash",
                               15s, *again));
  auto shell = host_->eval("window.shellMarker === true");
  ASSERT_TRUE(shell) << shell.error();
  EXPECT_EQ(*shell, true) << "the shell page was reloaded for a frame's crash";
}

TEST_F(RendererCrash, TheShellPagesRendererCrashesAndTheShellStartsAgain) {
  (void)host_->commandInFrame("", "Page.crash", nlohmann::json::object(), 2s);
  ASSERT_TRUE(host_->waitForLoads(2, 20s)) << "the shell page did not start again";
  EXPECT_TRUE(host_->frameWithUrl(kStartAddress, 15s));
  auto answered = host_->eval("location.href");
  ASSERT_TRUE(answered) << answered.error();
  EXPECT_EQ(*answered, "http://app.localhost/");
}

}  // namespace
}  // namespace palumeno::testing
