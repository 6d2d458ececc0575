// The rules a till keeps for what its pages download: whose click started it, and how large it may be.
#include "platform/engine/download_rules.hpp"

#include <gtest/gtest.h>

namespace palumeno::platform::engine {
namespace {

std::optional<std::string> expected(const char* refusal) {
  return refusal ? std::optional<std::string>(refusal) : std::nullopt;
}

TEST(DownloadRules, OnlyACashiersClickInAnOwnOriginMaySave) {
  const std::vector<std::string> own = {"http://app.localhost", "https://pos.example"};
  const struct {
    Json answer;
    const char* refusal;  // none: saved
  } cases[] = {
      {{true, "https://pos.example"}, nullptr},
      {{true, "http://app.localhost"}, nullptr},
      {{false, "https://pos.example"}, "no click of the user started it"},
      {{true, "https://pos.example.evil"}, "a frame of https://pos.example.evil may not download"},
      {{true, "null"}, "a frame of null may not download"},
      // Anything but the question's own answer is no answer.
      {{"true", "https://pos.example"}, "no click of the user started it"},
      {{true, 7}, "a frame of an unknown origin may not download"},
      {{true}, "a frame of an unknown origin may not download"},
      {Json::object(), "a frame of an unknown origin may not download"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.dump());
    EXPECT_EQ(frameRefusal(&c.answer, own), expected(c.refusal));
  }
  EXPECT_EQ(frameRefusal(nullptr, own), "a frame of an unknown origin may not download");
}

TEST(DownloadRules, NothingLargerThanAGibibyteNorWhatWouldLeaveLessFree) {
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  const struct {
    std::uint64_t size, received;
    std::optional<std::uint64_t> free;
    const char* refusal;
  } cases[] = {
      {GiB, GiB, std::nullopt, nullptr},
      {GiB + 1, 0, std::nullopt, "it is larger than 1 GiB"},
      {0, GiB + 1, std::nullopt, "it is larger than 1 GiB"},  // an unknown size judged by what came
      {100, 0, GiB + 100, nullptr},
      {100, 0, GiB + 99, "less than 1 GiB of disk would be left"},
      // What is written already takes no more room.
      {100, 100, GiB, nullptr},
      {0, 0, 0, "less than 1 GiB of disk would be left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.received));
    EXPECT_EQ(sizeRefusal(c.size, c.received, c.free), expected(c.refusal));
  }
}

}  // namespace
}  // namespace palumeno::platform::engine
