/*
 * Keeps the resource table's bookkeeping. Each add passes roomFor's three bounds before an id is
 * taken. Each removal goes through takeOut, so the map, the per-document counts and the byte total
 * stay in step. Ids come from a counter that only rises, so a closed id is never issued again.
 */
#include "bridge/ResourceTable.h"

#include <string>

#include "base/MainThread.h"

namespace lockvale::bridge {

Result<void> ResourceTable::roomFor(DocumentId owner, std::size_t count, std::size_t bytes) const {
  requireMainThread();
  auto made = perDocument_.find(owner);
  const std::size_t ofOwner = made == perDocument_.end() ? 0 : made->second;
  // The owner's current count plus the request, e.g. 998 + 3 = 1001 > 1000 is refused.
  if (ofOwner + count > kMaxPerDocument) {
    return Error{"a page may hold at most " + std::to_string(kMaxPerDocument) +
                 " resources at once; close some with resource/close"};
  }
  if (resources_.size() + count > kMaxTotal) {
    return Error{"the pages hold the most resources the program keeps (" + std::to_string(kMaxTotal) +
                 "); close some with resource/close"};
  }
  // Written as a subtraction so bytes plus the total cannot wrap. heldBytes_ never exceeds the
  // bound, so the right side cannot underflow.
  if (bytes > kMaxHeldBytes - heldBytes_) {
    return Error{"the open images hold the most pixels the program keeps (" +
                 std::to_string(kMaxHeldBytes / (1024 * 1024)) + " MiB); close some with resource/close"};
  }
  return success();
}

Result<ResourceId> ResourceTable::add(std::shared_ptr<Resource> resource, DocumentId owner) {
  requireMainThread();
  // Asked once and stored in the entry, so takeOut subtracts exactly what was added.
  const std::size_t bytes = resource->heldBytes();
  if (Result<void> room = roomFor(owner, 1, bytes); !room) return room.error();
  const ResourceId id = nextId_++;
  resources_.emplace(id, Entry{std::move(resource), owner, bytes});
  ++perDocument_[owner];
  heldBytes_ += bytes;
  return id;
}

std::shared_ptr<Resource> ResourceTable::takeOut(std::map<ResourceId, Entry>::iterator entry) {
  std::shared_ptr<Resource> resource = std::move(entry->second.resource);
  auto made = perDocument_.find(entry->second.owner);
  // A count that reaches zero drops the owner, so perDocument_ holds only owners with open
  // resources.
  if (made != perDocument_.end() && --made->second == 0) perDocument_.erase(made);
  heldBytes_ -= entry->second.bytes;
  resources_.erase(entry);
  return resource;
}

Result<void> ResourceTable::close(ResourceId id) {
  requireMainThread();
  auto it = resources_.find(id);
  if (it == resources_.end()) return Error{"resource id " + std::to_string(id) + " is not open"};
  // Taken out of the table before it is released: a destructor that closes
  // further resources finds the table consistent.
  std::shared_ptr<Resource> closing = takeOut(it);
  closing.reset();
  return success();
}

void ResourceTable::clear() {
  requireMainThread();
  while (!resources_.empty()) {
    // Ids rise, so the last entry is the newest. The loop re-checks emptiness, which covers
    // destructors that close other entries.
    std::shared_ptr<Resource> closing = takeOut(std::prev(resources_.end()));
    closing.reset();
  }
}

}  // namespace lockvale::bridge
