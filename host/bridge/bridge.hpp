#pragma once
// The host side of the bridge: every call, from either transport, is checked and routed here.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/channels.hpp"
#include "bridge/commands.hpp"
#include "bridge/events.hpp"
#include "bridge/origin.hpp"
#include "bridge/page_link.hpp"
#include "bridge/resource_table.hpp"
#include "bridge/worker_pool.hpp"
#include "config/permission_table.hpp"

namespace palumeno::bridge {

struct BridgeSettings {
  std::string invokeKey;
  Url appUrl;                               // the app origin's root
  std::vector<std::string> privateSchemes;  // "app", "ipc"
  const PermissionTable* permissions;
  std::string windowLabel = "main";
  std::string webviewLabel = "main";
};

class Bridge {
 public:
  Bridge(BridgeSettings settings, PageLink& page);
  ~Bridge();

  // Registers a group of commands under its name. A name already taken is refused and the group registered
  // first stays: one plugin never replaces another's commands.
  Result<Unit> addPlugin(const std::string& name, CommandSet commands);
  // Registers a declared group's handlers: exactly one for each command it lets a page call, none for the rest,
  // each running as declared. Anything else is refused with a text that names the fault.
  Result<Unit> addGroup(const CommandGroup& group, CommandSet handlers);
  // Every registered command's full name, "plugin:<plugin>|<command>", in order.
  std::vector<std::string> commandNames();

  // A POST of the ipc scheme from a frame; `respond` gets exactly one response, or none for a wrong key.
  void onProtocolRequest(const HttpRequest& request, const std::string& frameId,
                         std::function<void(HttpResponse)> respond);
  // A text posted over the native message channel; `tooLarge`, the size of one too long to have been kept.
  void onPageMessage(const std::string& text, const std::string& sourceUrl, const std::string& frameId,
                     std::size_t tooLarge = 0);

  // Checks and routes one call; `reply` may run on any thread, once.
  void dispatch(InvokeRequest request, const std::string& frameId, std::function<void(Answer)> reply);

  // What the bridge keeps for a frame (listeners, payloads) goes with it; for every frame, when the engine that
  // held them was replaced.
  void forgetFrame(const std::string& frameId);
  void forgetAllFrames();

  PageLink& page() { return page_; }
  EventRegistry& events() { return events_; }
  ResourceTable& resources() { return resources_; }
  PayloadCache& payloads() { return payloads_; }
  const BridgeSettings& settings() const { return settings_; }
  // A channel that a command was handed as an argument, in the calling frame.
  std::unique_ptr<Channel> channel(const Call& call, std::uint32_t id);

 private:
  void answerOverMessages(const InvokeRequest& request, const std::string& frameId, const Answer& answer);
  Answer fetchPayload(const InvokeRequest& request, const std::string& frameId);

  BridgeSettings settings_;
  PageLink& page_;
  std::mutex pluginsMutex_;
  std::map<std::string, std::shared_ptr<const CommandSet>, std::less<>> plugins_;
  EventRegistry events_;
  ResourceTable resources_;
  PayloadCache payloads_;
  WorkerPool workers_;  // last: its threads end before the rest goes
};

}  // namespace palumeno::bridge
