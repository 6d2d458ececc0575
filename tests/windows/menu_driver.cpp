#include "menu_driver.hpp"

#include <chrono>
#include <cwchar>

namespace palumeno::testing {
namespace {

using namespace std::chrono_literals;

// The system's class of a popup menu's window.
constexpr wchar_t kMenuClass[] = L"#32768";

BOOL CALLBACK findMenu(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wcscmp(name, kMenuClass) != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

HWND openMenu() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findMenu, reinterpret_cast<LPARAM>(&found));
  return found;
}

MenuDriver::Shown readMenu(HWND window) {
  MenuDriver::Shown shown{};
  RECT place{};
  GetWindowRect(window, &place);
  shown.at = {place.left, place.top};
  auto* menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    wchar_t label[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), label, 128, MF_BYPOSITION);
    shown.lines.push_back({label, (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0});
  }
  return shown;
}

}  // namespace

MenuDriver::MenuDriver(platform::EventLoop& loop) : loop_(loop) { look(); }

MenuDriver::~MenuDriver() { *alive_ = false; }

void MenuDriver::look() {
  if (answered_ && (!IsWindow(answered_) || !IsWindowVisible(answered_))) answered_ = nullptr;
  if (!answered_) {
    if (HWND menu = openMenu()) {
      answered_ = menu;
      shown_.push_back(readMenu(menu));
      Answer answer = press({VK_ESCAPE});
      if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
      }
      answer(menu);
    }
  }
  loop_.postDelayed(10ms, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (auto self = alive.lock(); self && *self) look();
  });
}

MenuDriver::Answer MenuDriver::pick(std::size_t line) {
  // The first Down lights the first line.
  std::vector<WORD> keys(line + 1, VK_DOWN);
  keys.push_back(VK_RETURN);
  return press(std::move(keys));
}

MenuDriver::Answer MenuDriver::press(std::vector<WORD> keys) {
  return [keys = std::move(keys)](HWND menu) {
    for (WORD key : keys) {
      PostMessageW(menu, WM_KEYDOWN, key, 0);
      PostMessageW(menu, WM_KEYUP, key, 0);
    }
  };
}

void setClipboardText(bool text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  if (text)
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof L"12,50")) {
      std::wcscpy(static_cast<wchar_t*>(GlobalLock(memory)), L"12,50");
      GlobalUnlock(memory);
      if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }
  CloseClipboard();
}

}  // namespace palumeno::testing
