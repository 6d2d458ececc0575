#pragma once
// A Unix socket in the profile folder where a later start on the same profile asks the running program to come
// to the front. The folder is the user's own, and each side checks that the other runs as the same user; what a
// peer sends is capped and anything but the one request is ignored.
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/system.hpp"

namespace palumeno::platform::linuxos {

class RendezvousListener final : public System::CallListener {
 public:
  static Result<std::unique_ptr<System::CallListener>> open(const std::filesystem::path& folder,
                                                            std::function<void()> called);
  ~RendezvousListener() override;
  RendezvousListener(const RendezvousListener&) = delete;
  RendezvousListener& operator=(const RendezvousListener&) = delete;

 private:
  RendezvousListener(int listenFd, int stopRead, int stopWrite, std::function<void()> called);
  void serve();
  void answer(int peer);

  int listenFd_;
  int stopRead_, stopWrite_;
  std::function<void()> called_;
  std::thread thread_;
};

// Asks the program listening in `folder` to come to the front.
Result<Unit> callRendezvous(const std::filesystem::path& folder);

}  // namespace palumeno::platform::linuxos
