#include "permissions/OriginHeader.h"

#include <gtest/gtest.h>

#include "permissions/TestOrigins_test.h"

namespace lockvale::permissions {
namespace {

struct HeaderCase {
  std::optional<std::string> header;
  const char* error;  // empty: the header locates the request
  const char* href;
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
  if (!c.header) {
    *os << "no header";
    return;
  }
  if (c.header->empty()) {
    *os << "empty header";
    return;
  }
  // Escape the bytes so that the test name stays printable.
  for (unsigned char ch : *c.header) {
    if (ch >= 0x20 && ch < 0x7f) {
      *os << ch;
    } else {
      static const char kHex[] = "0123456789abcdef";
      *os << "\\x" << kHex[ch >> 4] << kHex[ch & 15];
    }
  }
}

class OriginHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(OriginHeaderTest, LocatesOrNamesTheFault) {
  const HeaderCase& c = GetParam();
  const Result<url::Url> located = locateByOriginHeader(c.header);
  if (std::string_view(c.error).empty()) {
    ASSERT_TRUE(located.ok()) << located.error().text;
    EXPECT_EQ(located->href(), c.href);
  } else {
    ASSERT_FALSE(located.ok());
    EXPECT_EQ(located.error().text, c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, OriginHeaderTest,
    ::testing::Values(
        HeaderCase{std::nullopt, "missing Origin header", ""},
        HeaderCase{std::string("https://vault.lockvale.test\xff"), "Origin header value must be a string", ""},
        HeaderCase{std::string("\xc3\x28"), "Origin header value must be a string", ""},
        HeaderCase{std::string("https://\xed\xa0\x80.test"), "Origin header value must be a string", ""},
        HeaderCase{std::string("https://\xc0\xaf.test"), "Origin header value must be a string", ""},
        HeaderCase{std::string(""), "Origin header is not a valid URL", ""},
        HeaderCase{std::string("null"), "Origin header is not a valid URL", ""},
        HeaderCase{std::string("vault.lockvale.test"), "Origin header is not a valid URL", ""},
        HeaderCase{std::string("https://"), "Origin header is not a valid URL", ""},
        HeaderCase{std::string("https://vault lockvale.test"), "Origin header is not a valid URL", ""},
        HeaderCase{std::string("https://vault.lockvale.test"), "", "https://vault.lockvale.test/"},
        HeaderCase{std::string("https://sub.vault.lockvale.test"), "", "https://sub.vault.lockvale.test/"},
        HeaderCase{std::string("lvipc://localhost"), "", "lvipc://localhost"},
        HeaderCase{std::string("https://b\xc3\xbc"
                               "cher.test"),
                   "", "https://xn--bcher-kva.test/"}));

// A local page reaches the bridge over both channels; both must be local,
// and a subdomain remote over both.
TEST(OriginHeader, HeaderAndPageAddressGiveTheSameDecision) {
  const OriginRule rule = testing::vaultRule();
  const Result<url::Url> header = locateByOriginHeader(std::string("https://vault.lockvale.test"));
  ASSERT_TRUE(header.ok());
  EXPECT_TRUE(classifyOrigin(*header, rule).isLocal());
  EXPECT_TRUE(classifyOrigin(testing::parsedUrl("https://vault.lockvale.test/#/vault/items"), rule).isLocal());

  const Result<url::Url> subdomain = locateByOriginHeader(std::string("https://sub.vault.lockvale.test"));
  ASSERT_TRUE(subdomain.ok());
  EXPECT_FALSE(classifyOrigin(*subdomain, rule).isLocal());
  EXPECT_FALSE(classifyOrigin(testing::parsedUrl("https://sub.vault.lockvale.test/app"), rule).isLocal());
}

}  // namespace
}  // namespace lockvale::permissions
