#include "bridge/ResourceTable.h"

#include <string>

#include "base/MainThread.h"

namespace lockvale::bridge {

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  requireMainThread();
  const ResourceId id = nextId_++;
  resources_.emplace(id, std::move(resource));
  return id;
}

Result<void> ResourceTable::close(ResourceId id) {
  requireMainThread();
  auto it = resources_.find(id);
  if (it == resources_.end()) return Error{"resource id " + std::to_string(id) + " is not open"};
  // Taken out of the table before it is released: a destructor that closes
  // further resources finds the table consistent.
  std::shared_ptr<Resource> closing = std::move(it->second);
  resources_.erase(it);
  closing.reset();
  return success();
}

void ResourceTable::clear() {
  requireMainThread();
  while (!resources_.empty()) {
    auto newest = std::prev(resources_.end());
    std::shared_ptr<Resource> closing = std::move(newest->second);
    resources_.erase(newest);
    closing.reset();
  }
}

}  // namespace lockvale::bridge
