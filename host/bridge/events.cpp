/*
 * Keeps the host's list of event listeners in step with the registries inside the pages, and sends
 * emitted events to the frames that listen. The listener map and the count per frame change
 * together under one mutex. Scripts for the pages are run only after that mutex is released, so a
 * slow or re-entrant page link cannot block or deadlock the registry.
 */
#include "bridge/events.hpp"

namespace palumeno::bridge {

Result<std::uint32_t> EventRegistry::listen(const std::string& event, const Json& target, std::uint32_t handler,
                                            const std::string& frameId) {
  std::uint32_t id;
  {
    std::lock_guard lock(mutex_);
    // The reference points into the map, so the increment below updates the stored count. A frame
    // seen for the first time starts at zero.
    std::size_t& held = perFrame_[frameId];
    if (held >= kMaxPerFrame)
      return Error{"too many event listeners in this frame (at most " + std::to_string(kMaxPerFrame) + ")"};
    ++held;
    id = next_++;
    listeners_[id] = Listener{event, target, frameId};
  }
  // As JSON, the event name becomes a quoted and escaped script string, used as the key in the
  // page's registry.
  Json name = event;
  page_.runScript(frameId,
                  "(() => { const registry = window['__internal_unstable_listeners_object_id__'] ||= {};"
                  " (registry[" +
                      jsonText(name) + "] ||= {})[" + std::to_string(id) + "] = {target: " + jsonText(target) +
                      ", handlerId: " + std::to_string(handler) + "}; })()");
  return id;
}

void EventRegistry::unlisten(const std::string& event, std::uint32_t eventId, const std::string& frameId) {
  {
    std::lock_guard lock(mutex_);
    auto it = listeners_.find(eventId);
    // An unknown id, another frame's id or a different event name ends the call silently, with
    // neither side changed.
    if (it == listeners_.end() || it->second.frameId != frameId || it->second.event != event) return;
    listeners_.erase(it);
    // A frame's entry goes with its last listener, so the map holds no idle frames.
    if (--perFrame_[frameId] == 0) perFrame_.erase(frameId);
  }
  page_.runScript(frameId, "window.__BRIDGE_EVENT_PLUGIN_INTERNALS__?.unregisterListener(" + jsonText(Json(event)) +
                               ", " + std::to_string(eventId) + ")");
}

std::size_t EventRegistry::count() const {
  std::lock_guard lock(mutex_);
  return listeners_.size();
}

void EventRegistry::forgetFrame(const std::string& frameId) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const auto& entry) { return entry.second.frameId == frameId; });
  perFrame_.erase(frameId);
}

void EventRegistry::forgetAll() {
  std::lock_guard lock(mutex_);
  // next_ is not reset, so a late unlisten with an old id does not hit a listener registered
  // afterwards.
  listeners_.clear();
  perFrame_.clear();
}

template <typename Admits>
void EventRegistry::deliver(const std::string& event, const Json& payload, Admits admits) {
  std::map<std::string, Json> idsByFrame;
  {
    std::lock_guard lock(mutex_);
    // Pushing onto a null Json makes it an array. If ids 3 and 7 of one frame match, that frame
    // gets a single script with [3,7].
    for (const auto& [id, listener] : listeners_)
      if (listener.event == event && admits(listener.target)) idsByFrame[listener.frameId].push_back(id);
  }
  Json data = {{"event", event}, {"payload", payload}};
  for (const auto& [frame, ids] : idsByFrame)
    page_.runScript(
        frame, "window['__internal_unstable_listeners_function_id__'](" + jsonText(data) + ", " + jsonText(ids) + ")");
}

void EventRegistry::emit(const std::string& event, const Json& payload) {
  deliver(event, payload, [](const Json&) { return true; });
}

void EventRegistry::emitTo(const std::string& label, const std::string& event, const Json& payload) {
  deliver(event, payload, [&](const Json& target) {
    // An object without a kind counts as "Any" and hears events for whatever label.
    return target.value("kind", std::string("Any")) == "Any" || targetLabel(target) == label;
  });
}

std::string targetLabel(const Json& target) {
  if (target.is_string()) return target.get<std::string>();
  // A target that names no label gives the empty string.
  if (!target.is_object()) return {};
  return target.value("label", std::string());
}

}  // namespace palumeno::bridge
