// The status a page's exit code ends the program with: never 0 for a code that is not 0.
#include "services/process/exit_status.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace palumeno::process {
namespace {

TEST(ReportedExitStatus, KeepsTheLowBitsButNeverTurnsAFailureIntoSuccess) {
  const std::pair<int, int> cases[] = {
      {0, 0},    {1, 1},    {3, 3},    {255, 255}, {256, 1},   {257, 1},       {258, 2},     {512, 1},
      {-256, 1}, {-1, 255}, {-255, 1}, {-2, 254},  {65536, 1}, {INT_MAX, 255}, {INT_MIN, 1}, {0x7FFFFF00, 1},
  };
  for (const auto& [code, status] : cases) EXPECT_EQ(reportedExitStatus(code), status) << "exit(" << code << ")";
}

}  // namespace
}  // namespace palumeno::process
