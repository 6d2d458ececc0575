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
    EXPECT_EQ(parsed[1], Json({{"id", 2},
                               {"method", "Fetch.fulfillRequest"},
                               {"sessionId", "session-7"},
                               {"params", {{"requestId", "r\"1"}, {"body", body}}}}));
    // Bytes that are not UTF-8 are replaced rather than breaking the message.
    EXPECT_EQ(parsed[2]["params"]["expression"], "\"bad \xEF\xBF\xBD byte\"");
  }
  close(commands[0]);
  close(replies[1]);
}

// The engine's fields are read by type: one of another type fails the command or drops the event, and never
// throws out of the main loop.
TEST(DevToolsConnection, FieldsOfAnotherTypeNeitherThrowNorReachTheHandlers) {
  int commands[2], replies[2];
  ASSERT_EQ(pipe(commands), 0);
  ASSERT_EQ(pipe(replies), 0);
  std::vector<DevToolsReply> answers;
  std::vector<std::string> events;
  bool closed = false;
  {
    DevToolsConnection connection(
        commands[1], replies[0],
        [&](const std::string& method, const Json& params, const std::string& sessionId) {
          events.push_back(method + " " + sessionId + " " + params.dump());
        },
        [&] { closed = true; });
    for (int i = 0; i < 4; ++i)
      connection.send("Runtime.evaluate", Json::object(), "",
                      [&](const DevToolsReply& reply) { answers.push_back(reply); });
    const std::string stream = std::string(R"({"id":1,"error":"gone"})") + '\0' + R"({"id":2,"error":{"message":7}})" +
                               '\0' + R"({"id":3,"result":5})" + '\0' + R"({"id":4,"result":{"v":1}})" + '\0' +
                               R"({"method":"Page.loadEventFired","sessionId":7})" + '\0' +
                               R"({"method":"Page.frameNavigated","params":"x"})" + '\0' +
                               R"({"method":"Target.targetCreated","params":{"a":1},"sessionId":"s"})" + '\0';
    ASSERT_EQ(write(replies[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    close(replies[1]);
    for (int turn = 0; turn < 1000 && !closed; ++turn) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(closed);
  }
  close(commands[0]);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].error, "unknown error");
  EXPECT_EQ(answers[1].error, "unknown error");
  EXPECT_FALSE(answers[2].ok);
  EXPECT_EQ(answers[2].error, "the web engine's reply is malformed");
  ASSERT_TRUE(answers[3].ok);
  EXPECT_EQ(answers[3].result, Json({{"v", 1}}));
  EXPECT_EQ(events, std::vector<std::string>{R"(Target.targetCreated s {"a":1})"});
}

// A handler that reads a field of an unexpected type deep inside a message throws; that message is dropped and
// the connection goes on with the next.
TEST(DevToolsConnection, AHandlerThatThrowsOnAMessageDropsOnlyThatMessage) {
  int commands[2], replies[2];
  ASSERT_EQ(pipe(commands), 0);
  ASSERT_EQ(pipe(replies), 0);
  std::vector<std::string> urls;
  bool closed = false;
  {
    DevToolsConnection connection(
        commands[1], replies[0],
        [&](const std::string&, const Json& params, const std::string&) {
          urls.push_back(params.value("frame", Json::object()).value("url", std::string()));
        },
        [&] { closed = true; });
    const std::string stream = std::string(R"({"method":"Page.frameNavigated","params":{"frame":{"url":5}}})") + '\0' +
                               R"({"method":"Page.frameNavigated","params":{"frame":{"url":"https://a.test/"}}})" +
                               '\0';
    ASSERT_EQ(write(replies[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    close(replies[1]);
    for (int turn = 0; turn < 1000 && !closed; ++turn) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(closed);
  }
  close(commands[0]);
  EXPECT_EQ(urls, std::vector<std::string>{"https://a.test/"});
}

// A page can make the engine send values nested as deep as it likes; the host leaves out what lies deeper than
// it reads and still gets the message.
TEST(DevToolsConnection, WhatNestsTooDeepIsLeftOutOfTheMessage) {
  int commands[2], replies[2];
  ASSERT_EQ(pipe(commands), 0);
  ASSERT_EQ(pipe(replies), 0);
  std::vector<DevToolsReply> answers;
  bool closed = false;
  {
    DevToolsConnection connection(commands[1], replies[0], nullptr, [&] { closed = true; });
    connection.send("Runtime.evaluate", Json::object(), "",
                    [&](const DevToolsReply& reply) { answers.push_back(reply); });
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    const std::string stream = R"({"id":1,"result":{"kept":1,"deep":)" + deep + "}}" + '\0';
    ASSERT_EQ(write(replies[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    close(replies[1]);
    for (int turn = 0; turn < 1000 && !closed; ++turn) g_main_context_iteration(nullptr, FALSE);
    ASSERT_TRUE(closed);
  }
  close(commands[0]);
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0].ok) << answers[0].error;
  EXPECT_EQ(answers[0].result.value("kept", 0), 1);
  // Kept down to the host's depth, and no deeper.
  const std::string deepPart = answers[0].result.value("deep", Json()).dump();
  EXPECT_GT(deepPart.size(), 100u);
  EXPECT_LT(deepPart.size(), 200u) << deepPart;
}

}  // namespace
}  // namespace palumeno::platform::linuxos
