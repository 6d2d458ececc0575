// The engine host over a channel that records what it sends: each session the engine attaches is set up and let
// run, a crashed renderer's document loads again, and a session that goes takes what waits on it along. Each case
// runs with the settings of both systems: the host driving the engine's browser over its pipe, and a runtime's web
// view whose channel is the page's own session.
#include "platform/engine/engine_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "platform/engine/session_setup.hpp"
#include "queue_loop.hpp"
#include "recording_channel.hpp"

namespace palumeno::platform::engine {
namespace {

struct System {
  const char* name;
  EngineHost::Settings settings;
  std::string pageSession;  // the session the top page is attached on
};

const System kSystems[] = {
    {"the host drives the browser", {.dragDrop = true, .drivesBrowser = true}, "PAGE"},
    {"a runtime's web view", {.channelIsPage = true, .schemesPerSession = true, .runtimeReportsTopPage = true}, ""},
};

void PrintTo(const System& system, std::ostream* out) { *out << system.name; }

class EngineHostTest : public ::testing::TestWithParam<System> {
 protected:
  EngineHostTest() {
    webView.startUrl = "http://app.localhost/";
    webView.patientOrigins = {"https://pos.example"};
    webView.schemes.push_back({"app", [](HttpRequest, const std::string&, Responder) {}});
    host.pageFound("TOP");
    host.pageAttached(GetParam().pageSession, [this] { ++started; });
    channel.sent.clear();
  }
  void event(const std::string& method, Json params, const std::string& sessionId) {
    host.onEvent(method, params, sessionId);
  }
  // A framed process of the page, attached and showing `url` in frame F1.
  void attachFrame(const std::string& url) {
    event("Target.attachedToTarget", {{"sessionId", "CHILD"}, {"targetInfo", {{"type", "iframe"}, {"targetId", "F1"}}}},
          page());
    event("Page.frameNavigated", {{"frame", {{"id", "F1"}, {"parentId", "TOP"}, {"url", url}}}}, "CHILD");
    channel.sent.clear();
  }
  const std::string& page() const { return GetParam().pageSession; }
  std::vector<std::string> methodsOn(const std::string& sessionId) const {
    std::vector<std::string> methods;
    for (const auto& sent : channel.sent)
      if (sent.sessionId == sessionId) methods.push_back(sent.method);
    return methods;
  }
  // The commands of a session's set-up, then the engine's go-ahead, as the host sends them on a new session.
  std::vector<std::string> setUpAndResumed() const {
    std::vector<std::string> methods;
    for (const auto& [method, params] : sessionSetup(webView, GetParam().settings.dragDrop, false))
      methods.push_back(method);
    if (GetParam().settings.schemesPerSession) methods.push_back("Fetch.enable");
    methods.push_back("Runtime.runIfWaitingForDebugger");
    return methods;
  }

  QueueLoop loop;
  RecordingChannel channel;
  WebViewSpec webView;
  WindowEvents events;
  bool finished = false;
  int started = 0;
  int ownEvents = 0;
  int topDetached = 0;
  EngineHost host{loop,
                  channel,
                  webView,
                  events,
                  GetParam().settings,
                  EngineHost::Wiring{.finished = [this] { return finished; },
                                     .fail = [](const std::string&) {},
                                     .ownEvent =
                                         [this](const std::string& method, Json&, const std::string&) {
                                           ++ownEvents;
                                           return method == "Own.event";
                                         },
                                     .topDetached = GetParam().settings.drivesBrowser
                                                        ? std::function<void()>([this] { ++topDetached; })
                                                        : nullptr}};
};

TEST_P(EngineHostTest, ThePageIsSetUpAndThenSentToTheShellPage) {
  EngineHost fresh{loop,
                   channel,
                   webView,
                   events,
                   GetParam().settings,
                   {.finished = [] { return false; }, .fail = [](const std::string&) {}}};
  channel.sent.clear();
  int shown = 0;
  fresh.pageFound("TOP");
  fresh.pageAttached(page(), [&] { ++shown; });
  EXPECT_EQ(shown, 1);
  // The schemes are intercepted for the whole browser, or on the page's own session with its set-up.
  const auto& interception =
      *std::find_if(channel.sent.begin(), channel.sent.end(), [](const Sent& s) { return s.method == "Fetch.enable"; });
  EXPECT_EQ(interception.sessionId, GetParam().settings.schemesPerSession ? page() : "");
  EXPECT_EQ(channel.sent.back().method, "Page.navigate");
  EXPECT_EQ(channel.sent.back().params["url"], "http://app.localhost/");
  EXPECT_EQ(channel.sent.back().sessionId, page());
}

TEST_P(EngineHostTest, AFramedProcessIsSetUpAndThenLetRun) {
  event("Target.attachedToTarget", {{"sessionId", "CHILD"}, {"targetInfo", {{"type", "iframe"}, {"targetId", "F1"}}}},
        page());
  EXPECT_EQ(methodsOn("CHILD"), setUpAndResumed());
  ASSERT_NE(host.documents().session("CHILD"), nullptr);
  EXPECT_EQ(host.documents().session("CHILD")->targetId, "F1");
}

TEST_P(EngineHostTest, AWorkerIsLetRunAndLetGo) {
  for (const char* type : {"worker", "service_worker", "shared_worker", "page"}) {
    SCOPED_TRACE(type);
    channel.sent.clear();
    event("Target.attachedToTarget", {{"sessionId", "W"}, {"targetInfo", {{"type", type}, {"targetId", "T9"}}}},
          page());
    ASSERT_EQ(channel.sent.size(), 2u);
    EXPECT_EQ(channel.sent[0].method, "Runtime.runIfWaitingForDebugger");
    EXPECT_EQ(channel.sent[0].sessionId, "W");
    EXPECT_EQ(channel.sent[1].method, "Target.detachFromTarget");
    EXPECT_EQ(channel.sent[1].params["sessionId"], "W");
    EXPECT_EQ(host.documents().session("W"), nullptr);
  }
}

TEST_P(EngineHostTest, OnTheChannelsOwnSessionOnlyAPagesChildIsLetRun) {
  event("Target.attachedToTarget", {{"sessionId", "PAGE"}, {"targetInfo", {{"type", "page"}, {"targetId", "TOP"}}}},
        "");
  // The browser's session tells of the host's own attachment of the page; the page's of one of its own targets.
  EXPECT_EQ(methodsOn("PAGE").size(), GetParam().settings.channelIsPage ? 1u : 0u);
}

TEST_P(EngineHostTest, ACrashedFramedRendererLoadsItsFrameAgain) {
  attachFrame("https://pos.example/till");
  event("Inspector.targetCrashed", {}, "CHILD");
  EXPECT_EQ(channel.abandoned, (std::vector<std::string>{"CHILD"}));
  ASSERT_EQ(channel.sent.size(), 1u);
  EXPECT_EQ(channel.sent[0].method, "Page.navigate");
  EXPECT_EQ(channel.sent[0].sessionId, page());
  EXPECT_EQ(channel.sent[0].params, (Json{{"url", "https://pos.example/till"}, {"frameId", "F1"}}));
}

TEST_P(EngineHostTest, ACrashedFrameThatShowedNothingIsLeft) {
  attachFrame("");
  event("Inspector.targetCrashed", {}, "CHILD");
  EXPECT_TRUE(channel.sent.empty());
}

TEST_P(EngineHostTest, ACrashedTopPageLoadsTheShellPageUnlessTheRuntimeReportsIt) {
  event("Inspector.targetCrashed", {}, page());
  EXPECT_EQ(channel.abandoned, (std::vector<std::string>{page()}));
  std::vector<std::string> expected;
  if (!GetParam().settings.runtimeReportsTopPage) expected = {"Page.navigate"};
  EXPECT_EQ(methodsOn(page()), expected);
}

TEST_P(EngineHostTest, ADetachedSessionTakesWhatWaitsOnItAlong) {
  attachFrame("https://pos.example/till");
  event("Target.detachedFromTarget", {{"sessionId", "CHILD"}}, page());
  EXPECT_EQ(channel.abandoned, (std::vector<std::string>{"CHILD"}));
  EXPECT_EQ(host.documents().session("CHILD"), nullptr);
  // A crash reported late for the session it was finds no frame to load.
  event("Inspector.targetCrashed", {}, "CHILD");
  EXPECT_TRUE(channel.sent.empty());
}

TEST_P(EngineHostTest, TheTopPageDetachedIsTheWindowsToTellWhereItSaysSo) {
  event("Target.detachedFromTarget", {{"sessionId", page()}}, "");
  const bool told = GetParam().settings.drivesBrowser;
  EXPECT_EQ(topDetached, told ? 1 : 0);
  EXPECT_EQ(channel.abandoned, told ? std::vector<std::string>{} : std::vector<std::string>{page()});
}

TEST_P(EngineHostTest, TheWindowSeesEachEventFirstAndKeepsWhatItTakes) {
  event("Own.event", {}, page());
  event("Inspector.targetCrashed", {}, page());
  EXPECT_EQ(ownEvents, 2);
  EXPECT_EQ(channel.abandoned, (std::vector<std::string>{page()}));
}

TEST_P(EngineHostTest, AFinishedWindowHearsNoMoreEvents) {
  finished = true;
  event("Target.attachedToTarget", {{"sessionId", "CHILD"}, {"targetInfo", {{"type", "iframe"}, {"targetId", "F1"}}}},
        page());
  event("Inspector.targetCrashed", {}, page());
  EXPECT_EQ(ownEvents, 0);
  EXPECT_TRUE(channel.sent.empty());
  EXPECT_TRUE(channel.abandoned.empty());
}

TEST_P(EngineHostTest, EventsOfTheWrongShapeAreDropped) {
  const std::pair<const char*, Json> events[] = {
      {"Target.attachedToTarget", {{"targetInfo", 7}}},
      {"Target.attachedToTarget", {{"sessionId", 7}, {"targetInfo", {{"type", {1, 2}}}}}},
      {"Target.detachedFromTarget", {{"sessionId", nullptr}}},
      {"Target.targetCreated", {{"targetInfo", "x"}}},
      {"Page.javascriptDialogOpening", {{"type", 3}}},
      {"Page.frameRequestedNavigation", {{"frameId", {}}, {"url", 5}}},
  };
  for (const auto& [method, params] : events) {
    SCOPED_TRACE(method);
    EXPECT_NO_THROW(event(method, params, "SOMEONE"));
  }
  EXPECT_TRUE(channel.abandoned.empty());
  // The host goes on hearing the engine.
  event("Inspector.targetCrashed", {}, page());
  EXPECT_EQ(channel.abandoned, (std::vector<std::string>{page()}));
}

TEST_P(EngineHostTest, TheOwnOriginsAreThePatientOnesAndTheShellPages) {
  EXPECT_EQ(host.ownOrigins(), (std::vector<std::string>{"https://pos.example", "http://app.localhost"}));
  EXPECT_EQ(started, 1);
}

INSTANTIATE_TEST_SUITE_P(Systems, EngineHostTest, ::testing::ValuesIn(kSystems),
                         [](const auto& info) { return info.param.settings.channelIsPage ? "WebView" : "Browser"; });

}  // namespace
}  // namespace palumeno::platform::engine
