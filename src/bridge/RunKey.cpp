/*
 * Makes per-run keys: fillRandom loops on getrandom until all 16 bytes are filled, then newRunKey
 * writes each byte as two lower-case hex digits, giving 32 characters.
 */
#include "bridge/RunKey.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace lockvale::bridge {
namespace {

constexpr std::size_t kKeyBytes = 16;

void fillRandom(std::array<std::uint8_t, kKeyBytes>& bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked, so the next call starts at the offset already
    // filled; EINTR retries, any other error aborts.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fputs("lockvale: the system's random source cannot be read\n", stderr);
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
}

}  // namespace

std::string newRunKey() {
  std::array<std::uint8_t, kKeyBytes> bytes{};
  fillRandom(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(kKeyBytes * 2);
  for (std::uint8_t byte : bytes) {
    // High nibble first, so byte 0xa7 becomes "a7".
    key.push_back(kHex[byte >> 4]);
    key.push_back(kHex[byte & 0x0f]);
  }
  return key;
}

}  // namespace lockvale::bridge
