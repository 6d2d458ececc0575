#pragma once
// Drives the system's real dialogs from another thread of the test, as a user would: finds a dialog by its
// title and presses its buttons, closes it as Alt+F4 does, clicks its link, types a file name.
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace palumeno::testing {

// The visible top-level window with this title; null when none shows up in time.
HWND awaitDialog(const std::wstring& title, std::chrono::milliseconds limit = std::chrono::seconds(20));

// True once the window is gone, false when it is still there after the time.
bool awaitGone(HWND window, std::chrono::milliseconds limit = std::chrono::seconds(20));

// A visible window that `owner` owns, such as a question a dialog asks; null when none shows up in time.
HWND awaitOwnedWindow(HWND owner, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Presses the task dialog's button with that identifier.
void pressTaskDialogButton(HWND dialog, int identifier);

// What Alt+F4 asks of a window: the system menu's Close.
void closeAsAltF4(HWND dialog);

// The texts of the dialog's buttons, in the order of its children.
std::vector<std::wstring> buttonTexts(HWND dialog);

// Clicks the first link of the dialog's link control with the mouse; false when it has no link.
bool clickFirstLink(HWND dialog);

// Types `name` into a file dialog's file name box and presses its default button.
void chooseFileName(HWND dialog, const std::wstring& name);

// Presses a file dialog's default button, taking what it shows as it is.
void pressDefaultButton(HWND dialog);

// The entries of a file dialog's file type list.
std::vector<std::wstring> fileTypeEntries(HWND dialog);

}  // namespace palumeno::testing
