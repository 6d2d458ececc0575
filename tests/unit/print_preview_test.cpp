// The one engine page the window keeps besides the till: the print preview, told apart from anything a page can
// open. The target descriptions are the engine's, as it reports them.
#include <gtest/gtest.h>

#include "platform/engine/engine_targets.hpp"

namespace palumeno::platform::engine {
namespace {

// The preview as the engine reports it once it is shown.
Json preview() {
  return Json::parse(R"({"targetId":"7C1E","type":"page","title":"Scontrino","url":"chrome://print/",
                         "attached":false,"canAccessOpener":false,"browserContextId":"A1B2"})");
}

TEST(PrintPreview, OnlyTheEnginesOwnPreviewIsKept) {
  EXPECT_TRUE(EngineTargets::printPreview(preview()));
  struct Case {
    const char* name;
    const char* field;
    Json value;  // null: the field is left out
  };
  const Case cases[] = {
      // A popup always names the page that opened it.
      {"a popup of a page", "openerId", "5D3F"},
      {"a popup of a frame", "openerFrameId", "5D3F"},
      {"a popup of a page, with an empty opener", "openerId", ""},
      // What the engine makes of a page's attempts at the address.
      {"a blocked popup", "url", "about:blank#blocked"},
      {"not yet anywhere", "url", ""},
      {"another internal page", "url", "chrome://settings/"},
      {"a longer address", "url", "chrome://print/x"},
      {"no trailing slash", "url", "chrome://print"},
      {"the preview's own document", "url", "chrome-untrusted://print/0A1B/0/print.pdf"},
      {"the preview before it is a page", "type", "other"},
      {"a frame", "type", "iframe"},
      // Fields of the wrong kind are no preview, and no failure.
      {"an address that is no text", "url", 7},
      {"a kind that is no text", "type", Json::array({"page"})},
      {"no kind", "type", nullptr},
      {"no address", "url", nullptr},
  };
  for (const auto& c : cases) {
    Json target = preview();
    if (c.value.is_null())
      target.erase(c.field);
    else
      target[c.field] = c.value;
    EXPECT_FALSE(EngineTargets::printPreview(target)) << c.name;
  }
  EXPECT_FALSE(EngineTargets::printPreview(Json::array()));
  EXPECT_FALSE(EngineTargets::printPreview(Json("chrome://print/")));
}

}  // namespace
}  // namespace palumeno::platform::engine
