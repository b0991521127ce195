/*
 * Keeps issued keys in one list, oldest first, each tied to the view it was made for. Issuing past
 * the per-view limit drops that view's oldest key first. Lookup, revocation and forgetting a view
 * each scan the whole list.
 */
#include "shell/bridge/DocumentKeys.h"

#include <algorithm>

namespace lockvale::shell::bridge {

DocumentKeys::DocumentKeys(std::function<std::string()> makeKey) : makeKey_(std::move(makeKey)) {}

std::string DocumentKeys::issue(ViewId view) {
  const auto ofView = [view](const IssuedKey& issued) { return issued.view == view; };
  // With kKeysPerView (32) keys already held, the next issue first erases this view's oldest one.
  if (static_cast<std::size_t>(std::count_if(keys_.begin(), keys_.end(), ofView)) >= kKeysPerView) {
    keys_.erase(std::find_if(keys_.begin(), keys_.end(), ofView));
  }
  keys_.push_back(IssuedKey{makeKey_(), view});
  return keys_.back().key;
}

std::optional<ViewId> DocumentKeys::owner(std::string_view key) const {
  auto found = std::find_if(keys_.begin(), keys_.end(), [key](const IssuedKey& issued) { return issued.key == key; });
  if (found == keys_.end()) return std::nullopt;
  return found->view;
}

void DocumentKeys::revoke(std::string_view key) {
  std::erase_if(keys_, [key](const IssuedKey& issued) { return issued.key == key; });
}

void DocumentKeys::forgetView(ViewId view) {
  std::erase_if(keys_, [view](const IssuedKey& issued) { return issued.view == view; });
}

}  // namespace lockvale::shell::bridge
