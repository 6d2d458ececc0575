#include "bridge/channel_limits.hpp"

#include <gtest/gtest.h>

namespace palumeno::bridge {
namespace {

struct LimitCase {
  std::size_t size;
  bool json;  // inline as JSON text
  bool raw;   // inline as raw bytes
};

TEST(ChannelLimits, SmallerMessagesGoInlineAndTheLimitItselfIsFetched) {
  const LimitCase kCases[] = {
      {0, true, true},     {1, true, true},      {1023, true, true},   {1024, true, false},
      {8191, true, false}, {8192, false, false}, {8193, false, false}, {1 << 20, false, false},
  };
  for (const auto& [size, json, raw] : kCases) {
    EXPECT_EQ(inlineJson(size), json) << size;
    EXPECT_EQ(inlineRaw(size), raw) << size;
  }
}

// The channel code may decide at compile time.
static_assert(inlineJson(8191) && !inlineJson(8192));
static_assert(inlineRaw(1023) && !inlineRaw(1024));

}  // namespace
}  // namespace palumeno::bridge
