#pragma once
// Event listeners registered by pages, and delivery of emitted events to the frames that listen.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/invoke.hpp"
#include "bridge/page_link.hpp"
#include "support/result.hpp"

namespace palumeno::bridge {

class EventRegistry {
 public:
  explicit EventRegistry(PageLink& page) : page_(page) {}

  // More than any page needs; a page that keeps registering is refused instead of growing the host.
  static constexpr std::size_t kMaxPerFrame = 4096;

  // Registers in the host and in the listening frame's page-side registry; returns the event id.
  Result<std::uint32_t> listen(const std::string& event, const Json& target, std::uint32_t handler,
                               const std::string& frameId);
  // Drops a listener that `frameId` registered, here and in its document, where its callback goes too; another
  // frame's listeners are not its to drop.
  void unlisten(const std::string& event, std::uint32_t eventId, const std::string& frameId);
  // To every listener of the event.
  void emit(const std::string& event, const Json& payload);
  // To the listeners whose target admits the label (a window or web view label).
  void emitTo(const std::string& label, const std::string& event, const Json& payload);
  std::size_t count() const;
  // The frame is gone, and its listeners with it; all frames, when the pages' engine was replaced.
  void forgetFrame(const std::string& frameId);
  void forgetAll();

 private:
  // Its implicit moves throw nothing (strings and a Json all move without throwing); the check cannot tell.
  struct Listener {  // NOLINT(bugprone-exception-escape)
    std::string event;
    Json target;
    std::string frameId;
  };
  template <typename Admits>
  void deliver(const std::string& event, const Json& payload, Admits admits);

  PageLink& page_;
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Listener> listeners_;
  std::map<std::string, std::size_t> perFrame_;
  std::uint32_t next_ = 1;
};

// The label an emit_to target names: {kind: "AnyLabel", label} or the kinds naming one window or web view.
std::string targetLabel(const Json& target);

}  // namespace palumeno::bridge
