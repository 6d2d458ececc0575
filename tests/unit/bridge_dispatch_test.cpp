// Where a call's command runs: commands that only work out an answer run at once on the receiving thread,
// the others on the worker pool, where one that waits holds back nothing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "bridge/bridge.hpp"

namespace palumeno::bridge {
namespace {

class NoPage final : public PageLink {
 public:
  void runScript(const std::string&, const std::string&) override {}
};

const PermissionTable& localTable() {
  static const std::string_view windows[] = {"main"};
  static const PermissionEntry entry{ExecutionContext::localPages(), windows, {}, std::nullopt};
  static const CommandEntries allowed[] = {{"plugin:t|quick", std::span(&entry, 1)},
                                           {"plugin:t|slow", std::span(&entry, 1)},
                                           {"plugin:t|missing", std::span(&entry, 1)},
                                           {"plugin:nobody|x", std::span(&entry, 1)},
                                           {"plugin:declared|answer", std::span(&entry, 1)}};
  static const PermissionTable table{allowed, {}, {}, {}, false};
  return table;
}

InvokeRequest call(const std::string& cmd) {
  InvokeRequest request;
  request.cmd = cmd;
  request.url = *parseUrl("http://app.localhost/");
  request.body = Json::object();
  request.invokeKey = "k";
  return request;
}

class Dispatch : public ::testing::Test {
 protected:
  Dispatch() : bridge_(BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &localTable()}, page_) {
    CommandSet commands;
    commands.insert_or_assign(
        "quick", Command([](const Call& call) { call.ok(std::hash<std::thread::id>{}(std::this_thread::get_id())); },
                         Command::Runs::AtOnce));
    commands.insert_or_assign("slow", [this](const Call& call) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_; });
      call.ok(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    });
    EXPECT_TRUE(bridge_.addPlugin("t", std::move(commands)));
  }
  ~Dispatch() override { release(); }
  void release() {
    std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }

  NoPage page_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  Bridge bridge_;  // last: its workers end before the rest goes
};

const Json kThisThread = std::hash<std::thread::id>{}(std::this_thread::get_id());

TEST_F(Dispatch, ACommandThatNeverWaitsIsAnsweredBeforeDispatchReturns) {
  std::optional<Answer> answer;
  bridge_.dispatch(call("plugin:t|quick"), "frame", [&](Answer a) { answer = std::move(a); });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->payload, kThisThread.dump()) << "it runs on the thread that received the call";
}

TEST_F(Dispatch, AWaitingCommandRunsOnAWorkerAndHoldsBackNothing) {
  std::promise<Answer> slow;
  bridge_.dispatch(call("plugin:t|slow"), "frame", [&](Answer a) { slow.set_value(std::move(a)); });
  std::optional<Answer> quick;
  bridge_.dispatch(call("plugin:t|quick"), "frame", [&](Answer a) { quick = std::move(a); });
  EXPECT_TRUE(quick) << "the waiting command must not hold back the next call";
  release();
  auto answer = slow.get_future();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(answer.get().payload, kThisThread.dump());
}

TEST_F(Dispatch, RefusalsAndUnknownCommandsAreAnsweredAtOnce) {
  std::vector<std::string> texts;
  for (const char* cmd : {"plugin:t|missing", "plugin:nobody|x", "plugin:shell|open"})
    bridge_.dispatch(call(cmd), "frame", [&](Answer a) { texts.push_back(a.payload); });
  EXPECT_EQ(texts, (std::vector<std::string>{R"("Command missing not found")", R"("plugin nobody not found")",
                                             R"("Command plugin:shell|open not allowed by ACL")"}));
}

// A second group under a taken name is refused: the first group's commands stay, the second's are not added.
TEST_F(Dispatch, ASecondPluginOfTheSameNameIsRefused) {
  CommandSet other;
  other.insert_or_assign("quick", Command([](const Call& call) { call.ok("replaced"); }, Command::Runs::AtOnce));
  other.insert_or_assign("missing", Command([](const Call& call) { call.ok("added"); }, Command::Runs::AtOnce));
  EXPECT_FALSE(bridge_.addPlugin("t", std::move(other)));
  std::vector<std::string> texts;
  for (const char* cmd : {"plugin:t|quick", "plugin:t|missing"})
    bridge_.dispatch(call(cmd), "frame", [&](Answer a) { texts.push_back(a.payload); });
  EXPECT_EQ(texts, (std::vector<std::string>{kThisThread.dump(), R"("Command missing not found")"}));
  EXPECT_TRUE(bridge_.addPlugin("u", CommandSet{}));
}

// A declared group is registered only when its handlers are exactly the commands it grants, each then running
// where the declaration says, whatever its handler said.
TEST_F(Dispatch, ADeclaredGroupIsRegisteredOnlyAgainstItsDeclaration) {
  static constexpr CommandDeclaration kDeclared[] = {{"answer", CommandRuns::AtOnce},
                                                     {"refused", CommandRuns::OnWorker, CommandGrant::Nobody}};
  static constexpr CommandGroup kGroup{"declared", "declared", kDeclared};
  auto handlers = [](std::initializer_list<const char*> names) {
    CommandSet set;
    for (const char* name : names)
      set.insert_or_assign(name, Command([](const Call& call) { call.ok(kThisThread); }, Command::Runs::OnWorker));
    return set;
  };
  const struct {
    std::initializer_list<const char*> handled;
    const char* fault;
  } kFaults[] = {
      {{}, "the plugin declared has no handler for its command answer"},
      {{"answer", "refused"}, "the plugin declared handles refused, which nobody may call"},
      {{"answer", "extra"}, "the plugin declared handles commands it does not declare"},
  };
  for (const auto& fault : kFaults) {
    auto added = bridge_.addGroup(kGroup, handlers(fault.handled));
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), fault.fault);
  }
  EXPECT_TRUE(bridge_.addGroup(kGroup, handlers({"answer"})));
  std::optional<Answer> answer;
  bridge_.dispatch(call("plugin:declared|answer"), "frame", [&](Answer a) { answer = std::move(a); });
  ASSERT_TRUE(answer) << "declared to run at once, so answered before dispatch returns";
  EXPECT_EQ(answer->payload, kThisThread.dump());
  auto again = bridge_.addGroup(kGroup, handlers({"answer"}));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "the plugin declared is registered twice; the first one stays");
}

}  // namespace
}  // namespace palumeno::bridge
