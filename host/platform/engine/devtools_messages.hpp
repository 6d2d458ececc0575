#pragma once
// The protocol's messages, whatever carries them: each command gets an id and waits for the reply that names it;
// everything else is an event. Every byte comes from the engine, much of it decided by a page, so every field is
// read by type and nothing in a message can throw out of here or nest without bound.
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/devtools_channel.hpp"

namespace palumeno::platform::engine {

class DevToolsMessages {
 public:
  using ReplyHandler = DevToolsChannel::ReplyHandler;
  using EventHandler = DevToolsChannel::EventHandler;

  explicit DevToolsMessages(EventHandler onEvent) : onEvent_(std::move(onEvent)) {}

  // Appends the command's text, with the next id, to `out`; its reply goes to `onReply`. Bytes that are not
  // UTF-8 are replaced.
  void appendCommand(std::string& out, const std::string& method, const Json& params, const std::string& sessionId,
                     ReplyHandler onReply);
  // One whole message from the engine: a reply reaches its command's handler, an event the event handler. A
  // message out of shape is dropped, and so is one that a handler could not take (it is logged).
  void receive(std::string_view text);
  // Answers, with `why`, every command still waiting on the session; abandonAll, every command still waiting.
  void abandon(const std::string& sessionId, const std::string& why);
  void abandonAll(const std::string& why);
  // Nobody is left to answer: the waiting commands are forgotten unanswered.
  void forget() { pending_.clear(); }

  // The depth below which a message's values are read; what lies deeper is left out.
  static constexpr std::size_t kMaxDepth = 64;

 private:
  struct Pending {
    ReplyHandler handler;
    std::string sessionId;
  };
  void answer(std::map<std::int64_t, Pending> waiting, const std::string& why);

  EventHandler onEvent_;
  std::int64_t nextId_ = 1;
  std::map<std::int64_t, Pending> pending_;
};

// Hands a reply or an event of the engine to its handler. A field of an unexpected type deep inside it must not
// end the host: that one message is dropped, and the engine's watch deals with an engine that no longer makes sense.
template <typename Handle>
void deliver(Handle&& handle) {
  try {
    handle();
  } catch (const nlohmann::json::exception& e) {
    std::cerr << "a message from the web engine was not understood and is dropped: " << e.what() << std::endl;
  }
}

// A reply of the engine read by type: its result object, or its error's message.
DevToolsReply readReply(const Json& message);
// The engine's JSON text, with what nests deeper than DevToolsMessages::kMaxDepth left out; discarded (not an
// object or array) when it does not parse.
Json parseEngineJson(std::string_view text);

}  // namespace palumeno::platform::engine
