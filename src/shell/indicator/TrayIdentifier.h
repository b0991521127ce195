#pragma once
// Tray identifiers: "<process id>-<n>", where n counts the tray icons made by
// this process, starting at 1. Two processes never share an identifier, so
// their indicator ids and icon files never collide.

#include <atomic>
#include <cstdint>
#include <string>

namespace lockvale::shell {

// A counter that hands out 1, 2, 3, ... once each, also across threads.
class TrayIdentifierCounter {
 public:
  std::uint64_t take() { return next_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> next_{1};
};

std::string formatTrayIdentifier(long processId, std::uint64_t sequence);

// The next identifier of this process (process-wide counter; thread-safe).
std::string nextTrayIdentifier();

}  // namespace lockvale::shell
