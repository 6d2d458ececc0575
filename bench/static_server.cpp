/*
 * Serves in-memory files over HTTP on a loopback port. The constructor listens and starts an
 * acceptor thread, which gives each client a detached thread running serve(). These threads share
 * the read-only file map by shared_ptr, so it stays valid for a client that outlasts the server
 * object.
 */
#include "static_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace palumeno::bench {
namespace {

// The connection stays open after a reply, so Content-Length is what tells the client where the
// body ends.
std::string head(int status, const std::string& contentType, std::size_t length) {
  return "HTTP/1.1 " + std::string(status == 200 ? "200 OK" : "404 Not Found") + "\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(length) + "\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
}

// A single write may take only part of the data, hence the loop from the first unsent byte.
bool writeAll(int fd, const std::string& data) {
  for (std::size_t sent = 0; sent < data.size();) {
    ssize_t n = write(fd, data.data() + sent, data.size() - sent);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

StaticServer::StaticServer(std::map<std::string, StaticFile> files)
    : files_(std::make_shared<const Files>(std::move(files))) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at 0, so bind lets the kernel pick a free one and getsockname reads it back
  // into the address.
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || listen(listener_, 128) != 0)
    throw std::runtime_error("the static server cannot listen on loopback");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    for (int client; (client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
      std::thread(serve, client, files_).detach();
  });
}

StaticServer::~StaticServer() {
  // Wakes the acceptor, whose accept then fails.
  shutdown(listener_, SHUT_RDWR);
  // Joining before the close keeps the acceptor from using a descriptor number that may already
  // belong to something else.
  acceptor_.join();
  close(listener_);
}

void StaticServer::serve(int client, std::shared_ptr<const Files> files) {
  // The head and the body go out as two writes; without this the body's tail would wait for a delayed ack.
  int one = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::string buffer;
  char chunk[4096];
  bool open = true;
  for (ssize_t n; open && (n = read(client, chunk, sizeof chunk)) > 0;) {
    // One read may hold part of a request or several; the rest stays in the buffer until its blank
    // line arrives.
    buffer.append(chunk, static_cast<std::size_t>(n));
    // Requests without bodies only: the request line's path picks the file.
    for (std::size_t end; open && (end = buffer.find("\r\n\r\n")) != std::string::npos;) {
      std::string line = buffer.substr(0, buffer.find("\r\n"));
      buffer.erase(0, end + 4);
      // For "GET /icon.png?v=2 HTTP/1.1", from is 4 and the path becomes "/icon.png?v=2", then
      // "/icon.png" once the query is cut.
      auto from = line.find(' ') + 1;
      std::string path = line.substr(from, line.find(' ', from) - from);
      path = path.substr(0, path.find('?'));
      auto file = files->find(path);
      // A failed write clears open, which ends both loops.
      open = file == files->end() ? writeAll(client, head(404, "text/plain", 0))
                                  : writeAll(client, head(200, file->second.contentType, file->second.body.size())) &&
                                        writeAll(client, file->second.body);
    }
  }
  close(client);
}

}  // namespace palumeno::bench
