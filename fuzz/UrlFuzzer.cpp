// Feeds arbitrary bytes to the URL parser. Input up to the first newline is
// a base URL, the rest is parsed against it; without a newline the whole
// input is parsed alone. Every URL that parses must serialise to text that
// parses to the same serialisation.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "url/Url.h"

namespace {

using lockvale::Result;
using lockvale::url::Url;

void checkStable(const Url& url) {
  const std::string href = url.href();
  const Result<Url> again = lockvale::url::parse(href);
  if (!again) {
    std::fprintf(stderr, "serialisation does not parse: %s (%s)\n", href.c_str(), again.error().text.c_str());
    std::abort();
  }
  if (again->href() != href) {
    std::fprintf(stderr, "serialisation not stable:\n  %s\n  %s\n", href.c_str(), again->href().c_str());
    std::abort();
  }
  // The getters must not trip over any record the parser builds.
  (void)url.origin().serialize();
  (void)url.host();
  (void)url.search();
  (void)url.hash();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Result<Url> whole = lockvale::url::parse(bytes);
  if (whole) checkStable(*whole);

  const std::size_t newline = bytes.find('\n');
  if (newline == std::string_view::npos) return 0;
  const Result<Url> base = lockvale::url::parse(bytes.substr(0, newline));
  if (!base) return 0;
  checkStable(*base);
  const Result<Url> relative = lockvale::url::parse(bytes.substr(newline + 1), *base);
  if (relative) checkStable(*relative);
  return 0;
}
