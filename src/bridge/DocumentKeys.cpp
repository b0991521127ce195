/*
 * Keeps the issued keys in a vector, oldest first, each tied to a view and to a document id
 * counted up from 1. issue, revoke and forgetView all remove entries through letGoOf, which
 * reports each removed document to documentGone; owner only looks keys up. Every public method
 * requires the main thread.
 */
#include "bridge/DocumentKeys.h"

#include <algorithm>

#include "base/MainThread.h"

namespace lockvale::bridge {

DocumentKeys::DocumentKeys(std::function<std::string()> makeKey, std::function<void(DocumentId)> documentGone)
    : makeKey_(std::move(makeKey)), documentGone_(std::move(documentGone)) {}

// Callbacks run only after erasing, so each sees the table already without those keys; nothing
// matched means no callback.
template <typename Predicate>
void DocumentKeys::letGoOf(Predicate which) {
  std::vector<DocumentId> gone;
  std::erase_if(keys_, [&](const IssuedKey& issued) {
    if (!which(issued)) return false;
    gone.push_back(issued.owner.document);
    return true;
  });
  if (!documentGone_) return;
  for (DocumentId document : gone) documentGone_(document);
}

std::string DocumentKeys::issue(ViewId view) {
  requireMainThread();
  const auto ofView = [view](const IssuedKey& issued) { return issued.owner.view == view; };
  // Counts only this view's keys. At 32 the view's oldest, its first entry since keys are appended
  // in order, goes before the new one, so the 33rd issue still leaves 32.
  if (static_cast<std::size_t>(std::count_if(keys_.begin(), keys_.end(), ofView)) >= kKeysPerView) {
    const DocumentId oldest = std::find_if(keys_.begin(), keys_.end(), ofView)->owner.document;
    letGoOf([oldest](const IssuedKey& issued) { return issued.owner.document == oldest; });
  }
  // Pre-increment starts ids at 1 and never repeats them, leaving 0 for documents that hold no
  // key.
  keys_.push_back(IssuedKey{makeKey_(), KeyOwner{view, ++lastDocument_}});
  return keys_.back().key;
}

std::optional<KeyOwner> DocumentKeys::owner(std::string_view key) const {
  requireMainThread();
  auto found = std::find_if(keys_.begin(), keys_.end(), [key](const IssuedKey& issued) { return issued.key == key; });
  if (found == keys_.end()) return std::nullopt;
  return found->owner;
}

void DocumentKeys::revoke(std::string_view key) {
  requireMainThread();
  letGoOf([key](const IssuedKey& issued) { return issued.key == key; });
}

void DocumentKeys::forgetView(ViewId view) {
  requireMainThread();
  letGoOf([view](const IssuedKey& issued) { return issued.owner.view == view; });
}

}  // namespace lockvale::bridge
