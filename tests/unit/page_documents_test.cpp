// What the window makes of the top document's commits: only the shell page, once the host has sent the top there,
// tells that the engine is up; a placeholder, a frame, an error page or another site's document never does.
#include "platform/engine/page_documents.hpp"

#include <gtest/gtest.h>

#include "queue_loop.hpp"
#include "recording_channel.hpp"

namespace palumeno::platform::engine {
namespace {

struct Commit {
  const char* name;
  bool started;
  Json frame;
  int shown;
  bool shellSentAgain;
};

class PageDocumentsTest : public ::testing::Test {
 protected:
  PageDocumentsTest() {
    page = {"TOP", "PAGE"};
    webView.startUrl = "http://app.localhost/";
    webView.schemes.push_back({"app", [](HttpRequest, const std::string&, Responder) {}});
    documents.pageAttached(page.sessionId, page.targetId);
    events.shown = [this] { ++shown; };
  }
  int navigationsSent() const {
    int count = 0;
    for (const auto& sent : channel.sent) count += sent.method == "Page.navigate";
    return count;
  }

  QueueLoop loop;
  RecordingChannel channel;
  PageTarget page;
  WebViewSpec webView;
  DocumentRegistry documents;
  WindowEvents events;
  int shown = 0;
  bool started = false;
  SchemeInterception schemes{loop, channel, page, webView, [] { return false; }};
  PageDocuments pageDocuments{
      loop,
      channel,
      documents,
      schemes,
      page,
      webView,
      events,
      PageDocuments::Wiring{.started = [this] { return started; }, .navigated = nullptr, .hostReport = nullptr}};
};

TEST_F(PageDocumentsTest, OnlyTheShellPageAsTheTopDocumentTellsThatTheEngineIsUp) {
  const Commit commits[] = {
      {"the shell page before the host sent the top there",
       false,
       {{"id", "TOP"}, {"url", "http://app.localhost/"}},
       0,
       false},
      {"the placeholder", true, {{"id", "TOP"}, {"url", "data:text/html,"}}, 0, false},
      {"the shell page", true, {{"id", "TOP"}, {"url", "http://app.localhost/"}}, 1, false},
      {"the shell page with a fragment",
       true,
       {{"id", "TOP"}, {"url", "http://app.localhost/"}, {"urlFragment", "#x"}},
       1,
       false},
      {"the shell page in a frame",
       true,
       {{"id", "F1"}, {"parentId", "TOP"}, {"url", "http://app.localhost/"}},
       0,
       false},
      {"the engine's error page for the shell page",
       true,
       {{"id", "TOP"}, {"url", "chrome-error://chromewebdata/"}, {"unreachableUrl", "http://app.localhost/"}},
       0,
       false},
      {"another site's document", true, {{"id", "TOP"}, {"url", "https://elsewhere.example/"}}, 0, true},
      {"a blank top document", true, {{"id", "TOP"}, {"url", "about:blank"}}, 0, true},
  };
  for (const auto& commit : commits) {
    SCOPED_TRACE(commit.name);
    shown = 0;
    started = commit.started;
    const int before = navigationsSent();
    Json params = {{"frame", commit.frame}};
    EXPECT_TRUE(pageDocuments.onEvent("Page.frameNavigated", params, page.sessionId));
    EXPECT_EQ(shown, commit.shown);
    EXPECT_EQ(navigationsSent() > before, commit.shellSentAgain);
  }
}

}  // namespace
}  // namespace palumeno::platform::engine
