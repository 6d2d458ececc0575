// Large channel messages wait in the host for their own frame only, under names nobody can guess, and pages
// that never fetch cannot make the host keep them for ever.
#include <gtest/gtest.h>

#include <set>

#include "bridge/channels.hpp"

namespace palumeno::bridge {
namespace {

TEST(PayloadCache, APayloadGoesOnceAndOnlyToItsOwnFrame) {
  PayloadCache cache;
  std::string token = cache.store(Answer::raw("receipt"), "frame-A");
  EXPECT_FALSE(cache.take(token, "frame-B")) << "another frame took it";
  EXPECT_FALSE(cache.take("0", "frame-A"));
  auto taken = cache.take(token, "frame-A");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->payload, "receipt");
  EXPECT_FALSE(cache.take(token, "frame-A")) << "taken twice";
  EXPECT_EQ(cache.size(), 0u);
}

TEST(PayloadCache, NamesAreRandomAndLong) {
  PayloadCache cache;
  std::set<std::string> tokens;
  for (int i = 0; i < 200; ++i) {
    std::string token = cache.store(Answer::raw("x"), "frame");
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    tokens.insert(token);
  }
  EXPECT_EQ(tokens.size(), 200u);
}

TEST(PayloadCache, BeyondItsLimitsTheOldestGoFirst) {
  PayloadCache cache;
  std::string first = cache.store(Answer::raw("first"), "f");
  std::string second = cache.store(Answer::raw("second"), "f");
  for (std::size_t i = 2; i < PayloadCache::kMaxPayloads; ++i) cache.store(Answer::raw("x"), "f");
  EXPECT_EQ(cache.size(), PayloadCache::kMaxPayloads);
  std::string last = cache.store(Answer::raw("last"), "f");
  EXPECT_EQ(cache.size(), PayloadCache::kMaxPayloads);
  EXPECT_FALSE(cache.take(first, "f"));
  EXPECT_TRUE(cache.take(second, "f"));
  EXPECT_TRUE(cache.take(last, "f"));

  PayloadCache bytes;
  const std::string big(PayloadCache::kMaxBytes / 2 + 1, 'b');
  std::string one = bytes.store(Answer::raw(big), "f");
  std::string two = bytes.store(Answer::raw(big), "f");
  EXPECT_FALSE(bytes.take(one, "f"));
  EXPECT_TRUE(bytes.take(two, "f"));
}

TEST(PayloadCache, WhatAFrameLeftGoesWithTheFrame) {
  PayloadCache cache;
  std::string gone = cache.store(Answer::raw(std::string(1000, 'g')), "gone");
  std::string kept = cache.store(Answer::raw("kept"), "kept");
  cache.forgetFrame("gone");
  EXPECT_FALSE(cache.take(gone, "gone"));
  EXPECT_EQ(cache.size(), 1u);
  // The bytes of what went are no longer counted: the cache still takes its full size in.
  std::string big = cache.store(Answer::raw(std::string(PayloadCache::kMaxBytes - 4, 'b')), "kept");
  EXPECT_TRUE(cache.take(kept, "kept")) << "a payload went to make room for bytes that were already gone";
  EXPECT_TRUE(cache.take(big, "kept"));
  cache.store(Answer::raw("x"), "a");
  cache.store(Answer::raw("y"), "b");
  cache.forgetAll();
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace palumeno::bridge
