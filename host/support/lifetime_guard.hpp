#pragma once
// Work an object leaves for later (a posted task, a reply, a timer) that must do nothing once the object is gone.
#include <memory>
#include <utility>

namespace palumeno {

class LifetimeGuard {
 public:
  LifetimeGuard() = default;
  LifetimeGuard(const LifetimeGuard&) = delete;
  LifetimeGuard& operator=(const LifetimeGuard&) = delete;

  // `work`, made to do nothing once the owner is gone. Made on the owner's thread; what it makes may be copied to
  // and run on any thread, but runs only while the owner exists, so run it where the owner is ended.
  template <typename Work>
  auto operator()(Work work) const {
    return [alive = std::weak_ptr<const char>(token_), work = std::move(work)](auto&&... args) {
      if (alive.lock()) work(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::shared_ptr<const char> token_ = std::make_shared<const char>(0);
};

}  // namespace palumeno
