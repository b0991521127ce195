#pragma once
// Native objects handed to pages (images, menus, tray icons) by number. The
// table owns them: a page holds only the number, and closing it releases the
// object. Main thread only.
//
// Resources outlive the document that made them (a tray icon stays when its
// page reloads), so what one page can make is bounded twice: per document,
// and for all documents together, in number and in the memory their pixels
// take. A page that reaches a bound is refused until it closes some.

#include <cstddef>
#include <map>
#include <memory>

#include "base/MainThread.h"
#include "base/Result.h"
#include "bridge/DocumentKeys.h"

namespace lockvale::bridge {

// Base of everything the table holds; the destructor releases the native side.
class Resource {
 public:
  virtual ~Resource() = default;
  // The memory the resource holds that a page chose the size of (pixels).
  virtual std::size_t heldBytes() const { return 0; }
};

using ResourceId = long long;

class ResourceTable {
 public:
  static constexpr std::size_t kMaxPerDocument = 1000;
  static constexpr std::size_t kMaxTotal = 2000;
  static constexpr std::size_t kMaxHeldBytes = std::size_t{64} * 1024 * 1024;

  // Adds the resource as one that `owner` made, or refuses when a bound
  // would be passed.
  Result<ResourceId> add(std::shared_ptr<Resource> resource, DocumentId owner);
  // Whether `count` more resources holding `bytes` in all fit for `owner`:
  // for a command that makes several at once, or that has work to do first.
  Result<void> roomFor(DocumentId owner, std::size_t count, std::size_t bytes = 0) const;

  // The resource, if `id` is open and holds a T.
  template <typename T>
  std::shared_ptr<T> get(ResourceId id) const {
    requireMainThread();
    auto it = resources_.find(id);
    return it == resources_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second.resource);
  }

  // Closing an id that is not open (never was, or closed already) is an
  // error, never a crash.
  Result<void> close(ResourceId id);

  // Releases everything, newest first (the orderly exit).
  void clear();

  std::size_t size() const { return resources_.size(); }

 private:
  struct Entry {
    std::shared_ptr<Resource> resource;
    DocumentId owner;
    std::size_t bytes;
  };

  // Takes the entry out of the table and its counts; the caller releases it.
  std::shared_ptr<Resource> takeOut(std::map<ResourceId, Entry>::iterator entry);

  std::map<ResourceId, Entry> resources_;
  std::map<DocumentId, std::size_t> perDocument_;
  std::size_t heldBytes_ = 0;
  ResourceId nextId_ = 1;
};

}  // namespace lockvale::bridge
