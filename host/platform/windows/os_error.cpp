#include "platform/windows/os_error.hpp"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {

Error osError(std::uint32_t code) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? std::wstring_view(text, length) : std::wstring_view());
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  std::string reported = message.empty() ? "unknown error" : toUtf8(message);
  // A COM or WebView2 failure (an HRESULT, its severity bit set) is looked up by its hexadecimal form; a system
  // error code by its number.
  char number[16];
  std::snprintf(number, sizeof number, code & 0x80000000u ? "0x%08X" : "%u", static_cast<unsigned>(code));
  return Error{reported + " (os error " + number + ")", ErrorKind::Platform};
}

}  // namespace palumeno::platform::windowsos
