#pragma once
// Objects a page refers to by number (a found update, a downloaded installer), per web view.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "support/result.hpp"

namespace palumeno::bridge {

using ResourceId = std::uint32_t;

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  ResourceId add(std::shared_ptr<Resource> resource);
  // The object under `id` if it is of type T; otherwise "The resource id {id} is invalid.".
  template <typename T>
  Result<std::shared_ptr<T>> get(ResourceId id) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it != entries_.end())
      if (auto typed = std::dynamic_pointer_cast<T>(it->second)) return typed;
    return invalid(id);
  }
  Result<Unit> close(ResourceId id);
  std::size_t size() const;
  // Drops every resource, as the program does just before it ends for an update.
  void clear();

 private:
  static Error invalid(ResourceId id);
  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> entries_;
  ResourceId next_ = 1;
};

}  // namespace palumeno::bridge
