// Command arguments that must be 32-bit integers (resource ids, handler ids) are taken only as whole numbers in
// range, with the bridge's invalid-argument text for anything else.
#include <gtest/gtest.h>

#include "bridge/bridge.hpp"
#include "fails_with.hpp"

namespace palumeno::bridge {
namespace {

class NoPage final : public PageLink {
 public:
  void runScript(const std::string&, const std::string&) override {}
};

TEST(ArgumentDecoding, IntegersAreWholeNumbersInRange) {
  static const PermissionTable table{{}, {}, {}, {}, false};
  NoPage page;
  Bridge bridge(BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &table}, page);
  auto decode = [&](const std::string& rid) {
    auto request = std::make_shared<InvokeRequest>();
    request->body = Json::parse(R"({"rid": )" + rid + "}");
    Call call(request, "close", CallSite{}, bridge, [](Answer) {});
    return call.arg<std::uint32_t>("rid");
  };
  for (const auto& [text, value] :
       std::vector<std::pair<std::string, std::uint32_t>>{{"0", 0}, {"7", 7}, {"4294967295", 4294967295u}}) {
    auto decoded = decode(text);
    ASSERT_TRUE(decoded) << text << ": " << decoded.error();
    EXPECT_EQ(*decoded, value);
  }
  const std::string expected = "invalid args `rid` for command `close`: expected an integer from 0 to 4294967295";
  for (const char* text :
       {"-1", "1.7", "1.0", "4294967296", "1099511627776", "-9223372036854775808", "1e3", "\"5\"", "true", "[5]"})
    EXPECT_TRUE(failsWith(decode(text), expected)) << text;
  EXPECT_EQ(decode("-1").errorKind(), ErrorKind::Argument);
}

}  // namespace
}  // namespace palumeno::bridge
