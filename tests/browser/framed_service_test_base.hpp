#pragma once
// The program from start-up with the loopback hosted site in its frame: the shell page loaded and the framed
// service's document found. One site serves every test of a suite.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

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
    findFramedService();
  }
  // Starts the program again, on the same profile, with its window's settings changed as `change` says.
  void restartWithWindow(const std::function<void(WindowSpec&)>& change) {
    host_.reset();
    windows_.assign(hostConfig().windows.begin(), hostConfig().windows.end());
    change(windows_.front());
    config_ = hostConfig();
    config_.windows = windows_;
    // The program keeps its configuration by reference, for as long as it runs.
    host_ = std::make_unique<HostUnderTest>(site_, data_.path(), permissionTable(), std::vector<Plugin>{}, config_);
    findFramedService();
  }
  void findFramedService() {
    ASSERT_TRUE(host_->waitForLoads(1));
    auto frame = host_->frameWithUrl(kServiceStartAddress);
    ASSERT_TRUE(frame);
    framed_ = *frame;
  }
  static inline HostedSite* site_ = nullptr;
  TempFolder data_;
  std::vector<WindowSpec> windows_;
  HostConfig config_ = hostConfig();
  std::unique_ptr<HostUnderTest> host_;
  std::string framed_;
};

}  // namespace palumeno::testing
