// Parsing speed over addresses like those the program sees: vault pages
// with paths and queries, links out of the vault, mail links, addresses and
// internationalised hosts that go through ICU.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "url/Url.h"

namespace {

// Built once, on the first call, so filling the vector stays outside the timed loops of both
// benchmarks that use it.
const std::vector<std::string>& typicalAddresses() {
  // The one entry split across two literals ends its last hex escape before the letter c.
  // Otherwise c, being a hex digit, would be read as part of the escape.
  static const std::vector<std::string> addresses = {
      "https://vault.lockvale.app/",
      "https://vault.lockvale.app/app/vault/items?folder=personal&sort=name#item-42",
      "https://vault.lockvale.app/app/settings/security/two-factor?step=2",
      "https://vault.lockvale.app/api/sync?since=2026-12-01T00:00:00Z&limit=500",
      "https://accounts.example.com/login?next=%2Fdashboard&utm_source=lockvale",
      "HTTP://WWW.Example.ORG:80/a/./b/../c/%2e%2E/d?q=a%20b",
      "mailto:support@lockvale.app?subject=Help%20with%20my%20vault",
      "http://[2001:db8:0:0:0:0:2:1]:8080/status",
      "http://192.168.0.1/admin",
      "https://b\xC3\xBC"
      "cher.example/warenkorb?id=7",
      "https://xn--bcher-kva.example/",
      "https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/path",
      "file:///home/user/Downloads/export.csv",
      "about:blank",
  };
  return addresses;
}

void BM_ParseTypicalAddresses(benchmark::State& state) {
  const auto& addresses = typicalAddresses();
  for (auto _ : state) {
    for (const std::string& address : addresses) {
      // DoNotOptimize keeps each parse result live, so the compiler cannot drop the call.
      auto url = lockvale::url::parse(address);
      benchmark::DoNotOptimize(url);
    }
  }
  // Items are single parses: 14 addresses per iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(addresses.size()));
}
BENCHMARK(BM_ParseTypicalAddresses);

void BM_ResolveAgainstVaultPage(benchmark::State& state) {
  // The base is parsed once, before timing, so only resolution is measured.
  const auto base = lockvale::url::parse("https://vault.lockvale.app/app/vault/items?id=1");
  // Covers a relative path, a parent path with a query, a fragment alone, a scheme-relative host
  // and an absolute path, all against the path /app/vault/items.
  const std::vector<std::string> relatives = {"settings", "../login?next=%2F", "#top", "//cdn.lockvale.app/a.js",
                                              "/api/v1/items/42"};
  for (auto _ : state) {
    for (const std::string& relative : relatives) {
      auto url = lockvale::url::parse(relative, *base);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(relatives.size()));
}
BENCHMARK(BM_ResolveAgainstVaultPage);

void BM_ParseAndSerialise(benchmark::State& state) {
  const auto& addresses = typicalAddresses();
  for (auto _ : state) {
    for (const std::string& address : addresses) {
      auto url = lockvale::url::parse(address);
      // Addresses that fail to parse skip serialisation but still count among the 14 items below.
      if (url) {
        std::string href = url->href();
        benchmark::DoNotOptimize(href);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(addresses.size()));
}
BENCHMARK(BM_ParseAndSerialise);

}  // namespace
