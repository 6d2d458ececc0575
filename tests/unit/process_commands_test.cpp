// The process service's commands: what they ask of the program's end, and the arguments they refuse.
#include "services/process/process_commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "bridge/bridge.hpp"

namespace palumeno::process {
namespace {

using bridge::Json;

class NoPage final : public bridge::PageLink {
 public:
  void runScript(const std::string&, const std::string&) override {}
};

class ProcessCommands : public ::testing::Test {
 protected:
  bridge::Answer run(const std::string& command, const Json& args) {
    auto request = std::make_shared<bridge::InvokeRequest>();
    request->body = args;
    std::optional<bridge::Answer> answer;
    bridge::Call call(request, command, bridge::CallSite{}, bridge_, [&](bridge::Answer a) { answer = std::move(a); });
    commands_.at(command).run(call);
    return answer.value_or(bridge::Answer::error("no answer"));
  }

  std::vector<int> exits_;
  int restarts_ = 0;
  bridge::CommandSet commands_ =
      processCommands({[this](int status) { exits_.push_back(status); }, [this] { ++restarts_; }});
  static inline const PermissionTable kNoTable{{}, {}, {}, {}, false};
  NoPage page_;
  bridge::Bridge bridge_{bridge::BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &kNoTable},
                         page_};
};

TEST_F(ProcessCommands, ExitAsksForTheStatusGiven) {
  for (const char* code : {"3", "0", "-1", "2147483647", "-2147483648"}) {
    auto answer = run("exit", {{"code", Json::parse(code)}});
    EXPECT_TRUE(answer.ok()) << code << ": " << answer.payload;
  }
  EXPECT_EQ(exits_, (std::vector<int>{3, 0, -1, 2147483647, -2147483647 - 1}));
  EXPECT_EQ(restarts_, 0);
}

TEST_F(ProcessCommands, ExitRefusesAnythingButA32BitInteger) {
  const std::string range =
      "invalid args `code` for command `exit`: expected an integer from -2147483648 to 2147483647";
  const std::string missing = "invalid args `code` for command `exit`: command exit missing required key code";
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), missing},          {{{"code", nullptr}}, missing},
      {Json::array(), missing},           {{{"code", 2147483648LL}}, range},
      {{{"code", -2147483649LL}}, range}, {{{"code", 1.5}}, range},
      {{{"code", 3.0}}, range},           {{{"code", "3"}}, range},
      {{{"code", true}}, range},          {{{"code", Json::array({3})}}, range},
  };
  for (const auto& [args, text] : cases) {
    auto answer = run("exit", args);
    EXPECT_EQ(answer.payload, Json(text).dump()) << args.dump();
  }
  EXPECT_TRUE(exits_.empty());
}

TEST_F(ProcessCommands, RestartAsksForARestartWhateverItIsGiven) {
  EXPECT_TRUE(run("restart", Json::object()).ok());
  EXPECT_TRUE(run("restart", {{"code", 3}}).ok());
  EXPECT_EQ(restarts_, 2);
  EXPECT_TRUE(exits_.empty());
}

}  // namespace
}  // namespace palumeno::process
