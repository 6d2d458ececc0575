/*
 * Hands out increasing numbers for shared objects and forgets an object when its number is closed;
 * one mutex guards map and counter.
 */
#include "bridge/resource_table.hpp"

namespace palumeno::bridge {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  ResourceId id = next_++;
  entries_.emplace(id, std::move(resource));
  return id;
}

Result<Unit> ResourceTable::close(ResourceId id) {
  std::lock_guard lock(mutex_);
  if (entries_.erase(id) == 0) return invalid(id);
  return Unit{};
}

void ResourceTable::clear() {
  // Declared outside the locked block, so the last references go after unlocking and a destructor
  // may use the table again.
  std::map<ResourceId, std::shared_ptr<Resource>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(entries_);
  }
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

Error ResourceTable::invalid(ResourceId id) { return Error{"The resource id " + std::to_string(id) + " is invalid."}; }

}  // namespace palumeno::bridge
