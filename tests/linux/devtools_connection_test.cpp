// What the host writes to the engine's command pipe: one JSON message per command, ended by a NUL byte.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>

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

namespace palumeno::platform::linuxos {
namespace {

// What the engine would write, fed from a thread of its own (a large message does not fit into the pipe) while
// the connection reads it on the main loop, with a cap of a few KiB so that messages of any kind exceed it.
class CappedConnection : public ::testing::Test {
 protected:
  static constexpr std::size_t kCap = 4096;

  void SetUp() override {
    ASSERT_EQ(pipe(commands_), 0);
    ASSERT_EQ(pipe(replies_), 0);
    connection_ = std::make_unique<DevToolsConnection>(
        commands_[1], replies_[0],
        [this](const std::string& method, const Json& params, const std::string& sessionId) {
          events_.push_back({method, params, sessionId});
        },
        [this] { closed_ = true; }, kCap);
  }
  void TearDown() override {
    if (writer_.joinable()) writer_.join();
    connection_.reset();
    close(commands_[0]);
    if (replies_[1] >= 0) close(replies_[1]);
  }

  // Writes the stream in parts of `part` bytes, one after another, and ends the pipe.
  void engineWrites(std::string stream, std::size_t part = 65536) {
    writer_ = std::thread([this, stream = std::move(stream), part] {
      for (std::size_t at = 0; at < stream.size();) {
        ssize_t n = write(replies_[1], stream.data() + at, std::min(part, stream.size() - at));
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(std::exchange(replies_[1], -1));
    });
  }
  // Runs the loop until the connection has read everything and closed; the most it held while reading.
  std::size_t readToTheEnd() {
    std::size_t most = 0;
    for (int idle = 0; !closed_ && idle < 20000;) {
      if (!g_main_context_iteration(nullptr, FALSE)) ++idle, g_usleep(500);
      most = std::max(most, connection_->heldBytes());
    }
    EXPECT_TRUE(closed_) << "the connection never read to the end";
    return most;
  }

  struct Event {
    std::string method;
    Json params;
    std::string sessionId;
  };
  int commands_[2] = {-1, -1}, replies_[2] = {-1, -1};
  std::unique_ptr<DevToolsConnection> connection_;
  std::vector<Event> events_;
  bool closed_ = false;
  std::thread writer_;
};

std::string event(const std::string& method, const std::string& filler, const std::string& session = {}) {
  return R"({"method":")" + method + R"(","params":{"text":")" + filler + "\"}" +
         (session.empty() ? "" : R"(,"sessionId":")" + session + "\"") + "}" + '\0';
}

// A message over the cap is read through, whatever the reads it comes in; the messages around it arrive whole,
// and the memory held while reading it stays bounded by what names it, however large it is.
TEST_F(CappedConnection, AMessageOverTheCapIsSkippedAndTheNextIsRead) {
  const std::string huge(8u << 20, 'x');
  const std::string stream = event("Page.loadEventFired", "before") + event("Page.lifecycleEvent", huge) +
                             event("Page.loadEventFired", "after", "s1") +
                             event("Page.lifecycleEvent", std::string(kCap, 'y')) +
                             // Just within the cap.
                             event("Page.loadEventFired", std::string(kCap - 80, 'z'));
  engineWrites(stream, 4093);
  std::size_t most = readToTheEnd();
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0].params, Json({{"text", "before"}}));
  EXPECT_EQ(events_[1].params, Json({{"text", "after"}}));
  EXPECT_EQ(events_[1].sessionId, "s1");
  EXPECT_EQ(events_[2].params["text"].get<std::string>().size(), kCap - 80);
  EXPECT_LT(most, 4 * engine::DevToolsMessages::kHeadBytes) << "the skipped message was kept";
}

// The host reads nothing of what a page logs or throws: those events never reach it, small or large, and
// nothing of them is kept.
TEST_F(CappedConnection, EventsTheHostNeverReadsAreNotKept) {
  std::string stream;
  for (const char* method : {"Runtime.consoleAPICalled", "Runtime.exceptionThrown", "Network.requestWillBeSent"})
    for (std::size_t size : {std::size_t{10}, kCap * 2, std::size_t{3u << 20}})
      stream += event(method, std::string(size, 'c'));
  stream += event("Runtime.executionContextCreated", "kept");
  engineWrites(stream);
  std::size_t most = readToTheEnd();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].method, "Runtime.executionContextCreated");
  EXPECT_LT(most, 2 * 65536u);
}

// A reply too large to keep still answers its command, with an error, and the other commands get their own
// replies as before.
TEST_F(CappedConnection, ADroppedReplyAnswersItsCommandWithAnError) {
  std::vector<std::pair<int, DevToolsReply>> answers;
  for (int command = 1; command <= 3; ++command)
    connection_->send("Runtime.evaluate", Json::object(), "s",
                      [&answers, command](const DevToolsReply& reply) { answers.emplace_back(command, reply); });
  const std::string huge =
      std::string(R"({"id":2,"result":{"result":{"type":"string","value":")") + std::string(1u << 20, 'v') + "\"}}}";
  engineWrites(huge + '\0' + R"({"id":1,"result":{"ok":1}})" + '\0' + R"({"id":3,"result":{"ok":3}})" + '\0');
  readToTheEnd();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].first, 2);
  EXPECT_FALSE(answers[0].second.ok);
  EXPECT_EQ(answers[0].second.error, "the web engine's reply is too large (" + std::to_string(huge.size()) +
                                         " bytes; at most " + std::to_string(kCap) + ")");
  EXPECT_EQ(answers[1].first, 1);
  EXPECT_EQ(answers[1].second.result, Json({{"ok", 1}}));
  EXPECT_EQ(answers[2].first, 3);
  EXPECT_EQ(answers[2].second.result, Json({{"ok", 3}}));
}

// A paused request waits for the host's answer: one too large to keep (here for a page's header of megabytes;
// its body is taken out of it, see MessageIntake) still reaches the host, with what its first bytes said, the
// frame, kind and session its last bytes named, and its size; what was cut short is left out rather than taken
// for whole.
TEST_F(CappedConnection, APausedRequestTooLargeToKeepStillArrives) {
  const std::string filler(2u << 20, 'h');
  const std::string message =
      R"({"method":"Fetch.requestPaused","params":{"requestId":"interception-job-7.0","request":{"url":"http://ipc.localhost/plugin%3Aapp%7Cversion","method":"POST","headers":{"Bridge-Callback":"1","X-Filler":")" +
      filler +
      R"(","Content-Type":"application/json"},"postData":"{}","hasPostData":true,"postDataEntries":[{"bytes":"e30="}],"initialPriority":"High","referrerPolicy":"strict-origin-when-cross-origin"},"frameId":"F00D","resourceType":"XHR"},"sessionId":"5E55"})";
  engineWrites(message + '\0' + event("Page.loadEventFired", "next"));
  readToTheEnd();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].method, "Fetch.requestPaused");
  EXPECT_EQ(events_[0].sessionId, "5E55");
  const Json expected = {{"requestId", "interception-job-7.0"},
                         {"request",
                          {{"url", "http://ipc.localhost/plugin%3Aapp%7Cversion"},
                           {"method", "POST"},
                           {"headers", {{"Bridge-Callback", "1"}}}}},
                         {"frameId", "F00D"},
                         {"resourceType", "XHR"},
                         {engine::kTooLargeField, message.size()}};
  EXPECT_EQ(events_[0].params, expected);
  EXPECT_EQ(events_[1].method, "Page.loadEventFired");
}

// Once a large message is done with, the connection gives its room back: what it holds afterwards is a small
// message's worth, for a message it kept and for one it skipped.
TEST(DevToolsConnectionMemory, TheRoomOfALargeMessageIsGivenBack) {
  int commands[2], replies[2];
  ASSERT_EQ(pipe(commands), 0);
  ASSERT_EQ(pipe(replies), 0);
  std::vector<std::size_t> sizes;
  bool closed = false;
  std::vector<std::size_t> heldAfter;
  {
    DevToolsConnection connection(
        commands[1], replies[0],
        [&](const std::string&, const Json& params, const std::string&) {
          sizes.push_back(params.value("text", std::string()).size());
        },
        [&] { closed = true; }, 8u << 20);
    // The second message is written once what the connection holds after the first has been read: the room
    // looked at is the first one's, not the second's arriving.
    std::atomic<bool> firstLookedAt{false};
    std::thread writer([&] {
      for (std::size_t size : {std::size_t{4u << 20}, std::size_t{12u << 20}}) {
        for (int waited = 0; size != (4u << 20) && !firstLookedAt && waited < 30000; ++waited)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string stream = event("Page.loadEventFired", std::string(size, 'x'));
        for (std::size_t at = 0; at < stream.size();) {
          ssize_t n = write(replies[1], stream.data() + at, stream.size() - at);
          if (n <= 0) return;
          at += static_cast<std::size_t>(n);
        }
      }
      close(replies[1]);
    });
    std::size_t seen = 0;
    for (int idle = 0; !closed && idle < 20000;) {
      if (!g_main_context_iteration(nullptr, FALSE)) ++idle, g_usleep(500);
      if (sizes.size() > seen) {
        seen = sizes.size();
        heldAfter.push_back(connection.heldBytes());
        firstLookedAt = true;
      }
    }
    writer.join();
    ASSERT_TRUE(closed);
    heldAfter.push_back(connection.heldBytes());
  }
  close(commands[0]);
  EXPECT_EQ(sizes, std::vector<std::size_t>{4u << 20});
  for (std::size_t held : heldAfter) EXPECT_LT(held, 1u << 20);
}

}  // namespace
}  // namespace palumeno::platform::linuxos
