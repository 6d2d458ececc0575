// The window's bookkeeping of sessions, frames and execution contexts, and whom a posted text is credited to.
#include "platform/engine/document_registry.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace palumeno::platform::engine {
namespace {

std::vector<std::string> frameIds(const DocumentRegistry& documents) {
  std::vector<std::string> ids;
  for (const auto& frame : documents.frames()) ids.push_back(frame.id);
  return ids;
}

TEST(DocumentRegistry, APostedTextIsCreditedToTheDocumentThatSentItNotToALaterOne) {
  struct Case {
    const char* name;
    const char* senderOrigin;  // what the context was created for
    const char* frameUrlNow;   // what the frame shows when the text arrives
    const char* source;
  };
  const Case cases[] = {
      {"the frame still shows the sender", "https://shop.example", "https://shop.example/till?lane=2#top",
       "https://shop.example/till?lane=2#top"},
      {"the frame moved on within the sender's origin", "https://shop.example", "https://shop.example/next",
       "https://shop.example/next"},
      {"the frame moved on to another origin", "https://shop.example", "https://pay.example/checkout",
       "https://shop.example/"},
      {"an opaque sender whose frame moved on", "null", "https://pay.example/", "null"},
      {"the frame shows a document of no origin", "https://shop.example", "about:blank", "about:blank"},
      {"a private scheme's page", "http://app.localhost", "http://app.localhost/index.html",
       "http://app.localhost/index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRegistry documents;
    documents.pageAttached("S", "TOP");
    documents.frameNavigated("TOP", {"", "http://app.localhost/", "S"});
    documents.frameNavigated("F", {"TOP", "https://shop.example/till", "S"});
    documents.contextCreated("S", 7, "F", c.senderOrigin);
    // The frame commits its next document before the sender's context is reported gone.
    documents.frameNavigated("F", {"TOP", c.frameUrlNow, "S"});
    auto sender = documents.sender("S", 7);
    ASSERT_TRUE(sender.has_value());
    EXPECT_EQ(sender->sourceUrl, c.source);
    EXPECT_EQ(sender->frameId, "F");
  }
}

TEST(DocumentRegistry, HostWorldContextsAreKeptApartFromPageContexts) {
  DocumentRegistry documents;
  documents.pageAttached("S", "TOP");
  documents.frameNavigated("TOP", {"", "http://app.localhost/", "S"});
  documents.hostContextCreated("S", 5, "TOP");
  // The host's world is neither a page that may post nor where the host runs a page's scripts.
  EXPECT_FALSE(documents.sender("S", 5).has_value());
  EXPECT_FALSE(documents.defaultContext("S", "TOP").has_value());
  EXPECT_EQ(documents.hostFrame("S", 5), "TOP");

  documents.contextCreated("S", 6, "TOP", "http://app.localhost");
  EXPECT_EQ(documents.defaultContext("S", "TOP"), 6);
  EXPECT_TRUE(documents.sender("S", 6).has_value());
  // A page's context can never speak as the host's world, not even on the same session.
  EXPECT_FALSE(documents.hostFrame("S", 6).has_value());
  EXPECT_FALSE(documents.hostFrame("other", 5).has_value());
}

TEST(DocumentRegistry, ContextsGoWithTheirSessionAndNoOtherSessionLosesAny) {
  struct Case {
    const char* name;
    std::function<void(DocumentRegistry&)> event;
    bool childSessionKept, childMainKept, childHostKept;
  };
  const Case cases[] = {
      {"the child session is gone", [](DocumentRegistry& d) { d.sessionGone("child"); }, false, false, false},
      {"the child's contexts are cleared", [](DocumentRegistry& d) { d.contextsCleared("child"); }, true, false, false},
      {"one context of the child is destroyed", [](DocumentRegistry& d) { d.contextDestroyed("child", 1); }, true,
       false, true},
      {"a context of a session never seen is destroyed", [](DocumentRegistry& d) { d.contextDestroyed("stranger", 1); },
       true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRegistry documents;
    documents.pageAttached("page", "TOP");
    documents.frameNavigated("TOP", {"", "http://app.localhost/", "page"});
    documents.frameAttached("child", "F");
    documents.frameNavigated("F", {"TOP", "https://pay.example/", "child"});
    // Context ids are the session's own: the same number on two sessions names two contexts.
    documents.contextCreated("page", 1, "TOP", "http://app.localhost");
    documents.hostContextCreated("page", 2, "TOP");
    documents.contextCreated("child", 1, "F", "https://pay.example");
    documents.hostContextCreated("child", 2, "F");

    c.event(documents);

    EXPECT_EQ(documents.session("child") != nullptr, c.childSessionKept);
    EXPECT_EQ(documents.defaultContext("child", "F").has_value(), c.childMainKept);
    EXPECT_EQ(documents.sender("child", 1).has_value(), c.childMainKept);
    EXPECT_EQ(documents.hostFrame("child", 2).has_value(), c.childHostKept);
    // The page's session and contexts, and every frame, stay whatever happens to the child's.
    ASSERT_NE(documents.session("page"), nullptr);
    EXPECT_EQ(documents.session("page")->targetId, "TOP");
    EXPECT_EQ(documents.defaultContext("page", "TOP"), 1);
    EXPECT_EQ(documents.hostFrame("page", 2), "TOP");
    EXPECT_EQ(frameIds(documents), (std::vector<std::string>{"F", "TOP"}));
    ASSERT_NE(documents.frame("F"), nullptr);
    EXPECT_EQ(documents.frame("F")->sessionId, "child");
  }
}

TEST(DocumentRegistry, AForgottenFrameTakesNothingElseWithIt) {
  DocumentRegistry documents;
  documents.pageAttached("page", "TOP");
  documents.frameNavigated("TOP", {"", "http://app.localhost/", "page"});
  documents.frameNavigated("A", {"TOP", "https://a.example/", "page"});
  documents.frameAttached("child", "B");
  documents.frameNavigated("B", {"A", "https://b.example/", "child"});
  documents.contextCreated("page", 1, "TOP", "http://app.localhost");
  documents.contextCreated("page", 2, "A", "https://a.example");
  documents.contextCreated("child", 1, "B", "https://b.example");

  documents.forgetFrame("A");

  EXPECT_EQ(documents.frame("A"), nullptr);
  // What the engine sends on about a removed frame does not bring it back.
  documents.navigatedWithinDocument("A", "https://a.example/#later");
  EXPECT_EQ(documents.frame("A"), nullptr);
  // A text from the removed frame's document cannot be placed any more.
  EXPECT_FALSE(documents.sender("page", 2).has_value());
  // Its framed child is the engine's to report, and every session and other document stays as it was.
  EXPECT_EQ(frameIds(documents), (std::vector<std::string>{"B", "TOP"}));
  EXPECT_EQ(documents.framesOtherThan("TOP"), std::vector<std::string>{"B"});
  EXPECT_EQ(documents.sessionIds(), (std::vector<std::string>{"child", "page"}));
  ASSERT_TRUE(documents.sender("page", 1).has_value());
  EXPECT_EQ(documents.sender("page", 1)->frameId, "TOP");
  ASSERT_TRUE(documents.sender("child", 1).has_value());
  EXPECT_EQ(documents.sender("child", 1)->sourceUrl, "https://b.example/");
  EXPECT_EQ(documents.frame("B")->parentId, "A");
}

}  // namespace
}  // namespace palumeno::platform::engine
