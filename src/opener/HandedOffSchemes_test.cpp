// The handed-off schemes are written once, in C++; the link script and the
// default open pattern are made from that list.

#include "opener/HandedOffSchemes.h"

#include <gtest/gtest.h>

#include <string>

#include "opener/OpenValidator.h"
#include "opener/OpenerLinkScript.h"

namespace lockvale::opener {
namespace {

TEST(HandedOffSchemesTest, TheLinkScriptSendsExactlyThePrefixesOfTheList) {
  const std::string script = openerLinkScript();
  EXPECT_EQ(script.find('@'), std::string::npos) << "a placeholder was left in the script";
  EXPECT_NE(script.find(R"(var sentPrefixes = ["mailto:","tel:","http://","https://"];)"), std::string::npos) << script;
}

TEST(HandedOffSchemesTest, EachPrefixBeginsWithItsSchemeAndAColon) {
  for (const HandedOffScheme& handedOff : kHandedOffSchemes) {
    EXPECT_EQ(std::string(handedOff.prefix).rfind(std::string(handedOff.scheme) + ":", 0), 0u) << handedOff.prefix;
  }
}

// The pattern made from the list is the one named in the open command's
// refusals, character for character.
TEST(HandedOffSchemesTest, TheDefaultOpenPatternIsMadeFromTheList) {
  EXPECT_EQ(defaultOpenPattern(), R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
}

TEST(HandedOffSchemesTest, TheDefaultOpenPatternAcceptsAnAddressOfEveryHandedOffScheme) {
  Result<OpenValidator> validator = buildOpenValidator(OpenerOpenSetting::absent());
  ASSERT_TRUE(validator.ok());
  for (const HandedOffScheme& handedOff : kHandedOffSchemes) {
    const std::string address = std::string(handedOff.prefix) + "example.test";
    EXPECT_TRUE(validator->check(address).ok()) << address;
  }
  EXPECT_FALSE(validator->check("file:///etc/passwd").ok());
}

}  // namespace
}  // namespace lockvale::opener
