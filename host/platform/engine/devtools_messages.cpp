#include "platform/engine/devtools_messages.hpp"

#include <optional>
#include <utility>

namespace palumeno::platform::engine {
namespace {

// The field, or `absent` when there is none; nothing when it is there with another type than `absent`.
std::optional<Json> fieldOf(const Json& object, const char* name, Json absent) {
  auto it = object.find(name);
  if (it == object.end()) return absent;
  if (it->type() != absent.type()) return std::nullopt;
  return *it;
}

std::string text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

DevToolsReply readReply(const Json& message) {
  if (auto error = message.find("error"); error != message.end()) {
    auto said = error->is_object() ? fieldOf(*error, "message", Json("unknown error")) : std::nullopt;
    return DevToolsReply{false, Json::object(), said ? said->get<std::string>() : "unknown error"};
  }
  // Handlers read the result as an object.
  auto result = fieldOf(message, "result", Json::object());
  if (!result) return DevToolsReply{false, Json::object(), "the web engine's reply is malformed"};
  return DevToolsReply{true, std::move(*result), {}};
}

Json parseEngineJson(std::string_view text) {
  // A page decides much of what the engine sends (values it returns, texts it posts): what lies deeper than
  // the host reads is left out while parsing, so the message itself still arrives.
  auto shallow = [](int depth, Json::parse_event_t event, Json&) {
    bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    return !opens || static_cast<std::size_t>(depth) <= DevToolsMessages::kMaxDepth;
  };
  return Json::parse(text, shallow, false);
}

void DevToolsMessages::appendCommand(std::string& out, const std::string& method, const Json& params,
                                     const std::string& sessionId, ReplyHandler onReply) {
  std::int64_t id = nextId_++;
  // Written out by hand around the parameters, which may carry megabytes (a response body): a JSON object
  // holding them would be one more copy of it all.
  out += "{\"id\":" + std::to_string(id) + ",\"method\":" + text(Json(method));
  if (!sessionId.empty()) out += ",\"sessionId\":" + text(Json(sessionId));
  out += ",\"params\":";
  out += text(params);
  out += "}";
  pending_.emplace(id, Pending{std::move(onReply), sessionId});
}

void DevToolsMessages::receive(std::string_view messageText) {
  Json message = parseEngineJson(messageText);
  if (!message.is_object()) return;
  if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
    auto it = pending_.find(id->get<std::int64_t>());
    if (it == pending_.end()) return;
    ReplyHandler handler = std::move(it->second.handler);
    pending_.erase(it);
    if (handler) deliver([&] { handler(readReply(message)); });
    return;
  }
  // An event the engine sent out of shape is dropped: every handler may read its params as an object.
  auto method = message.find("method");
  if (method == message.end() || !method->is_string() || !onEvent_) return;
  auto params = fieldOf(message, "params", Json::object());
  auto sessionId = fieldOf(message, "sessionId", Json(""));
  if (!params || !sessionId) return;
  deliver([&] { onEvent_(method->get<std::string>(), *params, sessionId->get<std::string>()); });
}

void DevToolsMessages::abandon(const std::string& sessionId, const std::string& why) {
  std::map<std::int64_t, Pending> waiting;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.sessionId != sessionId) {
      ++it;
      continue;
    }
    waiting.insert(pending_.extract(it++));
  }
  answer(std::move(waiting), why);
}

void DevToolsMessages::abandonAll(const std::string& why) { answer(std::exchange(pending_, {}), why); }

// Answered after the table is settled: a handler may send again.
void DevToolsMessages::answer(std::map<std::int64_t, Pending> waiting, const std::string& why) {
  for (auto& entry : waiting) {
    ReplyHandler& handler = entry.second.handler;
    if (handler) deliver([&] { handler(DevToolsReply{false, Json::object(), why}); });
  }
}

}  // namespace palumeno::platform::engine
