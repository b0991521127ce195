// Runs the web-platform-tests URL parsing data against the parser: every
// entry is one test case, checked getter by getter.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "url/Url.h"

namespace lockvale::url {
namespace {

// One data entry plus its position among the object entries, used to name the generated test.
struct ConformanceCase {
  std::size_t index = 0;
  nlohmann::json entry;
};

// Failure messages show the entry itself rather than the parameter's bytes.
void PrintTo(const ConformanceCase& c, std::ostream* os) { *os << c.entry.dump(); }

// Returns no cases when the file cannot be opened, and the IsPresent test reports that. Malformed
// JSON makes nlohmann::json::parse throw.
std::vector<ConformanceCase> loadCases() {
  std::ifstream file(LOCKVALE_SOURCE_DIR "/tests/data/wpt-url/urltestdata.json");
  std::vector<ConformanceCase> cases;
  if (!file) return cases;
  const nlohmann::json all = nlohmann::json::parse(file);
  // The index is the count of objects kept so far, so entry_N numbers skip the comment strings and
  // differ from positions in the array.
  for (const nlohmann::json& entry : all) {
    // Plain strings in the array are comments.
    if (entry.is_object()) cases.push_back({cases.size(), entry});
  }
  return cases;
}

std::string caseName(const testing::TestParamInfo<ConformanceCase>& info) {
  return "entry_" + std::to_string(info.param.index);
}

// An entry without "base", or with a null one, is parsed alone. A base that fails to parse becomes
// an error result, which a failure entry counts as the expected failure.
Result<Url> parseEntry(const nlohmann::json& entry) {
  const std::string input = entry.at("input").get<std::string>();
  if (!entry.contains("base") || entry.at("base").is_null()) return parse(input);
  const Result<Url> base = parse(entry.at("base").get<std::string>());
  if (!base) return Error{"base did not parse: " + base.error().text};
  return parse(input, *base);
}

class UrlConformance : public testing::TestWithParam<ConformanceCase> {};

TEST(UrlConformanceData, IsPresent) {
  EXPECT_FALSE(loadCases().empty()) << "tests/data/wpt-url/urltestdata.json is missing or empty";
}

TEST_P(UrlConformance, MatchesExpectedRecord) {
  const nlohmann::json& entry = GetParam().entry;
  SCOPED_TRACE("input: " + entry.at("input").dump() + " base: " + entry.value("base", nlohmann::json()).dump());
  const Result<Url> url = parseEntry(entry);
  // Failure entries only require that parsing fails. The streamed href() is evaluated only when
  // the expectation fails, which is when parsing succeeded.
  if (entry.value("failure", false)) {
    EXPECT_FALSE(url.ok()) << "parsed as " << url->href();
    return;
  }
  // The ASSERT stops here on a parse error, so the getter checks below never read an empty result.
  ASSERT_TRUE(url.ok()) << url.error().text;
  EXPECT_EQ(url->href(), entry.at("href").get<std::string>());
  EXPECT_EQ(url->protocol(), entry.at("protocol").get<std::string>());
  EXPECT_EQ(url->username(), entry.at("username").get<std::string>());
  EXPECT_EQ(url->password(), entry.at("password").get<std::string>());
  EXPECT_EQ(url->host(), entry.at("host").get<std::string>());
  EXPECT_EQ(url->hostname(), entry.at("hostname").get<std::string>());
  EXPECT_EQ(url->port(), entry.at("port").get<std::string>());
  EXPECT_EQ(url->pathname(), entry.at("pathname").get<std::string>());
  EXPECT_EQ(url->search(), entry.at("search").get<std::string>());
  EXPECT_EQ(url->hash(), entry.at("hash").get<std::string>());
  if (entry.contains("origin")) {
    EXPECT_EQ(url->origin().serialize(), entry.at("origin").get<std::string>());
  }
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlConformance, testing::ValuesIn(loadCases()), caseName);

}  // namespace
}  // namespace lockvale::url
