// The open command over this machine's system: the program list, the argument errors, the scope check, and the
// programs it starts, which are recording scripts on a search path of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "bridge/bridge.hpp"
#include "platform/linux/linux_system.hpp"
#include "services/shell/program_names.hpp"
#include "services/shell/shell_commands.hpp"
#include "temp_folder.hpp"

namespace palumeno::shell {
namespace {

namespace fs = std::filesystem;
using bridge::Json;
using namespace std::chrono_literals;

TEST(ProgramNames, AcceptedNamesAfterUnicodeLowerCasing) {
  const std::pair<const char*, const char*> accepted[] = {
      {"open", "open"},
      {"start", "start"},
      {"xdg-open", "xdg-open"},
      {"gio", "gio"},
      {"gnome-open", "gnome-open"},
      {"kde-open", "kde-open"},
      {"wslview", "wslview"},
      {"firefox", "firefox"},
      {"chrome", "google-chrome"},
      {"google chrome", "google-chrome"},
      {"chromium", "chromium"},
      {"safari", "safari"},
      {"FireFox", "firefox"},
      {"GOOGLE CHROME", "google-chrome"},
      {"\u212Ade-open", "kde-open"},  // the Kelvin sign lower-cases to "k"
  };
  for (const auto& [given, program] : accepted)
    EXPECT_EQ(programFor(given), std::optional<std::string>(program)) << given;
  const std::string refused[] = {"google-chrome",
                                 "googlechrome",
                                 "google  chrome",
                                 " firefox",
                                 "firefox ",
                                 "fırefox",
                                 "F\u0130REFOX",  // the dotted capital I lower-cases to "i" and a combining dot
                                 "",
                                 "sh",
                                 "/usr/bin/firefox",
                                 "firefox\n",
                                 std::string(200, 'a')};
  for (const auto& given : refused) EXPECT_EQ(programFor(given), std::nullopt) << given;
}

// A folder on the search path with programs that write their arguments, NUL-separated, to <name>.args.
class RecordingPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"firefox", "google-chrome"}) {
      fs::path script = folder_ / name;
      std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << (folder_ / name).string()
                            << ".part'\n/bin/mv '" << (folder_ / name).string() << ".part' '"
                            << (folder_ / name).string() << ".args'\n";
      fs::permissions(script, fs::perms::owner_all);
    }
    if (const char* path = std::getenv("PATH")) oldPath_ = path;
    setenv("PATH", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (oldPath_) setenv("PATH", oldPath_->c_str(), 1);
    fs::remove_all(folder_);
  }

  // The arguments the program was started with, once it has written them.
  std::optional<std::vector<std::string>> recorded(const std::string& name) {
    fs::path file = folder_ / (name + ".args");
    for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(10ms);
    if (!fs::exists(file)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> words;
    for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
      words.push_back(all.substr(start, end - start));
    return words;
  }

  // Runs the open command with the arguments and returns its answer.
  bridge::Answer open(const Json& args) {
    auto request = std::make_shared<bridge::InvokeRequest>();
    request->body = args;
    std::optional<bridge::Answer> answer;
    bridge::Call call(request, "open", bridge::CallSite{}, bridge_, [&](bridge::Answer a) { answer = std::move(a); });
    commands_.at("open").run(call);
    return answer.value_or(bridge::Answer::error("no answer"));
  }

  class NoPage final : public bridge::PageLink {
   public:
    void runScript(const std::string&, const std::string&) override {}
  };
  static inline const PermissionTable kNoTable{{}, {}, {}, {}, false};

  testing::TempFolder temp_;
  fs::path folder_ = temp_.path();
  std::optional<std::string> oldPath_;
  platform::linuxos::LinuxSystem system_;
  bridge::CommandSet commands_ = shellCommands(system_);
  NoPage page_;
  bridge::Bridge bridge_{bridge::BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &kNoTable},
                         page_};
};

std::string errorText(const std::string& text) { return Json(text).dump(); }

TEST_F(RecordingPrograms, TheNamedProgramGetsTheAddressAsItsOneArgument) {
  // Quotes, blanks, semicolons and a command substitution stay inside the one argument: no shell reads them.
  const std::string address = "https://example.com/a b;c'd\"$(touch pwned)`id`&x=1|y";
  auto answer = open({{"path", address}, {"with", "FireFox"}});
  EXPECT_TRUE(answer.ok()) << answer.payload;
  EXPECT_EQ(answer.payload, "null");
  EXPECT_EQ(recorded("firefox"), std::vector<std::string>{address});
  EXPECT_FALSE(fs::exists("pwned"));

  answer = open({{"path", "mailto:anna@example.com"}, {"with", "Google Chrome"}});
  EXPECT_TRUE(answer.ok()) << answer.payload;
  EXPECT_EQ(recorded("google-chrome"), std::vector<std::string>{"mailto:anna@example.com"});
}

TEST_F(RecordingPrograms, LauncherStartsAProgramFromTheSearchPathWithItsArgumentsAsGiven) {
  const std::vector<std::string> arguments{"", "two words", "--flag=1", "ü"};
  auto started = system_.startProgram("firefox", arguments);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(recorded("firefox"), arguments);
  EXPECT_EQ(system_.startProgram("palumeno-no-such-program", {}).error(), "No such file or directory (os error 2)");
  std::ofstream(folder_ / "not-a-program") << "#!/bin/sh\n";
  EXPECT_EQ(system_.startProgram((folder_ / "not-a-program").string(), {}).error(), "Permission denied (os error 13)");
}

TEST_F(RecordingPrograms, RefusalsAndTheirTexts) {
  const std::string scope =
      "Scoped command argument at position 0 was found, but failed regex validation "
      R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), "invalid args `path` for command `open`: command open missing required key path"},
      {{{"path", nullptr}}, "invalid args `path` for command `open`: command open missing required key path"},
      {{{"path", 5}},
       "invalid args `path` for command `open`: [json.exception.type_error.302] type must be string, but is number"},
      {{{"path", "https://example.com/"}, {"with", 5}},
       "invalid args `with` for command `open`: expected a string or null"},
      {{{"path", "https://example.com/"}, {"with", "google-chrome"}},
       "invalid args `with` for command `open`: unknown program google-chrome"},
      {{{"path", "https://example.com/"}, {"with", "Fire Fox"}},
       "invalid args `with` for command `open`: unknown program Fire Fox"},
      // The program is read before the scope is tested.
      {{{"path", "ftp://example.com/"}, {"with", "nobody"}},
       "invalid args `with` for command `open`: unknown program nobody"},
      {{{"path", "ftp://example.com/"}}, scope},
      {{{"path", "tel:+390612345"}, {"with", "firefox"}}, scope},
      {{{"path", "HTTPS://example.com/"}, {"with", nullptr}}, scope},
      {{{"path", "https://example.com/"}, {"with", "Safari"}},
       "Scoped shell IO error: No such file or directory (os error 2)"},
  };
  for (const auto& [args, text] : cases) {
    auto answer = open(args);
    EXPECT_FALSE(answer.ok()) << args.dump();
    EXPECT_EQ(answer.payload, errorText(text)) << args.dump();
  }
  EXPECT_FALSE(fs::exists(folder_ / "firefox.args"));
}

}  // namespace
}  // namespace palumeno::shell
