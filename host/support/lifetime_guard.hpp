#pragma once
// Work an object leaves for later (a posted task, a reply, a timer) that must do nothing once the object is gone.
#include <memory>
#include <type_traits>
#include <utility>

namespace palumeno {

class LifetimeGuard {
 public:
  using Token = std::weak_ptr<const char>;

  LifetimeGuard() = default;
  LifetimeGuard(const LifetimeGuard&) = delete;
  LifetimeGuard& operator=(const LifetimeGuard&) = delete;

  // `work`, made to do nothing once the owner is gone, and then to answer a value-initialised result (S_OK, false,
  // nothing). Made on the owner's thread; what it makes may be copied to and run on any thread, but runs only while
  // the owner exists, so run it where the owner is ended.
  template <typename Work>
  auto operator()(Work work) const {
    return [alive = token(), work = std::move(work)](auto&&... args) {
      using Answer = decltype(work(std::forward<decltype(args)>(args)...));
      if (!alive.lock()) return Answer();
      return work(std::forward<decltype(args)>(args)...);
    };
  }
  // For work that must look again later on, after it has let the owner's tasks run (a modal menu, a nested loop).
  Token token() const { return token_; }

 private:
  std::shared_ptr<const char> token_ = std::make_shared<const char>(0);
};

}  // namespace palumeno
