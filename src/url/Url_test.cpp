/*
 * Unit tests for parse() and the getters. They cover broken UTF-8 in each component and whether
 * href() stays stable when junk bytes are inserted. They also check origin serialisation, relative
 * resolution against a base, the raw scheme and host accessors, and the exact error texts.
 */
#include "url/Url.h"

#include <gtest/gtest.h>

#include <string>

namespace lockvale::url {
namespace {

// Records a test failure but still returns a default Url when parsing fails, so callers can go on
// without checking a Result.
Url parsed(std::string_view input) {
  Result<Url> url = parse(input);
  EXPECT_TRUE(url.ok()) << input << ": " << (url ? "" : url.error().text);
  return url ? std::move(url).value() : Url{};
}

struct Utf8Case {
  const char* name;
  std::string input;
  const char* href;  // nullptr when parsing must fail
};

class InvalidUtf8Input : public testing::TestWithParam<Utf8Case> {};

// Broken bytes become U+FFFD before parsing, which each component then
// percent-encodes (or, in a domain, rejects).
TEST_P(InvalidUtf8Input, IsDecodedWithReplacementCharacters) {
  const Result<Url> url = parse(GetParam().input);
  if (GetParam().href == nullptr) {
    // The streamed href() is evaluated only when the expectation fails, which is when parsing
    // succeeded, so url holds a value then.
    EXPECT_FALSE(url.ok()) << url->href();
    return;
  }
  ASSERT_TRUE(url.ok()) << url.error().text;
  EXPECT_EQ(url->href(), GetParam().href);
  // The serialisation is valid UTF-8 again and reads back the same.
  const Result<Url> again = parse(url->href());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->href(), url->href());
}

// Each broken byte run becomes U+FFFD, whose UTF-8 bytes EF BF BD are escaped as "%EF%BF%BD". The
// encoded surrogate ED A0 80 gives three replacements, because A0 is past the 0x9F limit after ED;
// so it produces three escapes.
INSTANTIATE_TEST_SUITE_P(
    Components, InvalidUtf8Input,
    testing::Values(Utf8Case{"path",
                             "https://vault.lockvale.app/a\xFF"
                             "b",
                             "https://vault.lockvale.app/a%EF%BF%BDb"},
                    Utf8Case{"truncatedInPath", "https://h/\xE2\x82", "https://h/%EF%BF%BD"},
                    Utf8Case{"surrogateInQuery", "https://h/?\xED\xA0\x80", "https://h/?%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
                    Utf8Case{"fragment", "https://h/#\x80", "https://h/#%EF%BF%BD"},
                    Utf8Case{"userinfo", "https://u\xC0:p@h/", "https://u%EF%BF%BD:p@h/"},
                    Utf8Case{"opaquePath", "mailto:a\xF5@b", "mailto:a%EF%BF%BD@b"},
                    Utf8Case{"opaqueHost", "sc://h\xFF/", "sc://h%EF%BF%BD/"},
                    Utf8Case{"domain", "https://vault\xFF.example/", nullptr},
                    Utf8Case{"scheme", "ht\xFFtp://h/", nullptr}, Utf8Case{"onlyBrokenBytes", "\xFF\xFE", nullptr}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

// Inserts each junk sequence at every position, including past the end, and resolves the result
// against the base. Inputs that fail are skipped, and any input that parses must give the same
// href() when its href() is parsed again.
TEST(InvalidUtf8Input, BrokenBytesInEveryPositionNeverCrash) {
  const std::string base = "https://u:p@vault.lockvale.app:8443/a/b?q=1#f";
  const Url baseUrl = parsed(base);
  for (std::size_t i = 0; i <= base.size(); ++i) {
    for (const char* junk : {"\xFF", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xED\xBF\xBF"}) {
      std::string input = base;
      input.insert(i, junk);
      const Result<Url> url = parse(input, baseUrl);
      if (!url) continue;
      const Result<Url> again = parse(url->href());
      ASSERT_TRUE(again.ok()) << url->href();
      EXPECT_EQ(again->href(), url->href());
    }
  }
}

// A port equal to the scheme's default is left out of the origin, and a blob URL that wraps a ws
// URL has an opaque origin.
TEST(OriginSerialisation, OmitsDefaultPortAndKeepsOthers) {
  EXPECT_EQ(parsed("https://vault.lockvale.app:443/").origin().serialize(), "https://vault.lockvale.app");
  EXPECT_EQ(parsed("https://vault.lockvale.app:444/").origin().serialize(), "https://vault.lockvale.app:444");
  EXPECT_EQ(parsed("http://[::1]:80/").origin().serialize(), "http://[::1]");
  EXPECT_EQ(parsed("ftp://h:21/").origin().serialize(), "ftp://h");
  EXPECT_EQ(parsed("blob:ws://h/").origin().serialize(), "null");
}

// A path input drops the base's query and fragment. "?id=2" keeps the path, "#bottom" keeps both
// path and query, and the empty input drops only the fragment. Percent-encoded dots count as "..",
// and backslashes act as slashes for https.
TEST(RelativeResolution, ResolvesAgainstAVaultPage) {
  const Url base = parsed("https://vault.lockvale.app/app/vault/items?id=1#top");
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"settings", "https://vault.lockvale.app/app/vault/settings"},
      {"../login", "https://vault.lockvale.app/app/login"},
      {"/%2e%2E/./x", "https://vault.lockvale.app/x"},
      {"?id=2", "https://vault.lockvale.app/app/vault/items?id=2"},
      {"#bottom", "https://vault.lockvale.app/app/vault/items?id=1#bottom"},
      {"", "https://vault.lockvale.app/app/vault/items?id=1"},
      {"//other.example/p", "https://other.example/p"},
      {"\\\\other.example\\p", "https://other.example/p"},
      {"mailto:help@lockvale.app", "mailto:help@lockvale.app"},
  };
  for (const auto& c : cases) {
    const Result<Url> url = parse(c.input, base);
    ASSERT_TRUE(url.ok()) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
  }
}

// The scheme comes back lowercased, and a file URL with an empty authority still has a host.
TEST(RawFields, ReportSchemeAndHost) {
  const Url vault = parsed("HTTPS://vault.lockvale.app");
  EXPECT_EQ(vault.scheme(), "https");
  EXPECT_TRUE(vault.hasHost());
  const Url mail = parsed("mailto:x@y");
  EXPECT_FALSE(mail.hasHost());
  EXPECT_TRUE(parsed("file:///tmp").hasHost());
}

// Error texts are compared exactly, so rewording a parser message breaks this test.
TEST(ParseErrors, NameWhatFailed) {
  const struct {
    const char* input;
    const char* text;
  } cases[] = {
      {"vault", "relative URL without a base"},
      {"https://vault.lockvale.app:65536/", "port out of range"},
      {"https://vault.lockvale.app:8x/", "invalid port"},
      {"https://u@/", "credentials without a host"},
      {"https://vault lockvale.app/", "forbidden code point in host"},
      {"https://[::1/", "unclosed IPv6 address"},
  };
  for (const auto& c : cases) {
    const Result<Url> url = parse(c.input);
    ASSERT_FALSE(url.ok()) << c.input;
    EXPECT_EQ(url.error().text, c.text) << c.input;
  }
}

}  // namespace
}  // namespace lockvale::url
