// A failure of a Windows call as the host reports it: the system's own text, and the code in the form it is
// looked up by.
#include "platform/windows/os_error.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace palumeno::platform::windowsos {
namespace {

TEST(OsError, SystemCodesInDecimalAndHresultsInHexadecimal) {
  const struct {
    std::uint32_t code;
    const char* ending;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, " (os error 2)"},
      {static_cast<std::uint32_t>(E_INVALIDARG), " (os error 0x80070057)"},
      {static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), " (os error 0x80070005)"},
  };
  for (const auto& c : cases) {
    const std::string text = osError(c.code).message;
    EXPECT_TRUE(text.ends_with(c.ending)) << text;
    EXPECT_FALSE(text.starts_with(" (")) << "no system text: " << text;
  }
  EXPECT_EQ(osError(0x2000FFFFu).message, "unknown error (os error 536936447)");
}

}  // namespace
}  // namespace palumeno::platform::windowsos
