#include "url/VaultDomain.h"

#include <gtest/gtest.h>

#include <string>

namespace lockvale::url {
namespace {

const std::string kVaultHost = "vault.lockvale.test";

struct HostCase {
  const char* host;
  bool inside;
};

void PrintTo(const HostCase& c, std::ostream* out) { *out << '"' << c.host << '"'; }

class VaultDomainHostTable : public ::testing::TestWithParam<HostCase> {};

TEST_P(VaultDomainHostTable, ExactByteRule) {
  EXPECT_EQ(isVaultDomainHost(GetParam().host, kVaultHost), GetParam().inside) << "host \"" << GetParam().host << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, VaultDomainHostTable,
    ::testing::Values(HostCase{"vault.lockvale.test", true}, HostCase{"a.vault.lockvale.test", true},
                      HostCase{"x.y.z.vault.lockvale.test", true},
                      // Longer by only the dot: still "ends with . + vault host".
                      HostCase{".vault.lockvale.test", true},
                      // The vault host as the tail of a longer label.
                      HostCase{"evilvault.lockvale.test", false}, HostCase{"a-vault.lockvale.test", false},
                      // The vault host followed by more labels.
                      HostCase{"vault.lockvale.test.evil.test", false},
                      // A fully qualified spelling with a trailing dot.
                      HostCase{"vault.lockvale.test.", false}, HostCase{"", false}, HostCase{"lockvale.test", false},
                      HostCase{"ault.lockvale.test", false}, HostCase{"vault.lockvale.tes", false},
                      // Case-sensitive: lowering is the URL parser's job.
                      HostCase{"VAULT.lockvale.test", false}, HostCase{"127.0.0.1", false}, HostCase{"[::1]", false}));

}  // namespace
}  // namespace lockvale::url
