// Listeners are kept per frame: a frame can register only so many, and what a frame registered goes when the
// frame goes, without touching other frames' listeners.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "bridge/events.hpp"

namespace palumeno::bridge {
namespace {

class ScriptCountingPage final : public PageLink {
 public:
  void runScript(const std::string& frameId, const std::string&) override {
    std::lock_guard lock(mutex_);
    ++scripts_[frameId];
  }
  int scriptsFor(const std::string& frameId) {
    std::lock_guard lock(mutex_);
    return scripts_[frameId];
  }

 private:
  std::mutex mutex_;
  std::map<std::string, int> scripts_;
};

const Json kAny = {{"kind", "Any"}};

TEST(EventRegistry, AFrameCannotRegisterWithoutEnd) {
  ScriptCountingPage page;
  EventRegistry events(page);
  for (std::size_t i = 0; i < EventRegistry::kMaxPerFrame; ++i) ASSERT_TRUE(events.listen("tick", kAny, 1, "greedy"));
  auto refused = events.listen("tick", kAny, 1, "greedy");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "too many event listeners in this frame (at most 4096)");
  EXPECT_TRUE(events.listen("tick", kAny, 1, "other")) << "one frame's listeners count against another";
  // Dropping one makes room for one.
  events.unlisten("tick", 1, "greedy");
  EXPECT_TRUE(events.listen("tick", kAny, 1, "greedy"));
  EXPECT_FALSE(events.listen("tick", kAny, 1, "greedy"));
}

TEST(EventRegistry, AGoneFramesListenersGoWithIt) {
  ScriptCountingPage page;
  EventRegistry events(page);
  ASSERT_TRUE(events.listen("tick", kAny, 1, "gone"));
  ASSERT_TRUE(events.listen("tock", kAny, 2, "gone"));
  ASSERT_TRUE(events.listen("tick", kAny, 3, "stays"));
  events.forgetFrame("gone");
  EXPECT_EQ(events.count(), 1u);
  int before = page.scriptsFor("gone");
  events.emit("tick", 1);
  EXPECT_EQ(page.scriptsFor("gone"), before) << "an event went to a frame that is gone";
  EXPECT_EQ(page.scriptsFor("stays"), 2) << "the registration and the event";
  // A new frame of that id starts with room for its own listeners.
  for (std::size_t i = 0; i < EventRegistry::kMaxPerFrame; ++i) ASSERT_TRUE(events.listen("tick", kAny, 1, "gone"));
  events.forgetAll();
  EXPECT_EQ(events.count(), 0u);
}

}  // namespace
}  // namespace palumeno::bridge
