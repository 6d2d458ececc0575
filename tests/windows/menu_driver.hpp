#pragma once
// Answers the popup menus the test's thread shows, as the cashier would with the keyboard. It looks from a timer of
// the host's loop, which the system's menu loop runs too while a menu is open: each menu is found as it shows, its
// lines and place are read back from the system, and it gets the next answer.
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.hpp"

namespace palumeno::testing {

class MenuDriver {
 public:
  struct Line {
    std::wstring label;
    bool grayed;
  };
  struct Shown {
    std::vector<Line> lines;
    POINT at;  // the menu's top left corner on the screen
  };
  // Given the open menu's window, on the thread that shows it.
  using Answer = std::function<void(HWND menu)>;

  explicit MenuDriver(platform::EventLoop& loop);
  ~MenuDriver();
  MenuDriver(const MenuDriver&) = delete;
  MenuDriver& operator=(const MenuDriver&) = delete;

  // The answer to the next menu that shows; a menu shown with none left is closed with Escape.
  void then(Answer answer) { answers_.push_back(std::move(answer)); }
  // Every menu shown so far, in order.
  const std::vector<Shown>& shown() const { return shown_; }

  // Down to the line (from 0), then Return.
  static Answer pick(std::size_t line);
  static Answer press(std::vector<WORD> keys);

 private:
  void look();

  platform::EventLoop& loop_;
  std::deque<Answer> answers_;
  std::vector<Shown> shown_;
  HWND answered_ = nullptr;  // the menu last answered, until it has gone
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Sets the clipboard to hold some text, or nothing at all.
void setClipboardText(bool text);

}  // namespace palumeno::testing
