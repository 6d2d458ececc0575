#include "platform/linux/profile_rendezvous.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace palumeno::platform::linuxos {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kSocketName[] = "palumeno.sock";
constexpr std::string_view kRequest = "raise\n";
constexpr std::string_view kAnswer = "ok\n";
// How long either side waits for the other's few bytes; a peer that sends nothing holds the listener no longer.
constexpr auto kExchangeTime = 2s;
// The listener answers one peer at a time: a later start waits out a silent peer ahead of it, then its own exchange.
constexpr auto kAnswerTime = 2 * kExchangeTime + 1s;
// The running program takes its lock a moment before it listens.
constexpr auto kConnectTime = 5s;

Error systemError(const std::string& what, int code) {
  return Error{what + ": " + std::strerror(code), ErrorKind::Platform};
}

// The socket's address. A profile folder too deep for a socket address is reached through a descriptor of it.
class SocketAddress {
 public:
  static Result<SocketAddress> of(const std::filesystem::path& folder) {
    SocketAddress address;
    std::string path = (folder / kSocketName).string();
    if (path.size() >= sizeof(address.addr_.sun_path)) {
      address.folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (address.folderFd_ < 0) return systemError("cannot open " + folder.string(), errno);
      path = "/proc/self/fd/" + std::to_string(address.folderFd_) + "/" + kSocketName;
    }
    address.addr_.sun_family = AF_UNIX;
    std::memcpy(address.addr_.sun_path, path.c_str(), path.size() + 1);
    address.path_ = path;
    return address;
  }
  SocketAddress(SocketAddress&& other) noexcept
      : addr_(other.addr_), path_(std::move(other.path_)), folderFd_(std::exchange(other.folderFd_, -1)) {}
  ~SocketAddress() {
    if (folderFd_ >= 0) ::close(folderFd_);
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t size() const { return sizeof(addr_); }
  const std::string& path() const { return path_; }

 private:
  SocketAddress() = default;
  sockaddr_un addr_{};
  std::string path_;
  int folderFd_ = -1;
};

bool sameUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof(peer) &&
         peer.uid == geteuid();
}

// Reads up to `cap` bytes, until `expected` is complete or differs, or the deadline passes.
bool receive(int fd, std::string_view expected, Clock::time_point deadline) {
  std::string got;
  char buffer[16];
  while (got.size() < expected.size()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd readable{fd, POLLIN, 0};
    int ready = ::poll(&readable, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = ::recv(fd, buffer, std::min(sizeof(buffer), expected.size() - got.size()), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
    if (!expected.starts_with(got)) return false;
  }
  return true;
}

bool sendAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<System::CallListener>> RendezvousListener::open(const std::filesystem::path& folder,
                                                                       std::function<void()> called) {
  auto address = SocketAddress::of(folder);
  if (!address) return address.failure();
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return systemError("cannot make a socket", errno);
  // Whatever is left there is a socket of an earlier run that ended without cleaning up: the folder's lock,
  // which this program holds, says no other program listens on it.
  ::unlink(address->path().c_str());
  if (::bind(fd, address->get(), address->size()) != 0 || ::chmod(address->path().c_str(), 0600) != 0 ||
      ::listen(fd, 8) != 0) {
    int code = errno;
    ::close(fd);
    return systemError("cannot listen in " + folder.string(), code);
  }
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    int code = errno;
    ::close(fd);
    return systemError("cannot make a pipe", code);
  }
  return std::unique_ptr<System::CallListener>(new RendezvousListener(fd, stop[0], stop[1], std::move(called)));
}

RendezvousListener::RendezvousListener(int listenFd, int stopRead, int stopWrite, std::function<void()> called)
    : listenFd_(listenFd), stopRead_(stopRead), stopWrite_(stopWrite), called_(std::move(called)) {
  thread_ = std::thread([this] { serve(); });
}

RendezvousListener::~RendezvousListener() {
  ::close(stopWrite_);  // the end of the pipe wakes the thread
  thread_.join();
  ::close(stopRead_);
  ::close(listenFd_);
}

void RendezvousListener::serve() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    int peer = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) continue;
    answer(peer);
    ::close(peer);
  }
}

void RendezvousListener::answer(int peer) {
  if (!sameUser(peer)) return;
  if (!receive(peer, kRequest, Clock::now() + kExchangeTime)) return;
  called_();
  (void)sendAll(peer, kAnswer);
}

Result<Unit> callRendezvous(const std::filesystem::path& folder) {
  auto address = SocketAddress::of(folder);
  if (!address) return address.failure();
  const auto until = Clock::now() + kConnectTime;
  for (;;) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return systemError("cannot make a socket", errno);
    if (::connect(fd, address->get(), address->size()) == 0) {
      bool answered = sameUser(fd) && sendAll(fd, kRequest) && receive(fd, kAnswer, Clock::now() + kAnswerTime);
      ::close(fd);
      if (answered) return Unit{};
      return Error{"it did not answer", ErrorKind::Platform};
    }
    int code = errno;
    ::close(fd);
    bool notYet = code == ENOENT || code == ECONNREFUSED || code == EAGAIN;
    if (!notYet || Clock::now() >= until) return systemError("it cannot be reached", code);
    std::this_thread::sleep_for(100ms);
  }
}

}  // namespace palumeno::platform::linuxos
