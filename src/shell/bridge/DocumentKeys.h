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

namespace lockvale::shell::bridge {

// Identifies a web view without holding it.
using ViewId = std::uintptr_t;

class DocumentKeys {
 public:
  // Documents a view keeps alive at once: the one shown and those its page
  // cache holds for going back and forth. Older keys are let go of.
  static constexpr std::size_t kKeysPerView = 32;

  explicit DocumentKeys(std::function<std::string()> makeKey);

  std::string issue(ViewId view);
  // The view the key was made for, if it is still good.
  std::optional<ViewId> owner(std::string_view key) const;
  void revoke(std::string_view key);
  void forgetView(ViewId view);

 private:
  struct IssuedKey {
    std::string key;
    ViewId view;
  };

  std::function<std::string()> makeKey_;
  std::vector<IssuedKey> keys_;  // oldest first
};

}  // namespace lockvale::shell::bridge
