// The protocol's messages apart from what carries them: commands numbered and answered by their id, out of
// order; a session's waiting commands answered when it is gone, and only those.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/devtools_messages.hpp"

namespace palumeno::platform::engine {
namespace {

struct Recorder {
  std::vector<std::string> seen;
  // The returned handler keeps a pointer to this recorder, so the recorder must outlive any
  // command still waiting. The name is copied, since the argument is gone by the time a reply
  // comes.
  DevToolsMessages::ReplyHandler as(std::string name) {
    return [this, name](const DevToolsReply& reply) {
      seen.push_back(name + (reply.ok ? " ok " + reply.result.dump() : " failed: " + reply.error));
    };
  }
};

// Identifiers count up from 1 in the order of appending, and a reply is matched by that number
// alone. Answering 2 before 1 therefore reaches "evaluate" first.
TEST(DevToolsMessages, RepliesReachTheirCommandsInWhateverOrderTheyCome) {
  Recorder recorder;
  DevToolsMessages messages(nullptr);
  std::string out;
  messages.appendCommand(out, "Browser.getVersion", Json::object(), "", recorder.as("version"));
  messages.appendCommand(out, "Runtime.evaluate", {{"expression", "1"}}, "s-1", recorder.as("evaluate"));
  // An empty session leaves the sessionId key out altogether. The two messages stand back to back,
  // as appendCommand puts no separator between them.
  EXPECT_EQ(out, R"({"id":1,"method":"Browser.getVersion","params":{}})"
                 R"({"id":2,"method":"Runtime.evaluate","sessionId":"s-1","params":{"expression":"1"}})");

  messages.receive(R"({"id":2,"result":{"value":1}})");
  messages.receive(R"({"id":2,"result":{"value":"again"}})");  // answered once only
  messages.receive(R"({"id":9,"result":{}})");                 // nobody asked
  messages.receive("not json");
  // An error reply answers the command as well, passing on only the message text and not the code.
  messages.receive(R"({"id":1,"error":{"code":-32601,"message":"'Browser.getVersion' wasn't found"}})");
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{R"(evaluate ok {"value":1})",
                                                     "version failed: 'Browser.getVersion' wasn't found"}));
}

// Commands 1 and 3 wait on "page", command 2 on no session. Abandoning "page" answers 1 and 3 in
// the order they were sent and leaves 2 waiting for its own reply.
TEST(DevToolsMessages, AGoneSessionAnswersOnlyWhatWaitsOnIt) {
  Recorder recorder;
  DevToolsMessages messages(nullptr);
  std::string out;
  messages.appendCommand(out, "Page.navigate", Json::object(), "page", recorder.as("navigate"));
  messages.appendCommand(out, "Target.getTargets", Json::object(), "", recorder.as("targets"));
  // A handler that sends again while the gone session's commands are answered gets a reply of its own later.
  messages.appendCommand(out, "Page.reload", Json::object(), "page", [&](const DevToolsReply& reply) {
    recorder.seen.push_back("reload failed: " + reply.error);
    // This runs inside abandon, so the set of waiting commands grows while it is being worked
    // through. The new command gets number 4 and no session, which is why it waits until
    // abandonAll.
    messages.appendCommand(out, "Target.activateTarget", Json::object(), "", recorder.as("activate"));
  });

  messages.abandon("page", "the page's renderer is gone");
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"navigate failed: the page's renderer is gone",
                                                     "reload failed: the page's renderer is gone"}));
  messages.receive(R"({"id":1,"result":{}})");  // too late: already answered
  messages.receive(R"({"id":2,"result":{"targetInfos":[]}})");
  messages.abandonAll("the web engine's connection is closed");
  EXPECT_EQ(recorder.seen,
            (std::vector<std::string>{"navigate failed: the page's renderer is gone",
                                      "reload failed: the page's renderer is gone", R"(targets ok {"targetInfos":[]})",
                                      "activate failed: the web engine's connection is closed"}));
}

// Absent params arrive as an empty object and an absent sessionId as an empty string. A field that
// is present with another type, null included, drops the event, so two of the six texts arrive.
TEST(DevToolsMessages, EventsOutOfShapeAreDroppedAndTheRestArrive) {
  std::vector<std::string> events;
  DevToolsMessages messages([&](const std::string& method, const Json& params, const std::string& sessionId) {
    events.push_back(method + "|" + sessionId + "|" + params.dump());
  });
  for (const char* text :
       {R"({"method":"Page.loadEventFired","params":{},"sessionId":"s"})", R"({"method":7,"params":{}})",
        R"({"method":"Page.frameNavigated","params":[]})", R"({"method":"Page.frameNavigated","sessionId":null})",
        R"({"method":"Target.targetCreated"})", R"(["method"])"})
    messages.receive(text);
  // The second entry has nothing between its bars because Target.targetCreated came without a
  // session.
  EXPECT_EQ(events, (std::vector<std::string>{"Page.loadEventFired|s|{}", "Target.targetCreated||{}"}));
}

}  // namespace
}  // namespace palumeno::platform::engine
