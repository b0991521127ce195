/*
 * Checks the argument readers through the exact error texts they produce and the values they
 * return. A table of ErrorCase entries pairs each reader, wrapped by `reader` into one common
 * signature with the command fixed to "open", with a member of the shared kArgs object and the
 * text expected, "" meaning success. A parameterized test compares each entry. Further tests cover
 * returned values, non-object arguments, how found strings are quoted, NUL refusal for C strings,
 * and reasons supplied by a handler.
 */
#include "bridge/Arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace lockvale::bridge {
namespace {

using nlohmann::json;

// "huge" is the largest unsigned 64-bit value and lies beyond int64_t; "max" is INT64_MAX, the
// largest integer accepted. "one" is parsed as a float, so the integer reader refuses it.
const json kArgs = json::parse(R"({
  "text": "x", "empty": "", "five": 5, "minus": -5, "half": 1.5, "one": 1.0, "yes": true,
  "none": null, "list": ["a", "b"], "mixed": ["a", 2], "object": {"a": 1},
  "huge": 18446744073709551615, "max": 9223372036854775807
})");

// Reads one argument and gives the error text, or "" on success.
using Read = std::function<std::string(const json&, std::string_view)>;

// Folds a result into one string so that success and every failure compare with a single
// EXPECT_EQ.
template <typename T>
std::string errorOf(const Result<T>& result) {
  return result.ok() ? "" : result.error().text;
}

// `reader` labels the case in test output only; `error` is the whole expected text, "" when the
// read must succeed.
struct ErrorCase {
  const char* reader;
  Read read;
  const char* name;
  const char* error;
};

// Lets gtest name a failing parameter by reader and member, since the std::function inside cannot
// be printed meaningfully.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.reader << " " << c.name; }

// T is deduced from the reader's return type, so a single wrapper serves every required and
// optional reader.
template <typename T>
Read reader(Result<T> (*f)(const json&, std::string_view, std::string_view)) {
  return [f](const json& a, std::string_view n) { return errorOf(f(a, n, "open")); };
}

class ArgumentErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ArgumentErrorTest, GivesTheGenericText) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(c.read(kArgs, c.name), c.error);
}

// Relies on adjacent string literals joining, so `name` must be a literal.
#define PREFIX(name) "invalid args `" name "` for command `open`: "

// The cases cover success, an absent key, null, and each kind of wrong type for every reader,
// including the float 1.0 and the out-of-range "huge" for integers, which "number" accepts.
INSTANTIATE_TEST_SUITE_P(
    Readers, ArgumentErrorTest,
    ::testing::Values(
        ErrorCase{"string", reader(requiredString), "text", ""},
        ErrorCase{"string", reader(requiredString), "empty", ""},
        ErrorCase{"string", reader(requiredString), "absent",
                  PREFIX("absent") "command open missing required key absent"},
        ErrorCase{"string", reader(requiredString), "none", PREFIX("none") "invalid type: null, expected a string"},
        ErrorCase{"string", reader(requiredString), "five",
                  PREFIX("five") "invalid type: integer `5`, expected a string"},
        ErrorCase{"string", reader(requiredString), "yes",
                  PREFIX("yes") "invalid type: boolean `true`, expected a string"},
        ErrorCase{"string", reader(requiredString), "list", PREFIX("list") "invalid type: array, expected a string"},
        ErrorCase{"string", reader(requiredString), "object",
                  PREFIX("object") "invalid type: object, expected a string"},
        ErrorCase{"optional string", reader(optionalString), "absent", ""},
        ErrorCase{"optional string", reader(optionalString), "none", ""},
        ErrorCase{"optional string", reader(optionalString), "half",
                  PREFIX("half") "invalid type: floating point `1.5`, expected a string"},
        ErrorCase{"integer", reader(requiredInteger), "minus", ""},
        ErrorCase{"integer", reader(requiredInteger), "max", ""},
        ErrorCase{"integer", reader(requiredInteger), "text",
                  PREFIX("text") "invalid type: string \"x\", expected an integer"},
        ErrorCase{"integer", reader(requiredInteger), "half",
                  PREFIX("half") "invalid type: floating point `1.5`, expected an integer"},
        ErrorCase{"integer", reader(requiredInteger), "one",
                  PREFIX("one") "invalid type: floating point `1.0`, expected an integer"},
        ErrorCase{"integer", reader(requiredInteger), "huge",
                  PREFIX("huge") "invalid value: integer `18446744073709551615`, expected an integer"},
        ErrorCase{"integer", reader(requiredInteger), "absent",
                  PREFIX("absent") "command open missing required key absent"},
        ErrorCase{"optional integer", reader(optionalInteger), "none", ""},
        ErrorCase{"optional integer", reader(optionalInteger), "yes",
                  PREFIX("yes") "invalid type: boolean `true`, expected an integer"},
        ErrorCase{"number", reader(requiredNumber), "five", ""},
        ErrorCase{"number", reader(requiredNumber), "huge", ""},
        ErrorCase{"number", reader(requiredNumber), "text",
                  PREFIX("text") "invalid type: string \"x\", expected a number"},
        ErrorCase{"optional number", reader(optionalNumber), "list",
                  PREFIX("list") "invalid type: array, expected a number"},
        ErrorCase{"boolean", reader(requiredBoolean), "yes", ""},
        ErrorCase{"boolean", reader(requiredBoolean), "five",
                  PREFIX("five") "invalid type: integer `5`, expected a boolean"},
        ErrorCase{"boolean", reader(requiredBoolean), "none", PREFIX("none") "invalid type: null, expected a boolean"},
        ErrorCase{"optional boolean", reader(optionalBoolean), "absent", ""},
        ErrorCase{"string list", reader(requiredStringList), "list", ""},
        ErrorCase{"string list", reader(requiredStringList), "text",
                  PREFIX("text") "invalid type: string \"x\", expected a sequence"},
        ErrorCase{"string list", reader(requiredStringList), "mixed",
                  PREFIX("mixed") "invalid type: integer `2`, expected a string"},
        ErrorCase{"string list", reader(requiredStringList), "none",
                  PREFIX("none") "invalid type: null, expected a sequence"},
        ErrorCase{"string list", reader(requiredStringList), "absent",
                  PREFIX("absent") "command open missing required key absent"},
        ErrorCase{"optional string list", reader(optionalStringList), "none", ""},
        ErrorCase{"optional string list", reader(optionalStringList), "object",
                  PREFIX("object") "invalid type: object, expected a sequence"}));

// Dereferencing assumes success; a failing read would make these lines crash instead of reporting.
TEST(Arguments, ReturnsTheValues) {
  EXPECT_EQ(*requiredString(kArgs, "text", "open"), "x");
  EXPECT_EQ(*optionalString(kArgs, "text", "open"), std::optional<std::string>("x"));
  EXPECT_EQ(*optionalString(kArgs, "none", "open"), std::nullopt);
  EXPECT_EQ(*requiredInteger(kArgs, "minus", "open"), -5);
  EXPECT_EQ(*requiredInteger(kArgs, "max", "open"), INT64_MAX);
  EXPECT_EQ(*optionalInteger(kArgs, "five", "open"), std::optional<std::int64_t>(5));
  EXPECT_DOUBLE_EQ(*requiredNumber(kArgs, "half", "open"), 1.5);
  EXPECT_DOUBLE_EQ(*requiredNumber(kArgs, "five", "open"), 5.0);
  EXPECT_EQ(*requiredBoolean(kArgs, "yes", "open"), true);
  EXPECT_EQ(*optionalBoolean(kArgs, "absent", "open"), std::nullopt);
  EXPECT_EQ(*requiredStringList(kArgs, "list", "open"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*optionalStringList(kArgs, "absent", "open"), std::nullopt);
}

TEST(Arguments, NonObjectArgumentsHaveNoMembers) {
  // An array has no members, so even the key "0" is reported as missing rather than read as an
  // index.
  EXPECT_EQ(requiredString(json::array({"x"}), "0", "join").error().text,
            "invalid args `0` for command `join`: command join missing required key 0");
  EXPECT_TRUE(optionalString(json(nullptr), "text", "join").ok());
}

TEST(Arguments, FoundStringsAreQuotedAndEscaped) {
  // The \xff byte is not valid UTF-8; the expected text shows inner quotes escaped and that byte
  // replaced by the UTF-8 replacement character.
  const json args = {{"s", "a \"q\" \xff"}};
  EXPECT_EQ(
      requiredInteger(args, "s", "resolve").error().text,
      "invalid args `s` for command `resolve`: invalid type: string \"a \\\"q\\\" \xef\xbf\xbd\", expected an integer");
}

// Text bound for a C interface: a NUL anywhere is refused with its index,
// everything else reads as the plain string readers read it.
TEST(Arguments, CStringsRefuseNulWhereverItIs) {
  const json args = json::parse(R"({
    "plain": "/home/a/icon.png", "empty": "", "lead": "\u0000/etc/passwd", "middle": "small.png\u0000.txt",
    "tail": "title\u0000", "escaped": "back\\u0000slash", "none": null, "five": 5
  })");
  struct Case {
    const char* name;
    const char* error;  // "" when accepted
  };
  // The expected indices count the characters before the NUL: "lead" 0, "small.png" 9, "title" 5.
  const Case cases[] = {
      {"plain", ""},
      {"empty", ""},
      // A backslash followed by "u0000" is six characters, no NUL.
      {"escaped", ""},
      {"lead",
       PREFIX(
           "lead") "invalid value: string holds a NUL character at index 0, which a path, name or label cannot hold"},
      {"middle",
       PREFIX(
           "middle") "invalid value: string holds a NUL character at index 9, which a path, name or label cannot hold"},
      {"tail",
       PREFIX(
           "tail") "invalid value: string holds a NUL character at index 5, which a path, name or label cannot hold"},
      {"five", PREFIX("five") "invalid type: integer `5`, expected a string"},
  };
  // Every name here is present, so the required and optional readers must agree on each case.
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf(requiredCString(args, c.name, "open")), c.error) << c.name;
    EXPECT_EQ(errorOf(optionalCString(args, c.name, "open")), c.error) << c.name;
  }
  EXPECT_EQ(*requiredCString(args, "escaped", "open"), "back\\u0000slash");
  // An optional C string lets null and an absent key through as nullopt, as plain optional strings
  // do.
  EXPECT_EQ(*optionalCString(args, "none", "open"), std::nullopt);
  EXPECT_EQ(*optionalCString(args, "absent", "open"), std::nullopt);
  EXPECT_EQ(errorOf(requiredCString(args, "absent", "open")),
            PREFIX("absent") "command open missing required key absent");
}

TEST(Arguments, HandlerReasons) {
  // A handler's own reason gets the same prefix and nothing else.
  EXPECT_EQ(invalidArgument("path", "open", "not a URL").text, "invalid args `path` for command `open`: not a URL");
}

}  // namespace
}  // namespace lockvale::bridge
