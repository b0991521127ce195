#pragma once
// The keys of the documents that may use commands. A key is made for one
// document, when that document's privileged bridge half asks for it, and is
// good for requests from that document's view only. A key is let go of when
// it turns up where it does not belong (the bridge revokes it then), when
// its view goes away, or when the view has made so many newer keys that its
// document is long gone. Never touched by page script; main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lockvale::bridge {

// Identifies a web view without holding it.
using ViewId = std::uintptr_t;
// Identifies one document that holds a key; never 0, never reused in a run.
using DocumentId = std::uint64_t;

struct KeyOwner {
  ViewId view;
  DocumentId document;
};

class DocumentKeys {
 public:
  // Documents a view keeps alive at once: the one shown and those its page
  // cache holds for going back and forth. Older keys are let go of.
  static constexpr std::size_t kKeysPerView = 32;

  // `documentGone` hears of every document whose key is let go of, for
  // whatever reason: what belonged to that document goes with it.
  explicit DocumentKeys(std::function<std::string()> makeKey, std::function<void(DocumentId)> documentGone = nullptr);

  std::string issue(ViewId view);
  // The view and document the key was made for, if it is still good.
  std::optional<KeyOwner> owner(std::string_view key) const;
  void revoke(std::string_view key);
  void forgetView(ViewId view);

 private:
  struct IssuedKey {
    std::string key;
    KeyOwner owner;
  };

  template <typename Predicate>
  void letGoOf(Predicate which);

  std::function<std::string()> makeKey_;
  std::function<void(DocumentId)> documentGone_;
  std::vector<IssuedKey> keys_;  // oldest first
  DocumentId lastDocument_ = 0;
};

}  // namespace lockvale::bridge
