// The dialog commands between the page and the dialogs: what the dialog is asked, and how its outcome is
// answered (a label, a path, an array of paths or null).
#include <gtest/gtest.h>

#include "bridge/bridge.hpp"
#include "services/dialog/dialog_commands.hpp"

namespace palumeno::dialog {
namespace {

using bridge::Json;

// Answers every dialog at once with what the test set, and keeps what it was asked.
class AnsweringDialogs final : public DialogAccess {
 public:
  std::optional<std::size_t> ask(platform::QuestionSpec question) override {
    questions.push_back(std::move(question));
    return pressed;
  }
  std::optional<std::vector<std::string>> pickFiles(platform::FilePickerSpec picker) override {
    pickers.push_back(std::move(picker));
    return chosen;
  }
  std::optional<std::size_t> pressed;
  std::optional<std::vector<std::string>> chosen;
  std::vector<platform::QuestionSpec> questions;
  std::vector<platform::FilePickerSpec> pickers;
};

class NoPage final : public bridge::PageLink {
 public:
  void runScript(const std::string&, const std::string&) override {}
};

class DialogCommands : public ::testing::Test {
 protected:
  // The command's answer: its JSON value, or the error text prefixed with "error: ".
  Json run(const std::string& command, const std::string& args) {
    auto request = std::make_shared<bridge::InvokeRequest>();
    request->body = Json::parse(args);
    bridge::Answer answer{bridge::Answer::Kind::Error, "null"};
    bridge::Call call(request, command, bridge::CallSite{}, bridge_, [&](bridge::Answer a) { answer = std::move(a); });
    commands_.at(command).run(call);
    Json value = Json::parse(answer.payload);
    return answer.ok() ? value : Json("error: " + value.get<std::string>());
  }

  std::shared_ptr<AnsweringDialogs> dialogs_ = std::make_shared<AnsweringDialogs>();
  bridge::CommandSet commands_ = dialogCommands(dialogs_, "Palumeno");
  static inline const PermissionTable table_{{}, {}, {}, {}, false};
  NoPage page_;
  bridge::Bridge bridge_{bridge::BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &table_},
                         page_};
};

TEST_F(DialogCommands, OnlyTheThreeCommandsWaitingOnWorkers) {
  std::vector<std::string> names;
  for (const auto& [name, command] : commands_) {
    names.push_back(name);
    EXPECT_EQ(command.runs, bridge::Command::Runs::OnWorker) << name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"message", "open", "save"}));
}

TEST_F(DialogCommands, MessageAsksAndAnswersTheButton) {
  dialogs_->pressed = 1;
  EXPECT_EQ(run("message", R"({"message": "Void?", "buttons": {"OkCancelCustom": ["Void", "Keep"]}, "kind": "ERROR"})"),
            "Keep");
  ASSERT_EQ(dialogs_->questions.size(), 1u);
  const auto& asked = dialogs_->questions[0];
  EXPECT_EQ(asked.title, "Palumeno");
  EXPECT_EQ(asked.text, "Void?");
  EXPECT_EQ(asked.icon, platform::DialogIcon::Error);
  ASSERT_EQ(asked.buttons.size(), 2u);
  EXPECT_EQ(asked.buttons[0].label, "Void");
  EXPECT_EQ(asked.buttons[1].label, "Keep");

  dialogs_->pressed = std::nullopt;
  EXPECT_EQ(run("message", R"({"message": "m", "buttons": "YesNo"})"), "Cancel");
  dialogs_->pressed = 1;
  EXPECT_EQ(run("message", R"({"message": "m", "buttons": "YesNo"})"), "No");
  EXPECT_EQ(run("message", R"({"message": "m", "buttons": "Wrong"})")
                .get<std::string>()
                .rfind("error: invalid args `buttons`", 0),
            0u);
  EXPECT_EQ(dialogs_->questions.size(), 3u) << "a faulty call shows no dialog";
}

TEST_F(DialogCommands, PickerAnswers) {
  struct Case {
    const char* command;
    const char* options;
    std::optional<std::vector<std::string>> chosen;
    Json answer;
  };
  const std::vector<std::string> one = {"/srv/a.csv"};
  const std::vector<std::string> two = {"/srv/a.csv", "/srv/b.csv"};
  const Case cases[] = {
      {"open", "{}", one, "/srv/a.csv"},
      {"open", "{}", std::nullopt, nullptr},
      {"open", R"({"multiple": true})", one, Json::array({"/srv/a.csv"})},
      {"open", R"({"multiple": true})", two, Json(two)},
      {"open", R"({"multiple": true})", std::nullopt, nullptr},
      {"open", R"({"directory": true})", std::vector<std::string>{"/srv"}, "/srv"},
      {"open", R"({"directory": true, "multiple": true})", std::vector<std::string>{"/srv", "/tmp"},
       Json::array({"/srv", "/tmp"})},
      {"open", R"({"directory": true})", std::nullopt, nullptr},
      {"save", "{}", std::vector<std::string>{"/srv/new.csv"}, "/srv/new.csv"},
      {"save", "{}", std::nullopt, nullptr},
      {"open", "{}", std::vector<std::string>{R"(\\?\C:\till\a.csv)"}, R"(C:\till\a.csv)"},
  };
  for (const auto& c : cases) {
    dialogs_->chosen = c.chosen;
    EXPECT_EQ(run(c.command, std::string(R"({"options": )") + c.options + "}"), c.answer) << c.command << c.options;
  }
  EXPECT_EQ(run("open", "{}"),
            "error: invalid args `options` for command `open`: command open missing required key options");
}

TEST(DialogCommandsWithoutWindow, AnswerAsDismissed) {
  NoPage page;
  static const PermissionTable table{{}, {}, {}, {}, false};
  bridge::Bridge bridge(bridge::BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &table}, page);
  auto commands = dialogCommands(nullptr, "Palumeno");
  const std::pair<const char*, const char*> cases[] = {{"message", R"({"message": "m", "buttons": "YesNo"})"},
                                                       {"open", R"({"options": {}})"},
                                                       {"save", R"({"options": {}})"}};
  const Json answers[] = {"Cancel", nullptr, nullptr};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto request = std::make_shared<bridge::InvokeRequest>();
    request->body = Json::parse(cases[i].second);
    std::string payload;
    bridge::Call call(request, cases[i].first, bridge::CallSite{}, bridge,
                      [&](bridge::Answer a) { payload = a.payload; });
    commands.at(cases[i].first).run(call);
    EXPECT_EQ(Json::parse(payload), answers[i]) << cases[i].first;
  }
}

}  // namespace
}  // namespace palumeno::dialog
