/*
 * Tests parseHost on IPv4, IPv6, domain and opaque input through parameterised suites in which
 * each case pairs a raw input with its expected serialisation, or with nullptr when parsing must
 * fail, and expectHost checks every case. Non-opaque cases pass isOpaque false, so they reach
 * address detection and IDNA, while the opaque test passes true. Two further suites check
 * endsInNumber on single labels, and check that domainToAscii's plain-ASCII short cut gives
 * exactly what domainToAsciiThroughIcu gives for the same text.
 */
#include "url/Host.h"

#include <gtest/gtest.h>

#include <string>

#include "url/Idna.h"
#include "url/IdnaTesting.h"

namespace lockvale::url::detail {
namespace {

// Expected serialisation, or nullptr for failure.
struct HostCase {
  // Raw host text handed to parseHost unchanged, still percent-encoded.
  const char* input;
  // A null pointer means the parse has to fail, not produce an empty host.
  const char* expected;
};

// gtest finds this overload by argument-dependent lookup, so a failing parameter is reported by
// its input string instead of as raw struct bytes.
void PrintTo(const HostCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

void expectHost(const Result<std::string>& result, const char* expected) {
  if (expected == nullptr) {
    // gtest builds the streamed message only when the expectation fails, which here means the
    // result is ok, so *result is read only when it holds a value.
    EXPECT_FALSE(result.ok()) << "parsed as " << *result;
  } else {
    // ASSERT_TRUE returns from expectHost on failure, so the comparison below never dereferences a
    // failed result and the error text is shown instead.
    ASSERT_TRUE(result.ok()) << result.error().text;
    EXPECT_EQ(*result, expected);
  }
}

class Ipv4Host : public testing::TestWithParam<HostCase> {};

// isOpaque is false, so every input here goes through the special-host path where numeric hosts
// become IPv4 addresses.
TEST_P(Ipv4Host, ParsesEveryNumberForm) { expectHost(parseHost(GetParam().input, false), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(NumberForms, Ipv4Host,
                         testing::Values(
                             // Each part may be decimal, hexadecimal or octal, mixed freely.
                             HostCase{"10.0.0.1", "10.0.0.1"}, HostCase{"0x0A.0.0.0x1", "10.0.0.1"},
                             HostCase{"012.0.0.01", "10.0.0.1"}, HostCase{"0X0a.00.0.1", "10.0.0.1"},
                             HostCase{"0x", "0.0.0.0"}, HostCase{"0x.0x.0x.0x", "0.0.0.0"}, HostCase{"00", "0.0.0.0"},
                             // Fewer parts: the last one fills the remaining bytes.
                             HostCase{"167772161", "10.0.0.1"}, HostCase{"10.1", "10.0.0.1"},
                             HostCase{"10.0.1", "10.0.0.1"}, HostCase{"10.65535", "10.0.255.255"},
                             HostCase{"0xffffffff", "255.255.255.255"}, HostCase{"037777777777", "255.255.255.255"},
                             // One trailing dot is allowed; more, or too many parts, are not.
                             HostCase{"10.0.0.1.", "10.0.0.1"}, HostCase{"1.2.3.4.5", nullptr},
                             // With two trailing dots the last label is empty, so this is a domain.
                             HostCase{"10.0.0.1..", "10.0.0.1.."},
                             // Out of range, in the last part or an earlier one.
                             HostCase{"4294967296", nullptr}, HostCase{"0x100000000", nullptr},
                             HostCase{"10.16777216", nullptr}, HostCase{"256.0.0.1", nullptr},
                             HostCase{"99999999999999999999999", nullptr},
                             // A digit that the radix does not have.
                             HostCase{"09.0.0.1", nullptr}, HostCase{"0xg.0.0.1", nullptr}, HostCase{"1..2", nullptr}));

struct EndsInNumberCase {
  const char* domain;
  bool expected;
};

class EndsInNumber : public testing::TestWithParam<EndsInNumberCase> {};

TEST_P(EndsInNumber, LooksOnlyAtTheLastLabel) {
  EXPECT_EQ(endsInNumber(GetParam().domain), GetParam().expected) << GetParam().domain;
}

// "example.0xg" is false because g is not a hex digit; "42.example" is false because only the
// final label is looked at.
INSTANTIATE_TEST_SUITE_P(Labels, EndsInNumber,
                         testing::Values(EndsInNumberCase{"example.com", false}, EndsInNumberCase{"example.42", true},
                                         EndsInNumberCase{"example.42.", true}, EndsInNumberCase{"example.0x", true},
                                         EndsInNumberCase{"example.0xbeef", true},
                                         EndsInNumberCase{"example.0xg", false}, EndsInNumberCase{"42.example", false},
                                         EndsInNumberCase{"1a", false}, EndsInNumberCase{".", false},
                                         EndsInNumberCase{"09", true}));

class Ipv6Host : public testing::TestWithParam<HostCase> {};

// Bracketed input is parsed as IPv6 and serialised again with the brackets.
TEST_P(Ipv6Host, SerialisesCompressed) { expectHost(parseHost(GetParam().input, false), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Forms, Ipv6Host,
                         testing::Values(HostCase{"[0:0:0:0:0:0:0:0]", "[::]"}, HostCase{"[0:0:0:0:0:0:0:1]", "[::1]"},
                                         HostCase{"[1:0:0:0:0:0:0:0]", "[1::]"},
                                         // The longest run of zeros is compressed; of equal runs, the first.
                                         HostCase{"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]"},
                                         HostCase{"[1:0:0:2:0:0:3:4]", "[1::2:0:0:3:4]"},
                                         // A single zero piece stays as it is.
                                         HostCase{"[1:2:3:4:5:6:0:8]", "[1:2:3:4:5:6:0:8]"},
                                         HostCase{"[ABCD:0001:00:0::F]", "[abcd:1::f]"},
                                         HostCase{"[::ffff:192.168.0.1]", "[::ffff:c0a8:1]"},
                                         HostCase{"[1:2:3:4:5:6:1.2.3.4]", "[1:2:3:4:5:6:102:304]"},
                                         HostCase{"[::1", nullptr}, HostCase{"[]", nullptr}, HostCase{"[:1]", nullptr},
                                         HostCase{"[1:::2]", nullptr}, HostCase{"[1::2::3]", nullptr},
                                         HostCase{"[1:2:3:4:5:6:7:8:9]", nullptr}, HostCase{"[1:2:3:4:5:6:7]", nullptr},
                                         HostCase{"[12345::]", nullptr}, HostCase{"[::1.2.3]", nullptr},
                                         HostCase{"[::1.2.3.04]", nullptr}, HostCase{"[::1.2.3.256]", nullptr},
                                         HostCase{"[1:2:3:4:5:6:7:1.2.3.4]", nullptr}, HostCase{"[1:]", nullptr}));

class DomainHost : public testing::TestWithParam<HostCase> {};

// A domain that ends in a number, such as "example.1", must parse as IPv4 or fail, while
// "example.0x1g" stays a domain because its last label is not a number.
TEST_P(DomainHost, ProcessesThroughIdnaAndChecksCodePoints) {
  expectHost(parseHost(GetParam().input, false), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Domains, DomainHost,
                         testing::Values(HostCase{"Vault.LockVale.App", "vault.lockvale.app"},
                                         HostCase{"b\xC3\xBC"
                                                  "cher.example",
                                                  "xn--bcher-kva.example"},
                                         HostCase{"XN--BCHER-KVA.example", "xn--bcher-kva.example"},
                                         // Percent-encoded bytes are decoded before IDNA, so they can spell
                                         // a dot, an address, or a forbidden code point.
                                         HostCase{"vault%2Elockvale.app", "vault.lockvale.app"},
                                         HostCase{"%31%30.0.0.1", "10.0.0.1"}, HostCase{"a%20b", nullptr},
                                         HostCase{"a%25b", nullptr}, HostCase{"%C3%BC.example", "xn--tda.example"},
                                         HostCase{"%FF.example", nullptr},
                                         // Hyphen placement and label length do not matter here.
                                         HostCase{"-vault-.example", "-vault-.example"},
                                         HostCase{"ab--cd.example", "ab--cd.example"}, HostCase{"a..b", "a..b"},
                                         HostCase{"xn--a.example", nullptr}, HostCase{"a<b", nullptr},
                                         HostCase{"a^b", nullptr}, HostCase{"example.0x1g", "example.0x1g"},
                                         HostCase{"example.1", nullptr}));

// The short cut for plain ASCII must give what ICU gives for the same text.
class AsciiShortCut : public testing::TestWithParam<const char*> {};

// The status is asserted first, so *full is compared only when both calls succeeded; the message
// shows the short cut's value or its error.
TEST_P(AsciiShortCut, AgreesWithIcu) {
  const Result<std::string> fast = domainToAscii(GetParam());
  const Result<std::string> full = domainToAsciiThroughIcu(GetParam());
  ASSERT_EQ(fast.ok(), full.ok()) << (fast ? *fast : fast.error().text);
  if (fast) {
    EXPECT_EQ(*fast, *full);
  }
}

// Inputs cover case folding, empty labels, the empty string, forbidden code points (space, %, DEL,
// C0 controls) and a label far over the DNS limit, whose length error ICU reports but
// domainToAscii ignores.
INSTANTIATE_TEST_SUITE_P(
    Hosts, AsciiShortCut,
    testing::Values("vault.lockvale.app", "VAULT.LockVale.APP", "a_b.example", "-x-.y", "ab--cd", "a..b", ".", "x.",
                    "a*b.example", "0xFF", "localhost", "1.2.3.4", "a~b", "a!b$c&d'e(f)g*h+i,j;k=l", "a\"b", "a`b{c}",
                    "", "a b", "a%b",
                    "a\x7f"
                    "b",
                    "a\x01"
                    "b",
                    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example"));

// Opaque hosts keep their case, percent-encode non-ASCII and C0 bytes, leave existing escapes such
// as %2F alone, reject forbidden host code points such as space and |, and still parse a bracketed
// IPv6 address.
TEST(OpaqueHost, KeepsCaseAndEncodesOnlyControlsAndNonAscii) {
  expectHost(parseHost("Vault.Example", true), "Vault.Example");
  expectHost(parseHost("caf\xC3\xA9", true), "caf%C3%A9");
  expectHost(parseHost("a%2Fb", true), "a%2Fb");
  expectHost(parseHost("a\x01"
                       "b",
                       true),
             "a%01b");
  expectHost(parseHost("a b", true), nullptr);
  expectHost(parseHost("a|b", true), nullptr);
  expectHost(parseHost("[::1]", true), "[::1]");
}

}  // namespace
}  // namespace lockvale::url::detail
