#pragma once
// The protocol's messages, whatever carries them: each command gets an id and waits for the reply that names it;
// everything else is an event. Every byte comes from the engine, much of it decided by a page, so every field is
// read by type and nothing in a message can throw out of here or nest without bound.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/devtools_channel.hpp"

namespace palumeno::platform::engine {

// The most the host keeps of one message from the engine. The largest it needs is the reply to one of its own
// commands; the long texts of a page are not kept in the message (see MessageIntake).
inline constexpr std::size_t kMaxMessage = 256u << 20;
// A paused request waits for the host's answer however large it is: one over the cap still reaches the event
// handler, with the fields its first bytes held, the frame and session its last ones named, and this field set
// to its size. A posted text or a body over the host's limit (kMaxPageText) arrives empty, with this field set
// to the text's size.
inline constexpr char kTooLargeField[] = "hostTooLarge";

Json parseEngineJson(std::string_view text);

class DevToolsMessages {
 public:
  using ReplyHandler = DevToolsChannel::ReplyHandler;
  using EventHandler = DevToolsChannel::EventHandler;

  explicit DevToolsMessages(EventHandler onEvent, std::size_t maxMessage = kMaxMessage)
      : onEvent_(std::move(onEvent)), maxMessage_(maxMessage) {}

  // Appends the command's text, with the next id, to `out`; its reply goes to `onReply`. Bytes that are not
  // UTF-8 are replaced.
  void appendCommand(std::string& out, const std::string& method, const Json& params, const std::string& sessionId,
                     ReplyHandler onReply);
  // One whole message from the engine: a reply reaches its command's handler, an event the event handler. A
  // message out of shape is dropped, and so is one that a handler could not take (it is logged).
  void receive(std::string_view text) { receiveParsed(parseEngineJson(text)); }
  // The same, parsed (see parseEngineJson): an event's params are handed on, not copied.
  void receiveParsed(Json message);
  // How much of a message that begins with `head` is kept: less than the cap for the events whose size a page
  // decides and of which the host reads little or nothing (0: none of it). A head too short to name its method
  // gets the cap.
  std::size_t capFor(std::string_view head) const;
  // A message of `size` bytes, over its cap, that was read through without being kept but for its first and
  // last bytes: a reply answers its command with an error, a paused request reaches the event handler as said
  // above, and anything else is dropped. `quietly`: an event the host never reads, dropped without a word.
  void receiveTooLarge(std::string_view head, std::string_view tail, std::size_t size, bool quietly);
  // Answers, with `why`, every command still waiting on the session; abandonAll, every command still waiting.
  void abandon(const std::string& sessionId, const std::string& why);
  void abandonAll(const std::string& why);
  // Nobody is left to answer: the waiting commands are forgotten unanswered.
  void forget() { pending_.clear(); }

  // The depth below which a message's values are read; what lies deeper is left out.
  static constexpr std::size_t kMaxDepth = 64;
  // What is kept of a message over its cap: enough of its beginning for a paused request's address and headers,
  // enough of its end for the frame and the session.
  static constexpr std::size_t kHeadBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kTailBytes = 512;
  // Enough of a message's beginning to name its method.
  static constexpr std::size_t kMethodBytes = 96;

 private:
  struct Pending {
    ReplyHandler handler;
    std::string sessionId;
  };
  void answer(std::map<std::int64_t, Pending> waiting, const std::string& why);

  EventHandler onEvent_;
  std::size_t maxMessage_;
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

// The method an event's text begins with, as the engine writes it; empty when these first bytes do not say.
std::string_view leadingMethod(std::string_view head);
// A reply of the engine read by type: its result object, or its error's message.
DevToolsReply readReply(const Json& message);
// The engine's JSON text, with what nests deeper than DevToolsMessages::kMaxDepth left out; discarded (not an
// object or array) when it does not parse.
Json parseEngineJson(std::string_view text);
// The values that the first bytes of a message cut short hold whole: objects and arrays as far as they go, the
// value being read at the cut left out. Anything but an object is discarded.
Json parseEngineJsonPrefix(std::string_view head);

}  // namespace palumeno::platform::engine
