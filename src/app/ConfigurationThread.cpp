/*
 * Runs buildAppConfig on a pthread of its own with the stack size kConfigurationThreadStack, and
 * blocks the caller in pthread_join until that thread ends. A ConfigurationJob on the caller's
 * stack carries the two settings in and the optional result out. It stays valid because the caller
 * joins before returning. When building fails, the worker writes the reason and the caller then
 * stops fatally, so a config is returned only on success.
 */
#include "app/ConfigurationThread.h"

#include <pthread.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/FatalStop.h"

namespace lockvale {
namespace {

// Linux refuses a thread name longer than 15 bytes.
constexpr std::string_view kThreadName = "lv-config";
static_assert(kThreadName.size() <= 15);

// The views point at the caller's arguments, which outlive the thread because the caller joins it
// first. result stays empty unless the worker reached the emplace.
struct ConfigurationJob {
  std::string_view vaultHost;
  std::string_view applicationIdentifier;
  std::optional<Result<AppConfig>> result;
};

void* buildConfiguration(void* data) {
  auto* job = static_cast<ConfigurationJob*>(data);
  // data() is NUL-terminated here only because the view spans a whole string literal.
  pthread_setname_np(pthread_self(), kThreadName.data());
  job->result.emplace(buildAppConfig(job->vaultHost, job->applicationIdentifier));
  // What was wrong; the waiting thread then says what it stops on.
  if (!job->result->ok()) writeFatalLine(job->result->error().text);
  return nullptr;
}

}  // namespace

std::shared_ptr<const AppConfig> buildConfigurationOnThread(std::string_view vaultHost,
                                                            std::string_view applicationIdentifier) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConfigurationThreadStack);

  ConfigurationJob job{vaultHost, applicationIdentifier, std::nullopt};
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, buildConfiguration, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    fatalStop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
  }
  pthread_join(thread, nullptr);

  // An empty result covers a worker that ended without storing anything. A failed result was
  // already reported by the worker.
  if (!job.result || !job.result->ok()) {
    fatalStop("the configuration could not be built");
  }
  // The config is held as const, so every holder of the shared pointer gets read-only access.
  return std::make_shared<const AppConfig>(std::move(*job.result).value());
}

}  // namespace lockvale
