/*
 * Finds native dialogs by polling and operates them through window messages. A test first gets a
 * handle from awaitDialog or awaitOwnedWindow, then acts on it, and can confirm the end with
 * awaitGone. The waits look every 50 ms until their limit and report a timeout by null or false.
 * Closing, link clicks and the default button are posted, so those calls return before the dialog
 * has acted, while a task dialog button is sent and returns once handled.
 */
#include "dialog_driver.hpp"

#include <commctrl.h>

#include <thread>

namespace palumeno::testing {
namespace {

// The file name box and the file type list of the system's file dialogs (edt1 and cmb1).
constexpr int kFileNameBox = 0x480;
constexpr int kFileTypeList = 0x470;

std::wstring classOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring textOf(HWND window) {
  // One extra character leaves room for the terminator; the resize to the copied count then drops
  // it again.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Looks at direct children only, in their Z order; a control nested deeper is not found.
HWND childOfClass(HWND parent, const std::wstring& name) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (classOf(child) == name) return child;
  return nullptr;
}

}  // namespace

HWND awaitDialog(const std::wstring& title, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    HWND found = FindWindowW(nullptr, title.c_str());
    if (found && IsWindowVisible(found)) {
      // A moment for the dialog to finish its own set-up after it shows.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

HWND awaitOwnedWindow(HWND owner, std::chrono::milliseconds limit) {
  struct Search {
    HWND owner;
    HWND found = nullptr;
  } search{owner};
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* search = reinterpret_cast<Search*>(data);
          // TRUE lets the enumeration go on, FALSE ends it, so the first visible window of this
          // owner wins.
          if (GetWindow(window, GW_OWNER) != search->owner || !IsWindowVisible(window)) return TRUE;
          search->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return search.found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

bool awaitGone(HWND window, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // A hidden window counts as gone even if its handle still exists.
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void pressTaskDialogButton(HWND dialog, int identifier) { SendMessageW(dialog, TDM_CLICK_BUTTON, identifier, 0); }

// Posted, since closing may open a question that keeps the dialog's thread busy; a sent message
// could hold the caller until it is answered.
void closeAsAltF4(HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

std::vector<std::wstring> buttonTexts(HWND dialog) {
  std::vector<std::wstring> texts;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (classOf(child) == L"Button" && IsWindowVisible(child)) texts.push_back(textOf(child));
  return texts;
}

bool clickFirstLink(HWND dialog) {
  HWND links = childOfClass(dialog, L"SysLink");
  if (!links) return false;
  RECT area;
  GetClientRect(links, &area);
  // The link's place is the control's business: found by asking it, point by point.
  for (LONG y = area.top; y < area.bottom; y += 2) {
    for (LONG x = area.left; x < area.right; x += 2) {
      LHITTESTINFO hit{};
      hit.pt = {x, y};
      // The message carries a bare pointer that the system does not translate between processes,
      // so the dialog must belong to this one.
      if (!SendMessageW(links, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) continue;
      // Mouse messages take their position in client coordinates, the same ones the hit test used.
      LPARAM at = MAKELPARAM(x, y);
      PostMessageW(links, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageW(links, WM_LBUTTONUP, 0, at);
      return true;
    }
  }
  return false;
}

void chooseFileName(HWND dialog, const std::wstring& name) {
  SetDlgItemTextW(dialog, kFileNameBox, name.c_str());
  pressDefaultButton(dialog);
}

void pressDefaultButton(HWND dialog) {
  // Imitates the notification a button sends its parent when clicked, so neither focus nor the
  // mouse position matters.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

std::vector<std::wstring> fileTypeEntries(HWND dialog) {
  HWND list = GetDlgItem(dialog, kFileTypeList);
  std::vector<std::wstring> entries;
  if (!list) return entries;
  auto count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The reported length leaves out the terminator that CB_GETLBTEXT also writes, hence the extra
    // character, which the resize removes.
    std::wstring entry(static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    entry.resize(static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()))));
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace palumeno::testing
