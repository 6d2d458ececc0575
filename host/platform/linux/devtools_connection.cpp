#include "platform/linux/devtools_connection.hpp"

#include <cerrno>
#include <fcntl.h>
#include <glib-unix.h>
#include <iostream>
#include <optional>
#include <unistd.h>
#include <vector>

namespace palumeno::platform::linuxos {
namespace {

// The engine's own messages nest a few levels; values a page hands it nest as deep as the page likes.
constexpr std::size_t kMaxEngineJsonDepth = 64;

// Every byte from the engine is read by type: a field of another type than the protocol's is no reason to
// throw. The field, or `absent` when there is none; nothing when it is there with another type than `absent`.
std::optional<Json> fieldOf(const Json& object, const char* name, Json absent) {
  auto it = object.find(name);
  if (it == object.end()) return absent;
  if (it->type() != absent.type()) return std::nullopt;
  return *it;
}

DevToolsReply readReply(const Json& message) {
  if (auto error = message.find("error"); error != message.end()) {
    auto text = error->is_object() ? fieldOf(*error, "message", Json("unknown error")) : std::nullopt;
    return DevToolsReply{false, Json::object(), text ? text->get<std::string>() : "unknown error"};
  }
  // Handlers read the result as an object.
  auto result = fieldOf(message, "result", Json::object());
  if (!result) return DevToolsReply{false, Json::object(), "the web engine's reply is malformed"};
  return DevToolsReply{true, std::move(*result), {}};
}

}  // namespace

DevToolsConnection::DevToolsConnection(int writeFd, int readFd, EventHandler onEvent, std::function<void()> onClosed)
    : writeFd_(writeFd), readFd_(readFd), onEvent_(std::move(onEvent)), onClosed_(std::move(onClosed)) {
  REQUIRE_MAIN_THREAD(mainThread_);
  for (int fd : {writeFd_, readFd_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  readWatch_ = g_unix_fd_add(readFd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                             reinterpret_cast<GUnixFDSourceFunc>(&DevToolsConnection::onReadable), this);
}

DevToolsConnection::~DevToolsConnection() {
  // The owner is going away: nobody is left to tell.
  onClosed_ = nullptr;
  pending_.clear();
  shutDown();
}

void DevToolsConnection::shutDown() {
  if (readWatch_) g_source_remove(readWatch_);
  if (writeWatch_) g_source_remove(writeWatch_);
  readWatch_ = writeWatch_ = 0;
  if (writeFd_ >= 0) close(writeFd_);
  if (readFd_ >= 0) close(readFd_);
  writeFd_ = readFd_ = -1;
  bool wasOpen = !closed_;
  closed_ = true;
  // Nobody will answer the commands still waiting.
  auto waiting = std::move(pending_);
  pending_.clear();
  for (auto& [id, p] : waiting)
    if (p.handler) p.handler(DevToolsReply{false, Json::object(), "the web engine's connection is closed"});
  if (wasOpen && onClosed_) onClosed_();
}

void DevToolsConnection::send(const std::string& method, Json params, const std::string& sessionId,
                              ReplyHandler onReply) {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (closed_) {
    if (onReply) onReply(DevToolsReply{false, Json::object(), "the web engine's connection is closed"});
    return;
  }
  std::int64_t id = nextId_++;
  // Written out by hand around the parameters, which may carry megabytes (a response body): a JSON object
  // holding them would be one more copy of it all.
  outbox_ += "{\"id\":" + std::to_string(id) +
             ",\"method\":" + Json(method).dump(-1, ' ', false, Json::error_handler_t::replace);
  if (!sessionId.empty())
    outbox_ += ",\"sessionId\":" + Json(sessionId).dump(-1, ' ', false, Json::error_handler_t::replace);
  outbox_ += ",\"params\":";
  outbox_ += params.dump(-1, ' ', false, Json::error_handler_t::replace);
  outbox_ += "}";
  outbox_.push_back('\0');
  pending_.emplace(id, Pending{std::move(onReply), sessionId});
  writeQueued();
}

void DevToolsConnection::abandon(const std::string& sessionId) {
  REQUIRE_MAIN_THREAD(mainThread_);
  std::vector<ReplyHandler> waiting;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.sessionId != sessionId) {
      ++it;
      continue;
    }
    if (it->second.handler) waiting.push_back(std::move(it->second.handler));
    it = pending_.erase(it);
  }
  // Answered after the table is settled: a handler may send again.
  for (auto& handler : waiting) handler(DevToolsReply{false, Json::object(), "the page's renderer is gone"});
}

int DevToolsConnection::onWritable(int, unsigned, void* self) {
  auto* connection = static_cast<DevToolsConnection*>(self);
  connection->writeWatch_ = 0;
  connection->writeQueued();
  return G_SOURCE_REMOVE;
}

void DevToolsConnection::writeQueued() {
  while (outboxSent_ < outbox_.size()) {
    ssize_t n = write(writeFd_, outbox_.data() + outboxSent_, outbox_.size() - outboxSent_);
    if (n > 0) {
      outboxSent_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!writeWatch_)
        writeWatch_ = g_unix_fd_add(writeFd_, G_IO_OUT,
                                    reinterpret_cast<GUnixFDSourceFunc>(&DevToolsConnection::onWritable), this);
      return;
    }
    shutDown();
    return;
  }
  outbox_.clear();
  outboxSent_ = 0;
}

int DevToolsConnection::onReadable(int, unsigned, void* self) {
  auto* connection = static_cast<DevToolsConnection*>(self);
  connection->readAvailable();
  if (connection->closed_) {
    connection->readWatch_ = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void DevToolsConnection::readAvailable() {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(readFd_, buffer, sizeof buffer);
    if (n > 0) {
      std::size_t scanFrom = inbox_.size();
      inbox_.append(buffer, static_cast<std::size_t>(n));
      std::size_t start = 0;
      for (std::size_t end; (end = inbox_.find('\0', scanFrom)) != std::string::npos; scanFrom = start) {
        std::string message = inbox_.substr(start, end - start);
        start = end + 1;
        dispatch(message);
        if (closed_) return;
      }
      inbox_.erase(0, start);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // End of file or a broken pipe: the engine is gone.
    readWatch_ = 0;
    shutDown();
    return;
  }
}

void DevToolsConnection::dispatch(std::string_view text) {
  // A page decides much of what the engine sends (values it returns, texts it posts): what lies deeper than
  // the host reads is left out while parsing, so the message itself still arrives.
  auto shallow = [](int depth, Json::parse_event_t event, Json&) {
    bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    return !opens || static_cast<std::size_t>(depth) <= kMaxEngineJsonDepth;
  };
  Json message = Json::parse(text, shallow, false);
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

}  // namespace palumeno::platform::linuxos
