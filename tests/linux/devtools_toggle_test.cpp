// The developer-tools toggle of the engine's window: it closes every developer-tools window the engine lists and
// opens one when there is none. A window that has just closed is still listed for a moment after the engine has
// forgotten it; a toggle then opens developer tools, as for none.
#include "platform/linux/window_operations.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "queue_loop.hpp"

namespace palumeno::platform::linuxos {
namespace {

using engine::DevToolsReply;

// Keeps every command until the test answers it, as the engine answers later.
class AnsweringChannel final : public DevToolsChannel {
 public:
  struct Asked {
    std::string method;
    Json params;
    ReplyHandler onReply;
  };
  void send(const std::string& method, Json params, const std::string&, ReplyHandler onReply) override {
    asked.push_back({method, std::move(params), std::move(onReply)});
  }
  bool closed() const override { return false; }
  void abandon(const std::string&) override {}

  // Answers the oldest command, which must be `method`.
  void answer(const std::string& method, const Json& result) { reply(method, {true, result, {}}); }
  void refuse(const std::string& method, const std::string& error) { reply(method, {false, Json::object(), error}); }
  std::deque<Asked> asked;

 private:
  void reply(const std::string& method, const DevToolsReply& reply) {
    ASSERT_FALSE(asked.empty()) << "nothing was asked; expected " << method;
    Asked first = std::move(asked.front());
    asked.pop_front();
    ASSERT_EQ(first.method, method);
    if (first.onReply) first.onReply(reply);
  }
};

Json target(const std::string& id, const std::string& type, const std::string& url) {
  return {{"targetId", id}, {"type", type}, {"url", url}};
}
const std::string kDevTools = "devtools://devtools/bundled/devtools_app.html";

class DevToolsToggle : public ::testing::Test {
 protected:
  DevToolsToggle() { page = {"TILL", "SESSION"}; }

  // Starts a toggle; its answer is kept.
  void toggle(bool allowed = true) {
    operations.emplace(
        loop, channel, page, window, allowed, events,
        WindowOperations::Wiring{[this] { return finished; }, [](const std::string&) {},
                                 [](const std::string&, const std::string&,
                                    std::function<void(Result<std::string>)> done) { done(Error{"no document"}); }});
    operations->perform(WindowAction::ToggleDevTools, [this](Result<Unit> result) {
      answers.push_back(result ? std::string("done") : result.error());
    });
  }
  // The engine lists these targets besides the till's own page and its frame.
  void listed(std::vector<Json> others) {
    Json all = Json::array(
        {target("TILL", "page", "http://app.localhost/"), target("FRAME", "iframe", "https://service.example/app")});
    for (auto& other : others) all.push_back(std::move(other));
    channel.answer("Target.getTargets", {{"targetInfos", all}});
  }
  std::vector<std::string> closing() {
    std::vector<std::string> ids;
    for (const auto& asked : channel.asked)
      if (asked.method == "Target.closeTarget") ids.push_back(asked.params.value("targetId", ""));
    return ids;
  }

  engine::QueueLoop loop;
  AnsweringChannel channel;
  engine::PageTarget page;
  WindowSpec window{};
  WindowEvents events;
  bool finished = false;
  std::optional<WindowOperations> operations;
  std::vector<std::string> answers;
};

TEST_F(DevToolsToggle, OpensThemWhenNoneAreListed) {
  toggle();
  listed({});
  ASSERT_EQ(channel.asked.size(), 1u);
  EXPECT_EQ(channel.asked.front().params.value("targetId", ""), "TILL");
  channel.answer("Target.openDevTools", {{"targetId", "DEVTOOLS"}});
  EXPECT_EQ(answers, std::vector<std::string>{"done"});
}

TEST_F(DevToolsToggle, ClosesEveryOneListedAndOpensNone) {
  toggle();
  // One window up, one still coming up (another kind of target until its window is there), and a frame of theirs.
  listed({target("UP", "page", kDevTools), target("COMING", "other", kDevTools),
          target("THEIR-FRAME", "iframe", "devtools://devtools/bundled/panel.html")});
  EXPECT_EQ(closing(), (std::vector<std::string>{"UP", "COMING"}));
  channel.answer("Target.closeTarget", Json::object());
  EXPECT_TRUE(answers.empty()) << "answered before every window was closed";
  channel.answer("Target.closeTarget", Json::object());
  EXPECT_EQ(answers, std::vector<std::string>{"done"});
  EXPECT_TRUE(channel.asked.empty()) << channel.asked.front().method;
}

TEST_F(DevToolsToggle, OpensThemWhenTheOnesListedHaveJustClosed) {
  toggle();
  listed({target("JUST-CLOSED", "page", kDevTools)});
  EXPECT_EQ(closing(), std::vector<std::string>{"JUST-CLOSED"});
  channel.refuse("Target.closeTarget", "No target with given id found");
  ASSERT_EQ(channel.asked.size(), 1u);
  EXPECT_EQ(channel.asked.front().method, "Target.openDevTools");
  EXPECT_TRUE(answers.empty());
  channel.answer("Target.openDevTools", {{"targetId", "DEVTOOLS"}});
  EXPECT_EQ(answers, std::vector<std::string>{"done"});
}

TEST_F(DevToolsToggle, ClosingOneThatIsStillThereIsEnoughBesideOneJustClosed) {
  toggle();
  listed({target("JUST-CLOSED", "page", kDevTools), target("UP", "page", kDevTools)});
  channel.refuse("Target.closeTarget", "No target with given id found");
  channel.answer("Target.closeTarget", Json::object());
  EXPECT_EQ(answers, std::vector<std::string>{"done"});
  EXPECT_TRUE(channel.asked.empty()) << channel.asked.front().method;
}

TEST_F(DevToolsToggle, SaysWhyWhenTheyCanNeitherCloseNorOpen) {
  toggle();
  listed({target("JUST-CLOSED", "page", kDevTools)});
  channel.refuse("Target.closeTarget", "No target with given id found");
  channel.refuse("Target.openDevTools", "the engine said no");
  EXPECT_EQ(answers, std::vector<std::string>{"the engine said no"});
}

TEST_F(DevToolsToggle, AWindowThatHasEndedOpensNothing) {
  toggle();
  listed({target("JUST-CLOSED", "page", kDevTools)});
  finished = true;
  channel.refuse("Target.closeTarget", "No target with given id found");
  EXPECT_TRUE(channel.asked.empty()) << channel.asked.front().method;
  EXPECT_EQ(answers, std::vector<std::string>{"the window is closed"});
}

TEST_F(DevToolsToggle, WhereTheyAreNotAllowedNothingIsAsked) {
  toggle(false);
  EXPECT_TRUE(channel.asked.empty());
  EXPECT_EQ(answers, std::vector<std::string>{"developer tools are not available in this build"});
}

}  // namespace
}  // namespace palumeno::platform::linuxos
