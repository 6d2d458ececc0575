// The objects of the main thread check who calls them in a debug build: the thread they belong to goes
// unremarked, any other ends the program at once with the call's place in its message.
#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

#include "platform/linux/devtools_connection.hpp"
#include "platform/linux/glib_event_loop.hpp"

namespace palumeno::platform::linuxos {
namespace {

// Both pipes of a connection; the connection owns the ends it is given, the test the others.
struct EnginePipes {
  int commands[2] = {-1, -1};
  int replies[2] = {-1, -1};
  EnginePipes() {
    EXPECT_EQ(pipe(commands), 0);
    EXPECT_EQ(pipe(replies), 0);
  }
  ~EnginePipes() {
    close(commands[0]);
    close(replies[1]);
  }
  EnginePipes(const EnginePipes&) = delete;
  EnginePipes& operator=(const EnginePipes&) = delete;
};

TEST(MainThread, CallsOnTheOwningThreadPass) {
  EnginePipes pipes;
  bool answered = false;
  {
    DevToolsConnection connection(pipes.commands[1], pipes.replies[0], nullptr, nullptr);
    connection.send("Browser.getVersion", Json::object(), "", [&](const DevToolsReply&) { answered = true; });
    connection.abandon("");
  }
  EXPECT_TRUE(answered);
}

// The loop may be made before the thread that runs it is known: it belongs to the thread that runs it.
TEST(MainThread, ALoopBelongsToTheThreadThatRunsIt) {
  GlibEventLoop loop;
  int status = -1;
  std::thread runner([&] {
    loop.postDelayed(std::chrono::milliseconds(1), [&] { loop.quit(3); });
    status = loop.run();
  });
  runner.join();
  EXPECT_EQ(status, 3);
}

TEST(MainThreadDeathTest, ACallFromAnotherThreadEndsTheProgram) {
#ifdef NDEBUG
  GTEST_SKIP() << "a release build does not check the calling thread";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        EnginePipes pipes;
        DevToolsConnection connection(pipes.commands[1], pipes.replies[0], nullptr, nullptr);
        std::thread([&] { connection.send("Browser.getVersion"); }).join();
      },
      "devtools_connection\\.cpp:[0-9]+: send: called off the main thread");
#endif
}

}  // namespace
}  // namespace palumeno::platform::linuxos
