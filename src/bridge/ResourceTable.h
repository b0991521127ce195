#pragma once
// Native objects handed to pages (images, menus, tray icons) by number. The
// table owns them: a page holds only the number, and closing it releases the
// object. Main thread only.

#include <map>
#include <memory>

#include "base/Result.h"

namespace lockvale::bridge {

// Base of everything the table holds; the destructor releases the native side.
class Resource {
 public:
  virtual ~Resource() = default;
};

using ResourceId = long long;

class ResourceTable {
 public:
  ResourceId add(std::shared_ptr<Resource> resource);

  // The resource, if `id` is open and holds a T.
  template <typename T>
  std::shared_ptr<T> get(ResourceId id) const {
    auto it = resources_.find(id);
    return it == resources_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }

  // Closing an id that is not open (never was, or closed already) is an
  // error, never a crash.
  Result<void> close(ResourceId id);

  // Releases everything, newest first (the orderly exit).
  void clear();

  std::size_t size() const { return resources_.size(); }

 private:
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
  ResourceId nextId_ = 1;
};

}  // namespace lockvale::bridge
