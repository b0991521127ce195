/*
 * Table-driven tests of VaultCopyPolicy and vaultCopyLifetime. textOffer builds an offer of this
 * process with text. Reports are stamped at the fixed instant kStart, and judge is called at
 * offsets from that instant. The tests cover exact writer origins, the report's lifetime and exact
 * text, latest-report-only and consumption, the writer record taking precedence over a report, and
 * the early checks that reject an offer before any origin is looked at.
 */
#include "clipboard/VaultCopyPolicy.h"

#include <gtest/gtest.h>

namespace lockvale::clipboard {
namespace {

const std::string kVault = "https://vault.lockvale.test";
// A fixed steady-clock instant, so every offset in the tests is exact and does not depend on the
// real clock.
const Clock::time_point kStart{std::chrono::hours(1)};

// An offer of this process with text and nothing else.
ClipboardOffer textOffer(std::optional<std::string> writerOrigin, std::string text = "s3cret") {
  ClipboardOffer offer;
  offer.heldByThisProcess = true;
  offer.hasText = true;
  offer.writerOrigin = std::move(writerOrigin);
  offer.text = std::move(text);
  return offer;
}

TEST(VaultCopyPolicy, TheEnginesRecordOfTheWriterDecides) {
  struct Case {
    const char* writer;
    OfferVerdict verdict;
  };
  // Each near miss differs from kVault in one part (subdomain, port, scheme, suffix) or is not an
  // origin at all, so only the first case is Guard.
  const Case cases[] = {
      {"https://vault.lockvale.test", OfferVerdict::Guard},
      {"https://app.vault.lockvale.test", OfferVerdict::Leave},
      {"https://vault.lockvale.test:8443", OfferVerdict::Leave},
      {"http://vault.lockvale.test", OfferVerdict::Leave},
      {"https://vault.lockvale.test.elsewhere.test", OfferVerdict::Leave},
      {"null:9f2e", OfferVerdict::Leave},
      {"", OfferVerdict::Leave},
  };
  VaultCopyPolicy policy(kVault);
  // One policy serves every case: no report is ever given, and with a writer record present a
  // report would not be consulted anyway.
  for (const Case& c : cases) EXPECT_EQ(policy.judge(textOffer(c.writer), kStart), c.verdict) << c.writer;
}

TEST(VaultCopyPolicy, ASelectionCopyIsTheVaultsOnlyWhenItsTextIsExactlyTheReportedText) {
  struct Case {
    const char* name;
    std::string offered;
    std::chrono::milliseconds after;
    OfferVerdict verdict;
  };
  // 2999 and 3001 ms bracket kSelectionReportLifetime of 3 s; "a part of it" and the empty text
  // show the match is whole-string equality, not a prefix.
  const Case cases[] = {
      {"the same text at once", "s3cret", std::chrono::milliseconds(5), OfferVerdict::Guard},
      {"the same text near the end of the report's life", "s3cret", std::chrono::milliseconds(2999),
       OfferVerdict::Guard},
      {"the same text after the report's life", "s3cret", std::chrono::milliseconds(3001), OfferVerdict::Leave},
      {"another text", "s3cret2", std::chrono::milliseconds(5), OfferVerdict::Leave},
      {"a part of it", "s3cre", std::chrono::milliseconds(5), OfferVerdict::Leave},
      {"the empty text", "", std::chrono::milliseconds(5), OfferVerdict::Leave},
  };
  // A fresh policy for each case, because a Guard verdict uses up the report and would turn later
  // cases into Leave.
  for (const Case& c : cases) {
    VaultCopyPolicy policy(kVault);
    policy.selectionCopied("s3cret", kStart);
    EXPECT_EQ(policy.judge(textOffer(std::nullopt, c.offered), kStart + c.after), c.verdict) << c.name;
  }
}

TEST(VaultCopyPolicy, OnlyTheLatestReportCountsAndNoReportMeansNotTheVaults) {
  VaultCopyPolicy policy(kVault);
  // With no report yet, an offer that has no writer record is Leave.
  EXPECT_EQ(policy.judge(textOffer(std::nullopt, "first"), kStart), OfferVerdict::Leave);
  policy.selectionCopied("first", kStart);
  policy.selectionCopied("second", kStart + std::chrono::seconds(1));
  // The report for "first" was replaced by the one for "second", so this offer is Leave although
  // it is still within the report's lifetime.
  EXPECT_EQ(policy.judge(textOffer(std::nullopt, "first"), kStart + std::chrono::seconds(1)), OfferVerdict::Leave);
  EXPECT_EQ(policy.judge(textOffer(std::nullopt, "second"), kStart + std::chrono::seconds(1)), OfferVerdict::Guard);
}

TEST(VaultCopyPolicy, AMatchedReportIsUsedUp) {
  // Another document copies the same text right after the vault's copy.
  VaultCopyPolicy policy(kVault);
  policy.selectionCopied("s3cret", kStart);
  EXPECT_EQ(policy.judge(textOffer(std::nullopt), kStart), OfferVerdict::Guard);
  // The first Guard used up the report, so the same text 100 ms later is Leave.
  EXPECT_EQ(policy.judge(textOffer(std::nullopt), kStart + std::chrono::milliseconds(100)), OfferVerdict::Leave);
}

TEST(VaultCopyPolicy, AReportNeverOverrulesTheEnginesRecordOfAnotherWriter) {
  // A frame of another origin writes the very text the vault had selected.
  VaultCopyPolicy policy(kVault);
  policy.selectionCopied("s3cret", kStart);
  // The writer record names another origin, so the verdict is Leave even though the report's text
  // matches.
  EXPECT_EQ(policy.judge(textOffer("https://app.vault.lockvale.test", "s3cret"), kStart), OfferVerdict::Leave);
}

TEST(VaultCopyPolicy, OffersThatAreNotTheEnginesTextAreLeftAlone) {
  struct Case {
    const char* name;
    void (*change)(ClipboardOffer&);
  };
  const Case cases[] = {
      {"another program's offer", [](ClipboardOffer& o) { o.heldByThisProcess = false; }},
      {"the program's own offer", [](ClipboardOffer& o) { o.programsOwn = true; }},
      {"an image", [](ClipboardOffer& o) { o.hasImage = true; }},
      {"no text target", [](ClipboardOffer& o) { o.hasText = false; }},
      {"text that could not be read", [](ClipboardOffer& o) { o.text.reset(); }},
  };
  for (const Case& c : cases) {
    VaultCopyPolicy policy(kVault);
    policy.selectionCopied("s3cret", kStart);
    // Each change is tried both with the vault's writer record and with none, which shows the
    // early checks reject the offer on either path. Because the report is never reached, the one
    // policy can be reused.
    for (std::optional<std::string> writer : {std::optional<std::string>(kVault), std::optional<std::string>()}) {
      ClipboardOffer offer = textOffer(writer);
      c.change(offer);
      EXPECT_EQ(policy.judge(offer, kStart), OfferVerdict::Leave) << c.name;
    }
  }
}

TEST(VaultCopyLifetime, OnlyATestRunCanShortenItAndNothingLengthensIt) {
  using std::chrono::milliseconds;
  struct Case {
    bool automation;
    std::optional<std::string> value;
    milliseconds lifetime;
  };
  // "1" and "30000" are the inclusive ends of the accepted range. Zero, over-range, non-digit,
  // empty and unset values fall back to the default, and with automation off even a valid value is
  // ignored.
  const Case cases[] = {
      {true, "1500", milliseconds(1500)},       {true, "1", milliseconds(1)},
      {true, "30000", milliseconds(30000)},     {true, "30001", kVaultCopyLifetime},
      {true, "999999999", kVaultCopyLifetime},  {true, "0", kVaultCopyLifetime},
      {true, "", kVaultCopyLifetime},           {true, "-5", kVaultCopyLifetime},
      {true, "15 ", kVaultCopyLifetime},        {true, "1e3", kVaultCopyLifetime},
      {true, std::nullopt, kVaultCopyLifetime}, {false, "1500", kVaultCopyLifetime},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vaultCopyLifetime(c.automation, c.value), c.lifetime) << c.value.value_or("(unset)");
  }
  // These bounds fail the test if kVaultCopyLifetime is moved outside 20 to 90 seconds.
  EXPECT_GE(kVaultCopyLifetime, milliseconds(20000));
  EXPECT_LE(kVaultCopyLifetime, milliseconds(90000));
}

}  // namespace
}  // namespace lockvale::clipboard
