#include "mainwindow/WebProcessRecovery.h"

#include <utility>

#include "url/VaultDomain.h"

namespace lockvale::mainwindow {

WebProcessRecovery::WebProcessRecovery(std::string vaultHost, std::string vaultUrl)
    : vaultHost_(std::move(vaultHost)), pageToRestore_(std::move(vaultUrl)), limit_(kAutomaticReloads, kPeriod) {}

void WebProcessRecovery::pageCommitted(const url::Url& address) {
  // Only the vault domain is ever restored: anything else that committed
  // (about:blank, an error page) is not a page of the vault.
  if (url::isVaultDomainHost(address.hostname(), vaultHost_)) pageToRestore_ = address.href();
}

RecoveryStep WebProcessRecovery::processTerminated(RateLimit::TimePoint now) {
  const auto action = limit_.tryTake(now) ? RecoveryStep::Action::Reload : RecoveryStep::Action::AskUser;
  return RecoveryStep{action, pageToRestore_};
}

}  // namespace lockvale::mainwindow
