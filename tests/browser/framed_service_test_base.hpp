#pragma once
// The program from start-up with the loopback hosted site in its frame: the shell page loaded and the framed
// service's document found. One site serves every test of a suite.
#include <gtest/gtest.h>

#include "engine_harness.hpp"

namespace palumeno::testing {

inline const std::string kServiceStartAddress = "https://" + std::string(hostConfig().serviceHost) + "/app";

class FramedServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new HostedSite(std::string(hostConfig().serviceHost)); }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }
  void SetUp() override {
    host_ = std::make_unique<HostUnderTest>(site_, data_.path());
    ASSERT_TRUE(host_->waitForLoads(1));
    auto frame = host_->frameWithUrl(kServiceStartAddress);
    ASSERT_TRUE(frame);
    framed_ = *frame;
  }
  static inline HostedSite* site_ = nullptr;
  TempFolder data_;
  std::unique_ptr<HostUnderTest> host_;
  std::string framed_;
};

}  // namespace palumeno::testing
