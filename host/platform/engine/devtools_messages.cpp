#include "platform/engine/devtools_messages.hpp"

#include "support/json_builder.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

// What the host keeps of an event whose size a page decides, by method (a name ending in '.' is a whole domain).
struct MethodCap {
  std::string_view method;
  std::size_t cap;
};
constexpr MethodCap kMethodCaps[] = {
    // Read by no one: what a page logs and throws (the engine sends them once Runtime is on, which the host needs
    // for execution contexts), and the requests of a page, only asked for while a test takes the window offline.
    {"Runtime.consoleAPICalled", 0},
    {"Runtime.exceptionThrown", 0},
    {"Network.", 0},
    {"Log.", 0},
    {"Console.", 0},
    // Addresses a page gives itself. The engine lets no address over 2 MiB cross its processes, so a longer one
    // is only ever a document's own address within itself: the host keeps the last one it could read, of the
    // same document and origin.
    {"Page.frameNavigated", 16u << 20},
    {"Page.navigatedWithinDocument", 16u << 20},
    {"Page.frameRequestedNavigation", 16u << 20},
    {"Page.frameStartedNavigating", 16u << 20},
    {"Target.targetInfoChanged", 16u << 20},
    // What remains of a posted text's or a paused request's event once its long texts are taken out (see
    // MessageIntake): an address of at most 2 MiB, headers, names.
    {"Runtime.bindingCalled", 16u << 20},
    {"Fetch.requestPaused", 16u << 20},
};

// The id a reply's text begins with, as the engine writes it.
std::optional<std::int64_t> leadingId(std::string_view head) {
  constexpr std::string_view kOpening = R"({"id":)";
  if (!head.starts_with(kOpening)) return std::nullopt;
  head.remove_prefix(kOpening.size());
  std::int64_t id = 0;
  std::size_t digits = 0;
  for (; digits < head.size() && digits < 18 && head[digits] >= '0' && head[digits] <= '9'; ++digits)
    id = id * 10 + (head[digits] - '0');
  if (digits == 0 || digits == head.size() || (head[digits] != ',' && head[digits] != '}')) return std::nullopt;
  return id;
}

bool isIdCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' || c == '_';
}

// The text of the last `"name":"value"` in a message's last bytes, for an id's characters only. A quote the
// engine writes inside a page's text is escaped, so `":"` after the name can only be the message's own.
std::optional<std::string> trailingField(std::string_view tail, std::string_view name, bool last) {
  const std::string opening = "\"" + std::string(name) + "\":\"";
  auto at = tail.rfind(opening);
  if (at == std::string_view::npos || (at > 0 && tail[at - 1] != ',' && tail[at - 1] != '{')) return std::nullopt;
  std::string_view value = tail.substr(at + opening.size());
  auto end = value.find('"');
  if (end == std::string_view::npos || end > 128) return std::nullopt;
  for (char c : value.substr(0, end))
    if (!isIdCharacter(c)) return std::nullopt;
  // The session is named last, at the top level: nothing but the closing brace follows it.
  if (last && value.substr(end) != "\"}") return std::nullopt;
  return std::string(value.substr(0, end));
}

}  // namespace

std::string_view leadingMethod(std::string_view head) {
  constexpr std::string_view kOpening = R"({"method":")";
  if (!head.starts_with(kOpening)) return {};
  head.remove_prefix(kOpening.size());
  auto end = head.find('"');
  return end == std::string_view::npos ? std::string_view() : head.substr(0, end);
}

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
  JsonBuilder builder(DevToolsMessages::kMaxDepth);
  if (!Json::sax_parse(text, &builder)) return Json(Json::value_t::discarded);
  return std::move(builder.root);
}

Json parseEngineJsonPrefix(std::string_view head) {
  // Cut after the last quote: a number or a word at the cut would otherwise pass for whole.
  auto quote = head.rfind('"');
  if (quote == std::string_view::npos) return Json();
  JsonBuilder builder(DevToolsMessages::kMaxDepth);
  Json::sax_parse(head.substr(0, quote + 1), &builder);
  return builder.root.is_object() ? std::move(builder.root) : Json();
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

void DevToolsMessages::receiveParsed(Json message) {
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
  auto sessionId = fieldOf(message, "sessionId", Json(""));
  auto given = message.find("params");
  if (!sessionId || (given != message.end() && !given->is_object())) return;
  Json params = given == message.end() ? Json::object() : std::move(*given);
  deliver([&] { onEvent_(method->get<std::string>(), params, sessionId->get<std::string>()); });
}

std::size_t DevToolsMessages::capFor(std::string_view head) const {
  std::string_view method = leadingMethod(head);
  if (method.empty()) return maxMessage_;
  for (const auto& entry : kMethodCaps)
    if (entry.method.ends_with('.') ? method.starts_with(entry.method) : method == entry.method)
      return std::min(entry.cap, maxMessage_);
  return maxMessage_;
}

void DevToolsMessages::receiveTooLarge(std::string_view head, std::string_view tail, std::size_t size, bool quietly) {
  if (quietly) return;
  const std::size_t cap = capFor(head);
  // The engine writes a reply's id before the result, which is all a page can fill: the head names the command
  // even when a page made its result huge, and that command is answered now rather than never.
  if (auto id = leadingId(head)) {
    std::cerr << "a reply of the web engine of " << size << " bytes is over the " << cap
              << "-byte cap: read through without being kept, its command fails" << std::endl;
    auto it = pending_.find(*id);
    if (it == pending_.end()) return;
    ReplyHandler handler = std::move(it->second.handler);
    pending_.erase(it);
    const std::string why =
        "the web engine's reply is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(cap) + ")";
    if (handler) deliver([&] { handler(DevToolsReply{false, Json::object(), why}); });
    return;
  }
  const std::string method(leadingMethod(head));
  std::cerr << "a message of the web engine of " << size << " bytes" << (method.empty() ? "" : " (" + method + ")")
            << " is over the " << cap << "-byte cap: read through without being kept" << std::endl;
  if (method != "Fetch.requestPaused" || !onEvent_) return;
  Json message = parseEngineJsonPrefix(head);
  auto params = message.is_object() ? fieldOf(message, "params", Json::object()) : std::nullopt;
  if (!params) return;
  // The engine names the frame and the kind of request after the request itself.
  for (const char* name : {"frameId", "resourceType"})
    if (!params->contains(name))
      if (auto value = trailingField(tail, name, false)) (*params)[name] = *value;
  (*params)[kTooLargeField] = size;
  const std::string sessionId = trailingField(tail, "sessionId", true).value_or("");
  deliver([&] { onEvent_(method, *params, sessionId); });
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
