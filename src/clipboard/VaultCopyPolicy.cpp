/*
 * Decides which clipboard offers are the vault's and how long guarded text may stay. judge runs
 * its checks in order: the offer must be held by this process and not be the program's own; it
 * must be readable text with no image; then the engine's writer origin decides if it is present.
 * Without a writer origin, the latest selection report from selectionCopied must be recent and
 * match the text exactly. vaultCopyLifetime lets the switch only shorten the default lifetime.
 */
#include "clipboard/VaultCopyPolicy.h"

namespace lockvale::clipboard {
namespace {

// Only one to nine ASCII digits pass, so the value stays below 10^9 and the loop cannot overflow;
// "-5", "15 " and "1e3" all give nullopt.
std::optional<long long> parseMilliseconds(const std::string& text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::chrono::milliseconds vaultCopyLifetime(bool automationOn, const std::optional<std::string>& switchValue) {
  if (!automationOn || !switchValue) return kVaultCopyLifetime;
  std::optional<long long> value = parseMilliseconds(*switchValue);
  // Zero, or anything above the default such as "30001", falls back to kVaultCopyLifetime.
  if (!value || *value < 1 || *value > kVaultCopyLifetime.count()) return kVaultCopyLifetime;
  return std::chrono::milliseconds(*value);
}

void VaultCopyPolicy::selectionCopied(std::string text, Clock::time_point at) {
  report_ = SelectionReport{std::move(text), at};
}

bool VaultCopyPolicy::matchesSelectionReport(const std::string& text, Clock::time_point now) const {
  // A report stamped after `now` never matches; one judged exactly 3000 ms later still does, and
  // one judged 3001 ms later does not.
  if (!report_ || now < report_->at || now - report_->at > kSelectionReportLifetime) return false;
  return report_->text == text;
}

OfferVerdict VaultCopyPolicy::judge(const ClipboardOffer& offer, Clock::time_point now) {
  if (!offer.heldByThisProcess || offer.programsOwn) return OfferVerdict::Leave;
  if (!offer.hasText || offer.hasImage || !offer.text) return OfferVerdict::Leave;
  // The engine's record names the writer; a report never overrules it.
  if (offer.writerOrigin) {
    // The comparison is of whole strings, so a different port, scheme or subdomain gives Leave.
    return *offer.writerOrigin == vaultOrigin_ ? OfferVerdict::Guard : OfferVerdict::Leave;
  }
  if (!matchesSelectionReport(*offer.text, now)) return OfferVerdict::Leave;
  report_.reset();
  return OfferVerdict::Guard;
}

}  // namespace lockvale::clipboard
