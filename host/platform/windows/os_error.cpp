#include "platform/windows/os_error.hpp"

#include <windows.h>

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
  return Error{reported + " (os error " + std::to_string(code) + ")", ErrorKind::Platform};
}

}  // namespace palumeno::platform::windowsos
