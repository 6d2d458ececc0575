#pragma once
// The least a static HTTP server can be, on 127.0.0.1: files held in memory, keep-alive, CORS open to all.
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace palumeno::bench {

struct StaticFile {
  std::string body;
  std::string contentType;
};

class StaticServer {
 public:
  // Serves each file at its path ("/icon.png"); anything else gets 404.
  explicit StaticServer(std::map<std::string, StaticFile> files);
  ~StaticServer();
  int port() const { return port_; }

 private:
  using Files = std::map<std::string, StaticFile>;
  static void serve(int client, std::shared_ptr<const Files> files);

  std::shared_ptr<const Files> files_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
};

}  // namespace palumeno::bench
