#pragma once
// Which clipboard offers are the vault's text, to be marked as a secret for
// clipboard-history tools and cleared after kVaultCopyLifetime.
//
// An offer is the vault's only on facts that page script cannot make up:
// - the engine's own record of the writing document's origin in the offer
//   (PasteboardOrigin.h), for navigator.clipboard writes and copy or cut
//   handlers that set data, in the top document or any frame; or
// - for a copy or cut of a selection that the engine writes itself (no
//   record of an origin: a person's Ctrl+C, or execCommand("copy") without
//   a handler), a report from the clipboard watch script, which runs in a
//   script world of its own in the top document and reports only when that
//   document's exact origin is the vault's and the copy event is the
//   engine's; the offer's text must be exactly the text it reported.
// Only offers that this process holds are judged, never another program's.
// Offers with an image, or without text, are left as they are. Pure.

#include <chrono>
#include <optional>
#include <string>

namespace lockvale::clipboard {

using Clock = std::chrono::steady_clock;

// How long the vault's text stays on the clipboard: long enough to switch
// to another program and paste (twice, say a user name and then a one-time
// code, or after a slow page has loaded), short enough that a password does
// not wait there for whatever reads the clipboard next.
inline constexpr std::chrono::milliseconds kVaultCopyLifetime{30000};
// A test-only switch: a shorter lifetime in milliseconds (digits only, from
// 1 to kVaultCopyLifetime), honoured only when the automation switch is on.
// It can only make the clearing come sooner.
inline constexpr const char* kVaultCopyLifetimeSwitch = "LOCKVALE_TEST_CLIPBOARD_CLEAR_MS";

std::chrono::milliseconds vaultCopyLifetime(bool automationOn, const std::optional<std::string>& switchValue);

// What the program could read of the offer now on the clipboard.
struct ClipboardOffer {
  bool heldByThisProcess = false;  // the engine's offer or the program's own
  bool programsOwn = false;        // the offer the program made for the vault
  bool hasText = false;
  bool hasImage = false;
  std::optional<std::string> writerOrigin;  // the engine's record, if any
  std::optional<std::string> text;          // as UTF-8, if it could be read
};

enum class OfferVerdict { Leave, Guard };

class VaultCopyPolicy {
 public:
  // A report is matched with an offer only this long after it came: the
  // engine writes the selection right after the event, so a report only
  // has to wait for the write to reach the program.
  static constexpr std::chrono::seconds kSelectionReportLifetime{3};

  explicit VaultCopyPolicy(std::string vaultOrigin) : vaultOrigin_(std::move(vaultOrigin)) {}

  // The watch script's report: a vault document copied or cut its selection,
  // which holds `text`. Only the latest report counts.
  void selectionCopied(std::string text, Clock::time_point at);

  // A report that an offer matched is used up: a later copy of the same
  // text by another document is not the vault's.
  OfferVerdict judge(const ClipboardOffer& offer, Clock::time_point now);

 private:
  struct SelectionReport {
    std::string text;
    Clock::time_point at;
  };

  bool matchesSelectionReport(const std::string& text, Clock::time_point now) const;

  std::string vaultOrigin_;
  std::optional<SelectionReport> report_;
};

}  // namespace lockvale::clipboard
