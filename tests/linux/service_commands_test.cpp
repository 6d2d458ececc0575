// Every command that the permission table lets a page call has a handler, one that works or one that says it is
// not supported here; no handler answers a command outside the table; the commands that would run programs are
// refused before any handler is looked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>

#include "bridge/bridge.hpp"
#include "bridge/core/core_commands.hpp"
#include "app/program_permissions.hpp"
#include "platform/linux/linux_system.hpp"
#include "app/busy_frame_commands.hpp"
#include "app/plugin_registry.hpp"

namespace palumeno {
namespace {

class NoPage final : public bridge::PageLink {
 public:
  void runScript(const std::string&, const std::string&) override {}
};

class NoWindow final : public bridge::WindowControl {
 public:
  Result<bridge::WindowStatus> status() override { return Error{"no window"}; }
  Result<Unit> perform(bridge::WindowAction) override { return Error{"no window"}; }
  Result<Unit> setTitle(const std::string&) override { return Error{"no window"}; }
};

class ServiceCommands : public ::testing::Test {
 protected:
  ServiceCommands() {
    EXPECT_TRUE(bridge::addCoreCommands(bridge_, core_));
    // Every service's handlers match its declaration, or the program would not start.
    EXPECT_TRUE(addServicePlugins(bridge_, registry_));
    EXPECT_TRUE(bridge_.addGroup(kBusyFrameGroup, busyFrameCommands([](platform::BusyFrameChoice) {})));
  }

  bridge::Answer dispatch(const std::string& cmd) {
    bridge::InvokeRequest request;
    request.cmd = cmd;
    request.url = *parseUrl("http://app.localhost/");
    request.body = bridge::Json::object();
    request.invokeKey = "k";
    std::promise<bridge::Answer> answer;
    bridge_.dispatch(std::move(request), "frame", [&](bridge::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  platform::linuxos::LinuxSystem system_;
  PluginRegistry registry_ = servicePlugins(hostConfig(), system_);
  NoWindow window_;
  bridge::CoreContext core_{hostConfig(), window_, {}};
  NoPage page_;
  bridge::Bridge bridge_{
      bridge::BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &permissionTable()}, page_};
};

TEST_F(ServiceCommands, PluginsAreRegisteredInTheirOrder) {
  std::vector<std::string> names;
  for (const auto& plugin : registry_.plugins()) names.push_back(plugin.name);
  EXPECT_EQ(names, (std::vector<std::string>{"shell", "dialog", "process", "updater"}));
  EXPECT_TRUE(registry_.find("shell")->pageScript);
  EXPECT_FALSE(registry_.find("process")->pageScript);
  EXPECT_EQ(registry_.find("updater")->settingsSection, "updater");
}

TEST_F(ServiceCommands, EveryPermittedCommandHasAHandlerAndNoOtherHasOne) {
  std::set<std::string> permitted;
  for (const auto& entry : permissionTable().allowed) permitted.emplace(entry.command);
  std::vector<std::string> listed = bridge_.commandNames();
  std::set<std::string> handled(listed.begin(), listed.end());
  EXPECT_EQ(handled.size(), listed.size());
  for (const auto& command : handled)
    EXPECT_TRUE(permitted.contains(command)) << command << " has a handler outside the table";
  for (const auto& command : permitted) EXPECT_TRUE(handled.contains(command)) << command << " has no handler";
}

TEST_F(ServiceCommands, CommandsThatWouldRunProgramsAreRefused) {
  for (const char* command : {"execute", "spawn", "kill", "stdin_write"}) {
    const std::string cmd = std::string("plugin:shell|") + command;
    auto answer = dispatch(cmd);
    EXPECT_FALSE(answer.ok()) << cmd;
    EXPECT_EQ(answer.payload, bridge::Json("Command " + cmd + " not allowed by ACL").dump());
  }
  // Commands of groups this platform lacks are answered, not missing.
  EXPECT_EQ(dispatch("plugin:tray|new").payload,
            bridge::Json("Command plugin:tray|new is not supported on this platform").dump());
}

}  // namespace
}  // namespace palumeno
