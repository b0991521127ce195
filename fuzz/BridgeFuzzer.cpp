// Feeds arbitrary bytes through the native half of the command bridge: the
// request decoder, key splitting and the permission verdict for a local and
// a remote page, and the Origin header locator. Aborts when a verdict breaks
// the table's promises (a remote page dispatched a family command, a
// refusal without its text) or a reply does not encode to JSON.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/Envelope.h"
#include "permissions/Admission.h"
#include "permissions/ClassifyOrigin.h"
#include "permissions/OriginHeader.h"
#include "permissions/PagePermissionSet.h"

namespace {

using namespace lockvale;
using namespace lockvale::permissions;

const PagePermissionSet& table() {
  static const PagePermissionSet set = *buildPagePermissionSet();
  return set;
}

const OriginRule& rule() {
  static const OriginRule originRule{*url::parse("https://vault.lockvale.test/"), "lvasset", {"lvasset", "lvipc"}};
  return originRule;
}

[[noreturn]] void fail(const char* what, std::string_view key) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(key.size()), key.data());
  std::abort();
}

void checkVerdict(std::string_view key, const RequestOrigin& origin) {
  const RequestVerdict verdict = judgeRequest(table(), key, "main", "main", origin);
  const CommandKey parts = splitCommandKey(key);
  switch (verdict.outcome) {
    case Enforcement::Dispatch:
      if (!parts.isFamilyCommand()) fail("application command dispatched", key);
      if (!origin.isLocal() && key != kChannelFetchKey) fail("remote page dispatched", key);
      if (key != kChannelFetchKey && verdict.grants.empty()) fail("dispatch without grants", key);
      break;
    case Enforcement::NotAllowed:
      if (verdict.errorText != "Command " + std::string(key) + " not allowed by ACL") fail("wrong refusal", key);
      break;
    case Enforcement::NotFound:
      if (parts.isFamilyCommand()) fail("family command not found", key);
      if (verdict.errorText != "Command " + std::string(key) + " not found") fail("wrong not-found text", key);
      break;
  }
  const std::string reply = bridge::encodeReply(Result<nlohmann::json>(Error{verdict.errorText}));
  if (nlohmann::json::parse(reply, nullptr, false).is_discarded()) fail("reply is not JSON", key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const Result<url::Url> located = locateByOriginHeader(std::string(bytes));
  if (located) (void)classifyOrigin(*located, rule());

  // Fuzz text as a key, whether or not it is a request.
  checkVerdict(bytes, RequestOrigin::local());

  const Result<bridge::Envelope> envelope = bridge::decodeEnvelope(bytes);
  if (!envelope) return 0;
  checkVerdict(envelope->command, RequestOrigin::local());
  checkVerdict(envelope->command, RequestOrigin::remote("https://sub.vault.lockvale.test/"));
  (void)bridge::encodeReply(Result<nlohmann::json>(envelope->args));
  return 0;
}
