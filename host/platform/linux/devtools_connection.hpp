#pragma once
// The DevTools protocol over the engine's pipe: NUL-terminated JSON, commands on one fd,
// replies and events on the other. Lives on the main thread's GLib loop.
#include <cstdint>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/main_thread.hpp"

namespace palumeno::platform::linuxos {

using Json = nlohmann::json;

struct DevToolsReply {
  bool ok = false;
  Json result = Json::object();  // the reply's result when ok
  std::string error;             // the protocol error's message otherwise
};

class DevToolsConnection {
 public:
  using ReplyHandler = std::function<void(const DevToolsReply&)>;
  using EventHandler = std::function<void(const std::string& method, const Json& params, const std::string& sessionId)>;

  // Takes ownership of both fds.
  DevToolsConnection(int writeFd, int readFd, EventHandler onEvent, std::function<void()> onClosed);
  ~DevToolsConnection();
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;

  // An empty sessionId addresses the browser itself.
  void send(const std::string& method, Json params = Json::object(), const std::string& sessionId = {},
            ReplyHandler onReply = nullptr);
  bool closed() const { return closed_; }
  // The session's target is gone (its renderer crashed or it detached): what waits on it is answered with an
  // error now, as the engine will not answer it.
  void abandon(const std::string& sessionId);

 private:
  struct Pending {
    ReplyHandler handler;
    std::string sessionId;
  };
  static int onReadable(int fd, unsigned condition, void* self);
  static int onWritable(int fd, unsigned condition, void* self);
  void readAvailable();
  void writeQueued();
  // A field of an unexpected type deep inside a reply or an event must not end the host: that one message is
  // dropped, and the engine's watch deals with an engine that no longer makes sense.
  template <typename Handle>
  static void deliver(Handle&& handle) {
    try {
      handle();
    } catch (const nlohmann::json::exception& e) {
      std::cerr << "a message from the web engine was not understood and is dropped: " << e.what() << std::endl;
    }
  }
  void dispatch(std::string_view text);
  void shutDown();

  int writeFd_;
  int readFd_;
  unsigned readWatch_ = 0;
  unsigned writeWatch_ = 0;
  EventHandler onEvent_;
  std::function<void()> onClosed_;
  std::string inbox_;
  std::string outbox_;
  std::size_t outboxSent_ = 0;
  std::int64_t nextId_ = 1;
  std::map<std::int64_t, Pending> pending_;
  bool closed_ = false;
  MainThreadAffinity mainThread_;
};

}  // namespace palumeno::platform::linuxos
