// What the host writes to the engine's command pipe: one JSON message per command, ended by a NUL byte.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include "platform/linux/devtools_connection.hpp"

namespace palumeno::platform::linuxos {
namespace {

// The first `count` messages the connection writes, split at the NUL bytes. What does not fit into the pipe
// at once is written by the main loop as the pipe drains, so the loop runs while reading.
std::vector<std::string> written(int fd, std::size_t count) {
  std::string all;
  char buffer[65536];
  for (int idle = 0; static_cast<std::size_t>(std::count(all.begin(), all.end(), '\0')) < count && idle < 1000;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) all.append(buffer, static_cast<std::size_t>(n));
    if (!g_main_context_iteration(nullptr, FALSE) && n <= 0) ++idle, g_usleep(1000);
  }
  std::vector<std::string> messages;
  for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    messages.push_back(all.substr(start, end - start));
  return messages;
}

TEST(DevToolsConnection, WritesEachCommandAsOneMessage) {
  int commands[2], replies[2];
  ASSERT_EQ(pipe(commands), 0);
  ASSERT_EQ(pipe(replies), 0);
  fcntl(commands[0], F_SETFL, O_NONBLOCK);
  {
    DevToolsConnection connection(commands[1], replies[0], nullptr, nullptr);
    const std::string body(3 << 20, 'A');
    connection.send("Browser.getVersion");
    connection.send("Fetch.fulfillRequest", {{"requestId", "r\"1"}, {"body", body}}, "session-7");
    connection.send("Runtime.evaluate", {{"expression", std::string("\"bad \xff byte\"")}}, "s");

    auto messages = written(commands[0], 3);
    ASSERT_EQ(messages.size(), 3u);
    std::vector<Json> parsed;
    for (const auto& text : messages) parsed.push_back(Json::parse(text, nullptr, false));
    EXPECT_EQ(parsed[0], Json({{"id", 1}, {"method", "Browser.getVersion"}, {"params", Json::object()}}));
    EXPECT_EQ(parsed[1], Json({{"id", 2}, {"method", "Fetch.fulfillRequest"}, {"sessionId", "session-7"},
                               {"params", {{"requestId", "r\"1"}, {"body", body}}}}));
    // Bytes that are not UTF-8 are replaced rather than breaking the message.
    EXPECT_EQ(parsed[2]["params"]["expression"], "\"bad \xEF\xBF\xBD byte\"");
  }
  close(commands[0]);
  close(replies[1]);
}

}  // namespace
}  // namespace palumeno::platform::linuxos
