/*
 * Tests the launcher list, its printable command line and the platform probes that choose it. One
 * table fixes the exact order and arguments of the launcher list with and without WSL, including
 * an address that must stay one argument. A second table feeds simulated kernel, cgroup and marker
 * files through FakeFiles::view into PlatformProbes and detectContainer. It checks the WSL and
 * container answers, and that wslview heads the list only when the WSL answer holds. Further tests
 * check that CachedProbe computes once across threads, that systemProbeFiles reads real files byte
 * for byte, and that the process-wide answers match fresh probes.
 */
#include "opener/Launchers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "testsupport/TemporaryDirectory.h"

namespace lockvale::opener {

// Found by GoogleTest through argument-dependent lookup.
void PrintTo(const Launcher& launcher, std::ostream* out) { *out << commandLine(launcher); }

namespace {

// One row of the launcher table; name becomes the test-name suffix through the lambda at the end
// of the instantiation, so it must be unique and made only of letters, digits and underscores.
struct ListCase {
  const char* name;
  std::string address;
  // Handed straight to buildLauncherList, so no probe runs in this table.
  bool underWsl;
  // Compared with == against the whole result, so the order, each program and every argument must
  // match.
  std::vector<Launcher> expected;
};

// An address a shell would split or expand: a space, quotes, command substitution, backticks,
// separators and a glob.
const std::string kTricky = "https://example.test/a b?q=\"x\"&y='z'$(touch pwned)`id`;|*";

class LauncherListTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(LauncherListTable, OrderAndArgumentsAreExact) {
  const ListCase& c = GetParam();
  // On a mismatch, each Launcher is printed through the PrintTo above as its joined command line.
  EXPECT_EQ(buildLauncherList(c.address, c.underWsl), c.expected);
}

// In each row the address is the last argument and gio alone takes a leading subcommand. Under
// WSL, wslview is prepended and the other four follow in the same order.
INSTANTIATE_TEST_SUITE_P(Cases, LauncherListTable,
                         ::testing::Values(ListCase{"OutsideWsl",
                                                    "https://example.test/",
                                                    false,
                                                    {{"xdg-open", {"https://example.test/"}},
                                                     {"gio", {"open", "https://example.test/"}},
                                                     {"gnome-open", {"https://example.test/"}},
                                                     {"kde-open", {"https://example.test/"}}}},
                                           ListCase{"UnderWslWslviewFirst",
                                                    "mailto:someone@example.test",
                                                    true,
                                                    {{"wslview", {"mailto:someone@example.test"}},
                                                     {"xdg-open", {"mailto:someone@example.test"}},
                                                     {"gio", {"open", "mailto:someone@example.test"}},
                                                     {"gnome-open", {"mailto:someone@example.test"}},
                                                     {"kde-open", {"mailto:someone@example.test"}}}},
                                           // Shell syntax in the address stays one untouched argument.
                                           ListCase{"AddressKeptVerbatim",
                                                    kTricky,
                                                    false,
                                                    {{"xdg-open", {kTricky}},
                                                     {"gio", {"open", kTricky}},
                                                     {"gnome-open", {kTricky}},
                                                     {"kde-open", {kTricky}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// No quoting is added, and an empty argument list gives the bare program name with no trailing
// space.
TEST(CommandLine, JoinsProgramAndArgumentsWithSpaces) {
  EXPECT_EQ(commandLine({"gio", {"open", "https://example.test/"}}), "gio open https://example.test/");
  EXPECT_EQ(commandLine({"xdg-open", {}}), "xdg-open");
}

}  // namespace

// --- The probes ---

namespace {

// A simulated file system: readable files with their text, and paths that
// merely exist.
struct FakeFiles {
  // Path to full file text; a readable path also counts as existing.
  std::map<std::string, std::string> readable;
  // Paths that exist but cannot be read, such as a marker file; readFile gives nullopt for them.
  std::set<std::string> present;

  // Both lambdas capture this, so the returned ProbeFiles sees later edits to the maps and must
  // not outlive this FakeFiles.
  ProbeFiles view() const {
    return ProbeFiles{[this](const std::string& path) -> std::optional<std::string> {
                        const auto it = readable.find(path);
                        if (it == readable.end()) return std::nullopt;
                        return it->second;
                      },
                      [this](const std::string& path) { return present.count(path) || readable.count(path); }};
  }
};

// The paths the probes are expected to consult: the kernel release and version text for WSL, and
// the process cgroup list and a marker file for containers.
const char* const kOsRelease = "/proc/sys/kernel/osrelease";
const char* const kVersion = "/proc/version";
const char* const kCgroup = "/proc/self/cgroup";
const char* const kDockerEnv = "/.dockerenv";

// Texts shaped like real ones: the plain kernel text lacks the WSL marker, the WSL texts carry it
// in lower and capitalised case, and the container cgroup list names a container runtime path.
const std::string kDebianRelease = "6.1.0-18-amd64\n";
const std::string kDebianVersion =
    "Linux version 6.1.0-18-amd64 (debian-kernel@lists.debian.org) (gcc-12 (Debian 12.2.0-14))\n";
const std::string kWsl2Release = "5.15.153.1-microsoft-standard-WSL2\n";
const std::string kWsl1Version = "Linux version 4.4.0-19041-Microsoft (Microsoft@Microsoft.com) (gcc version 5.4.0)\n";
const std::string kHostCgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
const std::string kDockerCgroup = "12:cpuset:/docker/3f2a9c1b\n0::/\n";

// files is held by value in the parameter, and view() points into that copy.
struct ProbeCase {
  const char* name;
  FakeFiles files;
  bool expectWsl;
  bool expectContainer;
};

// Prints only the name, since FakeFiles has no printer and the test framework would otherwise dump
// raw object bytes.
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class ProbeTable : public ::testing::TestWithParam<ProbeCase> {};

// The probes the program asks, over simulated files: on a plain kernel
// outside a container neither holds.
TEST_P(ProbeTable, DetectsWslAndContainer) {
  const ProbeCase& c = GetParam();
  // The view captures the parameter's FakeFiles, which GetParam keeps alive for the whole test.
  PlatformProbes probes(c.files.view());
  EXPECT_EQ(probes.underWsl(), c.expectWsl);
  EXPECT_EQ(probes.inContainer(), c.expectContainer);
  // The free function over a fresh view must agree with the member over its own view.
  EXPECT_EQ(detectContainer(c.files.view()), c.expectContainer);
}

// The launcher list follows the probes: wslview heads it exactly when the
// WSL probe holds.
TEST_P(ProbeTable, WslviewHeadsTheLauncherListOnlyUnderWsl) {
  const ProbeCase& c = GetParam();
  const std::vector<Launcher> list =
      buildLauncherList("https://example.test/", PlatformProbes(c.files.view()).underWsl());
  // ASSERT, so front() is never called on an empty list.
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().program, c.expectWsl ? "wslview" : "xdg-open");
  // From index 1 on, wslview must not appear again, so it is never both the first choice and a
  // fallback.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_NE(list[i].program, "wslview");
}

// Rows with a container marker expect no WSL even on a WSL kernel, so the container answer
// overrides the kernel text. NothingReadable has every file missing, and both probes answer false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeTable,
    ::testing::Values(
        ProbeCase{"PlainLinux",
                  {{{kOsRelease, kDebianRelease}, {kVersion, kDebianVersion}, {kCgroup, kHostCgroup}}, {}},
                  false,
                  false},
        ProbeCase{"NothingReadable", {}, false, false},
        ProbeCase{"Wsl2KernelRelease", {{{kOsRelease, kWsl2Release}, {kCgroup, kHostCgroup}}, {}}, true, false},
        // Release text "Microsoft" with a capital letter still counts.
        ProbeCase{"Wsl1CapitalisedRelease", {{{kOsRelease, "4.4.0-19041-Microsoft\n"}}, {}}, true, false},
        // The version file is consulted when the release file is unreadable...
        ProbeCase{"VersionOnlyWhenReleaseUnreadable", {{{kVersion, kWsl1Version}}, {}}, true, false},
        // ...and when the release file is readable but says nothing.
        ProbeCase{
            "VersionWhenReleaseSilent", {{{kOsRelease, kDebianRelease}, {kVersion, kWsl1Version}}, {}}, true, false},
        ProbeCase{"DockerEnvOnWslKernel", {{{kOsRelease, kWsl2Release}}, {kDockerEnv}}, false, true},
        ProbeCase{"DockerCgroupOnWslKernel", {{{kOsRelease, kWsl2Release}, {kCgroup, kDockerCgroup}}, {}}, false, true},
        ProbeCase{"DockerEnvOnPlainKernel", {{{kOsRelease, kDebianRelease}}, {kDockerEnv}}, false, true},
        // The cgroup test is case-sensitive: "DOCKER" is no container marker.
        ProbeCase{
            "UpperCaseDockerIsNoMarker", {{{kOsRelease, kWsl2Release}, {kCgroup, "0::/DOCKER\n"}}, {}}, true, false},
        // "microsoft" must come from the kernel files, not from the cgroup.
        ProbeCase{"MicrosoftElsewhereIsNoWsl",
                  {{{kOsRelease, kDebianRelease}, {kCgroup, "0::/microsoft\n"}}, {}},
                  false,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// Eight threads ask at once; the counter must end at 1, so the computation is shared, not repeated
// per thread, and the later flip of marker must not reach the cached answer.
TEST(CachedProbe, ComputesOnceAcrossThreadsAndIgnoresLaterChanges) {
  std::atomic<bool> marker{true};
  std::atomic<int> computations{0};
  CachedProbe probe([&] {
    ++computations;
    return marker.load();
  });

  std::vector<std::thread> askers;
  // char rather than bool: each thread writes its own element, whereas a vector of bool packs bits
  // and concurrent writes to it would race.
  std::vector<char> answers(8, 0);
  for (size_t i = 0; i < answers.size(); ++i) {
    askers.emplace_back([&, i] { answers[i] = probe.value(); });
  }
  for (std::thread& asker : askers) asker.join();
  for (char answer : answers) EXPECT_TRUE(answer);

  marker = false;  // the probed state changes after the first use
  EXPECT_TRUE(probe.value());
  EXPECT_EQ(computations.load(), 1);
}

class SystemProbeFilesTest : public ::testing::Test {
 protected:
  // dir_ is declared after scratch_, so it is initialised from the already constructed directory.
  testsupport::TemporaryDirectory scratch_{"lv-probe"};
  const std::filesystem::path dir_ = scratch_.path();
};

TEST_F(SystemProbeFilesTest, ReadsWholeFilesAndReportsMissingOnes) {
  // raw holds an embedded NUL; subtracting one drops only the literal's terminator, so text keeps
  // the NUL and the bytes after it, and the read must return them all.
  const char raw[] = "line one\nline two with \0 byte\n";
  const std::string text(raw, sizeof raw - 1);
  const std::filesystem::path file = dir_ / "osrelease";
  // The temporary stream is flushed and closed at the end of this statement, before the reads
  // below.
  std::ofstream(file, std::ios::binary) << text;

  const ProbeFiles files = systemProbeFiles();
  EXPECT_EQ(files.readFile(file.string()), text);
  EXPECT_EQ(files.readFile((dir_ / "missing").string()), std::nullopt);
  EXPECT_TRUE(files.exists(file.string()));
  // A directory counts as existing, so exists is not limited to regular files.
  EXPECT_TRUE(files.exists(dir_.string()));
  EXPECT_FALSE(files.exists((dir_ / "missing").string()));
}

// Both answers are kept from their first use: a container marker or a
// kernel text that appears later changes neither.
TEST(PlatformProbesTest, AnswersAreKeptFromTheFirstUse) {
  // files is a local whose view captures it by pointer, so the edits below are visible to the
  // probes; the assertions check that the probes ignore them.
  FakeFiles files{{{kOsRelease, kWsl2Release}}, {}};
  PlatformProbes probes(files.view());
  EXPECT_TRUE(probes.underWsl());
  // inContainer has not been asked yet, yet the marker added here is not seen: the first underWsl
  // call already settled the container answer.
  files.present.insert(kDockerEnv);
  EXPECT_FALSE(probes.inContainer());
  EXPECT_TRUE(probes.underWsl());

  FakeFiles plain{{{kOsRelease, kDebianRelease}}, {}};
  PlatformProbes later(plain.view());
  EXPECT_FALSE(later.inContainer());
  EXPECT_FALSE(later.underWsl());
  // underWsl was already asked above; a WSL release text written afterwards must not change its
  // answer.
  plain.readable[kOsRelease] = kWsl2Release;
  EXPECT_FALSE(later.underWsl());
}

// The process-wide answers are those of the probes over the real files.
TEST(ProcessProbes, AgreeWithTheRealFiles) {
  // Compares the cached process-wide answers with a fresh probe over the same files, which only
  // agree if those files stay unchanged during the run.
  PlatformProbes fresh(systemProbeFiles());
  EXPECT_EQ(runningInContainer(), fresh.inContainer());
  EXPECT_EQ(runningUnderWsl(), fresh.underWsl());
}

}  // namespace

}  // namespace lockvale::opener
