#include "app/ConfigurationThread.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/BuildSettings.h"
#include "shell/FatalStop.h"

namespace lockvale {
namespace {

struct ConfigurationJob {
  std::optional<Result<AppConfig>> result;
};

void* buildConfiguration(void* data) {
  auto* job = static_cast<ConfigurationJob*>(data);
  pthread_setname_np(pthread_self(), "lv-configuration");
  job->result.emplace(buildAppConfig(build::kVaultHost, build::kApplicationIdentifier));
  if (!job->result->ok()) {
    const std::string line = "lockvale-desktop: failed to build the configuration: " + job->result->error().text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const AppConfig> buildConfigurationOnThread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConfigurationThreadStack);

  ConfigurationJob job;
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, buildConfiguration, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    shell::fatalStop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
  }
  pthread_join(thread, nullptr);

  if (!job.result || !job.result->ok()) {
    shell::fatalStop("creating the generated configuration context failed");
  }
  return std::make_shared<const AppConfig>(std::move(*job.result).value());
}

}  // namespace lockvale
