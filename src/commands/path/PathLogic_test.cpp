/*
 * Table-driven GoogleTest cases for the path operations and the base directory lookup.
 * PathNameTest checks basename, dirname, extname and isAbsolute together on each path, and
 * NormalizeTest maps each input to its normalised form. Join and Resolve use direct expectations.
 * BaseDirectoryTest resolves every name in three environments: HOME only, every variable set and
 * absolute, and every variable relative or empty. The third must give the HOME-only answers.
 * Environments come from environmentOf, whose user database home is "/db/home" unless a test
 * passes another.
 */
#include "commands/path/PathLogic.h"

#include <gtest/gtest.h>

#include <map>

#include "testsupport/FakeEnvironment.h"

namespace lockvale::commands {
namespace {

// One row per path, holding the expected answers of all four name functions.
struct NameCase {
  const char* path;
  const char* basename;
  const char* dirname;
  const char* extname;
  bool absolute;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to name a failing row by its
// path alone.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class PathNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PathNameTest, SplitsTheLastComponent) {
  const NameCase& c = GetParam();
  EXPECT_EQ(basename(c.path), c.basename);
  EXPECT_EQ(dirname(c.path), c.dirname);
  EXPECT_EQ(extname(c.path), c.extname);
  EXPECT_EQ(isAbsolute(c.path), c.absolute);
}

// These functions do not normalise: "a/.." has basename ".." and dirname "a", and "file." has the
// extension ".".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathNameTest,
    ::testing::Values(NameCase{"", "", ".", "", false}, NameCase{"/", "", "/", "", true},
                      NameCase{"///", "", "/", "", true}, NameCase{"a", "a", ".", "", false},
                      NameCase{"/a", "a", "/", "", true}, NameCase{"//a", "a", "/", "", true},
                      NameCase{"/a/b/", "b", "/a", "", true}, NameCase{"/a//b//", "b", "/a", "", true},
                      NameCase{"a/b.c/", "b.c", "a", ".c", false},
                      NameCase{"dir/file.tar.gz", "file.tar.gz", "dir", ".gz", false},
                      NameCase{"file.", "file.", ".", ".", false},
                      NameCase{"/home/.bashrc", ".bashrc", "/home", "", true}, NameCase{"..", "..", ".", "", false},
                      NameCase{"...", "...", ".", "", false}, NameCase{"..a.b", "..a.b", ".", ".b", false},
                      NameCase{"a/..", "..", "a", "", false}, NameCase{"./x.y", "x.y", ".", ".y", false}));

TEST(Basename, StripsAGivenExtensionOnlyWhenSomethingRemains) {
  EXPECT_EQ(basename("/a/b.txt", ".txt"), "b");
  EXPECT_EQ(basename("/a/b.txt/", ".txt"), "b");
  EXPECT_EQ(basename("/a/.txt", ".txt"), ".txt");
  // The extension is matched as plain suffix text, so "txt" without its dot leaves the dot behind.
  EXPECT_EQ(basename("/a/b.txt", "txt"), "b.");
  EXPECT_EQ(basename("/a/b.txt", ".md"), "b.txt");
  // An empty extension cuts nothing, even though every name ends with it.
  EXPECT_EQ(basename("/a/b.txt", ""), "b.txt");
}

struct NormalizeCase {
  const char* path;
  const char* normal;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, CollapsesDotsAndSeparators) { EXPECT_EQ(normalize(GetParam().path), GetParam().normal); }

// "./" stays "./": the "." component is dropped, the empty result becomes ".", and the trailing
// separator is restored.
INSTANTIATE_TEST_SUITE_P(Paths, NormalizeTest,
                         ::testing::Values(NormalizeCase{"", "."}, NormalizeCase{".", "."}, NormalizeCase{"./", "./"},
                                           NormalizeCase{"/", "/"}, NormalizeCase{"//", "/"}, NormalizeCase{"/..", "/"},
                                           NormalizeCase{"/../a/./b", "/a/b"}, NormalizeCase{"a//b/./c", "a/b/c"},
                                           NormalizeCase{"a/b/", "a/b/"}, NormalizeCase{"a/b/..", "a"},
                                           NormalizeCase{"a/..", "."}, NormalizeCase{"a/../", "./"},
                                           NormalizeCase{"../a/../..", "../.."}, NormalizeCase{"a/../../b", "../b"},
                                           NormalizeCase{"/a/b/../../..", "/"}, NormalizeCase{"a/.../b", "a/.../b"},
                                           NormalizeCase{"/a/b/c/../../d/", "/a/d/"}));

TEST(Join, JoinsNonEmptyPartsAndNormalises) {
  EXPECT_EQ(join({}), ".");
  EXPECT_EQ(join({"", ""}), ".");
  EXPECT_EQ(join({"a", "b", "c"}), "a/b/c");
  EXPECT_EQ(join({"/a/", "/b", "c/"}), "/a/b/c/");
  EXPECT_EQ(join({"a", "", "..", "b"}), "b");
  // The parts are normalised as one path, so ".." cancels across parts: "a/../../x" gives "../x".
  EXPECT_EQ(join({"a", "../../x"}), "../x");
  // The empty first part is skipped, so nothing comes before "/x" and the result stays absolute.
  EXPECT_EQ(join({"", "/x"}), "/x");
}

TEST(Resolve, AppliesPartsLikeSuccessiveChangesOfDirectory) {
  EXPECT_EQ(resolve({}, "/home/u"), "/home/u");
  EXPECT_EQ(resolve({"a", "b/"}, "/home/u"), "/home/u/a/b");
  EXPECT_EQ(resolve({"a", "/etc", "x"}, "/home/u"), "/etc/x");
  EXPECT_EQ(resolve({"../../../.."}, "/home/u"), "/");
  // A trailing separator on the current directory and "." parts both disappear in normalisation.
  EXPECT_EQ(resolve({"", "."}, "/home/u/"), "/home/u");
  EXPECT_EQ(resolve({"x"}, "relative/dir"), "/relative/dir/x");
  // An empty current directory starts from the root.
  EXPECT_EQ(resolve({"x"}, ""), "/x");
  EXPECT_EQ(resolve({"/"}, "/home/u"), "/");
}

// An environment built from a map; the user database knows "/db/home".
Environment environmentOf(std::map<std::string, std::string> variables, std::string databaseHome = "/db/home") {
  return testsupport::fakeEnvironment(std::move(variables), std::move(databaseHome));
}

struct DirectoryCase {
  const char* name;
  const char* withDefaults;  // HOME=/home/u only
  const char* withXdg;       // every variable set and absolute
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class BaseDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

// Writes absence as "(none)" so that table rows can state it as text.
std::string orNone(const std::optional<std::string>& value) { return value.value_or("(none)"); }

TEST_P(BaseDirectoryTest, FollowsTheXdgRules) {
  const DirectoryCase& c = GetParam();
  // This identifier is a single component, so every app* name resolves.
  const char* id = "app.lockvale.test";
  EXPECT_EQ(orNone(resolveBaseDirectory(c.name, environmentOf({{"HOME", "/home/u"}}), id)), c.withDefaults);
  const Environment xdg = environmentOf({{"HOME", "/home/u"},
                                         {"XDG_CONFIG_HOME", "/x/config"},
                                         {"XDG_DATA_HOME", "/x/data/"},
                                         {"XDG_CACHE_HOME", "/x/cache"},
                                         {"XDG_RUNTIME_DIR", "/run/user/1000"},
                                         {"TMPDIR", "/x/tmp"}});
  EXPECT_EQ(orNone(resolveBaseDirectory(c.name, xdg, id)), c.withXdg);
  // Relative values are ignored as if unset.
  const Environment relative = environmentOf({{"HOME", "/home/u"},
                                              {"XDG_CONFIG_HOME", "x/config"},
                                              {"XDG_DATA_HOME", "./data"},
                                              {"XDG_CACHE_HOME", ""},
                                              {"XDG_RUNTIME_DIR", "run"},
                                              {"TMPDIR", "tmp"}});
  // An empty XDG_CACHE_HOME and a relative TMPDIR or XDG_RUNTIME_DIR must fall back exactly as if
  // they were unset.
  EXPECT_EQ(orNone(resolveBaseDirectory(c.name, relative, id)), c.withDefaults);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BaseDirectoryTest,
    ::testing::Values(
        DirectoryCase{"home", "/home/u", "/home/u"}, DirectoryCase{"config", "/home/u/.config", "/x/config"},
        DirectoryCase{"data", "/home/u/.local/share", "/x/data/"},
        DirectoryCase{"localData", "/home/u/.local/share", "/x/data/"},
        DirectoryCase{"cache", "/home/u/.cache", "/x/cache"}, DirectoryCase{"runtime", "(none)", "/run/user/1000"},
        DirectoryCase{"temp", "/tmp", "/x/tmp"},
        DirectoryCase{"appConfig", "/home/u/.config/app.lockvale.test", "/x/config/app.lockvale.test"},
        DirectoryCase{"appData", "/home/u/.local/share/app.lockvale.test", "/x/data/app.lockvale.test"},
        DirectoryCase{"appLocalData", "/home/u/.local/share/app.lockvale.test", "/x/data/app.lockvale.test"},
        DirectoryCase{"appCache", "/home/u/.cache/app.lockvale.test", "/x/cache/app.lockvale.test"},
        DirectoryCase{"appLog", "/home/u/.local/share/app.lockvale.test/logs", "/x/data/app.lockvale.test/logs"},
        DirectoryCase{"desktop", "(none)", "(none)"}, DirectoryCase{"download", "(none)", "(none)"},
        DirectoryCase{"Home", "(none)", "(none)"}, DirectoryCase{"", "(none)", "(none)"}));

TEST(BaseDirectory, HomeFallsBackToTheUserDatabase) {
  // Without HOME, the user database home is used as the base for "cache".
  EXPECT_EQ(resolveBaseDirectory("cache", environmentOf({}), "id"), "/db/home/.cache");
  EXPECT_EQ(resolveBaseDirectory("home", environmentOf({{"HOME", ""}}), "id"), "/db/home");
  // With no HOME and an empty database home, no base is known, so appData is nullopt.
  EXPECT_EQ(resolveBaseDirectory("appData", environmentOf({}, ""), "id"), std::nullopt);
  // A set XDG_DATA_HOME needs no home at all, even when the database is empty.
  EXPECT_EQ(resolveBaseDirectory("appData", environmentOf({{"XDG_DATA_HOME", "/d"}}, ""), "id"), "/d/id");
  EXPECT_EQ(resolveBaseDirectory("temp", environmentOf({}, ""), "id"), "/tmp");
  // A default Environment has no callbacks, so home is unknown.
  EXPECT_EQ(resolveBaseDirectory("home", Environment{}, "id"), std::nullopt);
}

TEST(BaseDirectory, IdentifierMustBeOneComponent) {
  // With HOME "/", below keeps a single separator after the root: "/.config/id".
  const Environment env = environmentOf({{"HOME", "/"}});
  EXPECT_EQ(resolveBaseDirectory("appConfig", env, "id"), "/.config/id");
  // Each of these identifiers is empty, a dot name, or holds "/", so both app* names refuse it
  // even though the base is known.
  for (const char* identifier : {"", ".", "..", "a/b", "/abs"}) {
    EXPECT_EQ(resolveBaseDirectory("appConfig", env, identifier), std::nullopt) << identifier;
    EXPECT_EQ(resolveBaseDirectory("appLog", env, identifier), std::nullopt) << identifier;
  }
}

}  // namespace
}  // namespace lockvale::commands
