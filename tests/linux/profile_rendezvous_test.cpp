// A later start on a profile reaches the program that holds it through the socket in the profile folder; any
// other use of the socket reaches nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/linux/profile_rendezvous.hpp"
#include "temp_folder.hpp"

namespace palumeno::platform::linuxos {
namespace {

using namespace std::chrono_literals;

// Sends `bytes` over a connection of its own and gives back what came back before the listener closed it.
std::string sendRaw(const std::filesystem::path& socket, const std::string& bytes) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = socket.string();
  if (fd < 0 || path.size() >= sizeof(address.sun_path)) return "(no socket)";
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return "(not connected)";
  }
  if (!bytes.empty()) (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[64];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

TEST(ProfileRendezvous, ALaterStartAsksTheListenerToComeForward) {
  testing::TempFolder profile;
  std::atomic<int> calls = 0;
  auto listener = RendezvousListener::open(profile.path(), [&] { ++calls; });
  ASSERT_TRUE(listener) << listener.error();
  for (int start = 1; start <= 2; ++start) {
    auto called = callRendezvous(profile.path());
    ASSERT_TRUE(called) << called.error();
    EXPECT_EQ(calls, start);
  }
}

TEST(ProfileRendezvous, AFolderTooDeepForASocketAddressIsReachedAllTheSame) {
  testing::TempFolder root;
  auto deep = root.path() / std::string(120, 'd');
  std::filesystem::create_directories(deep);
  std::atomic<int> calls = 0;
  auto listener = RendezvousListener::open(deep, [&] { ++calls; });
  ASSERT_TRUE(listener) << listener.error();
  auto called = callRendezvous(deep);
  ASSERT_TRUE(called) << called.error();
  EXPECT_EQ(calls, 1);
}

TEST(ProfileRendezvous, AnythingButTheRequestIsIgnored) {
  testing::TempFolder profile;
  std::atomic<int> calls = 0;
  auto listener = RendezvousListener::open(profile.path(), [&] { ++calls; });
  ASSERT_TRUE(listener) << listener.error();
  const std::string hostile[] = {
      "", "r", "RAISE\n", "raise", "rais\n", "raisex", std::string(1 << 20, 'x'), std::string("raise\0\n", 7)};
  for (const auto& bytes : hostile) EXPECT_EQ(sendRaw(profile.path() / "palumeno.sock", bytes), "") << bytes.size();
  EXPECT_EQ(calls, 0);
  // A peer that connects and says nothing holds the listener only for a while.
  int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (profile.path() / "palumeno.sock").string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  auto called = callRendezvous(profile.path());
  ::close(silent);
  ASSERT_TRUE(called) << called.error();
  EXPECT_EQ(calls, 1);
}

TEST(ProfileRendezvous, NobodyListeningIsAnError) {
  testing::TempFolder profile;
  {
    auto listener = RendezvousListener::open(profile.path(), [] {});
    ASSERT_TRUE(listener) << listener.error();
  }
  // The socket of the ended listener is left behind, as it would be by a program that was killed.
  auto called = callRendezvous(profile.path());
  ASSERT_FALSE(called);
  EXPECT_NE(called.error().find("cannot be reached"), std::string::npos) << called.error();
}

}  // namespace
}  // namespace palumeno::platform::linuxos
