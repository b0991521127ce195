/*
 * Checks decodeEnvelope and encodeReply from the outside, with no state shared between tests. A
 * table of malformed request texts, each paired with the exact error text expected, runs through
 * one parameterized test, and the table's rows show which check wins when a text fails several.
 * Separate tests cover a well-formed request, the nesting limit at its edge, Unicode escapes, and
 * reply encoding, including the replacement of invalid UTF-8.
 */
#include "bridge/Envelope.h"

#include <gtest/gtest.h>

namespace lockvale::bridge {
namespace {

using nlohmann::json;

// One row of the table: label names the case in test output, text goes to decodeEnvelope
// unchanged, and error must equal the Error's text exactly.
struct MalformedCase {
  const char* label;
  std::string text;
  const char* error;
};

// Found by gtest through argument-dependent lookup, so failure output shows the short label
// instead of the text, which for "too large" is over 4 MiB of spaces.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

class MalformedEnvelopeTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedEnvelopeTest, IsAnErrorWithAClearText) {
  const MalformedCase& c = GetParam();
  const Result<Envelope> decoded = decodeEnvelope(c.text);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().text, c.error);
}

// nested(3) gives "[[[]]]": depth empty arrays, each inside the previous one.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Size is checked before parsing: "too large" is all spaces and would otherwise be "not JSON". Raw
// surrogate bytes fail the UTF-8 check, while an escaped lone surrogate fails the parser. In "too
// deep" the request, "args" and 200 arrays make 202 levels against the bound of 128.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MalformedEnvelopeTest,
    ::testing::Values(
        MalformedCase{"empty", "", "request is not JSON"},
        MalformedCase{"garbage", "cmd=app/name", "request is not JSON"},
        MalformedCase{"truncated", R"({"key":"k","cmd":"app/name")", "request is not JSON"},
        MalformedCase{"trailing text", R"({"key":"k","cmd":"app/name"} x)", "request is not JSON"},
        MalformedCase{"comment", R"({"key":"k",/*c*/"cmd":"app/name"})", "request is not JSON"},
        MalformedCase{"number overflow", R"({"key":"k","cmd":"a/b","args":{"n":1e999}})", "request is not JSON"},
        MalformedCase{"array", R"(["k","app/name"])", "request is not a JSON object"},
        MalformedCase{"string", R"("app/name")", "request is not a JSON object"},
        MalformedCase{"null", "null", "request is not a JSON object"},
        MalformedCase{"missing key", R"({"cmd":"app/name"})", "request lacks \"key\""},
        MalformedCase{"numeric key", R"({"key":5,"cmd":"app/name"})", "request \"key\" is not a string"},
        MalformedCase{"missing cmd", R"({"key":"k"})", "request lacks \"cmd\""},
        MalformedCase{"null cmd", R"({"key":"k","cmd":null})", "request \"cmd\" is not a string"},
        MalformedCase{"empty cmd", R"({"key":"k","cmd":""})", "request \"cmd\" is empty"},
        MalformedCase{"array args", R"({"key":"k","cmd":"a/b","args":[]})", "request \"args\" is not an object"},
        MalformedCase{"null args", R"({"key":"k","cmd":"a/b","args":null})", "request \"args\" is not an object"},
        MalformedCase{"invalid UTF-8 in a string", "{\"key\":\"k\xff\",\"cmd\":\"a/b\"}", "request is not valid UTF-8"},
        MalformedCase{"encoded surrogate", "{\"key\":\"\xed\xa0\x80\",\"cmd\":\"a/b\"}", "request is not valid UTF-8"},
        MalformedCase{"lone escaped surrogate", R"({"key":"\ud800","cmd":"a/b"})", "request is not JSON"},
        MalformedCase{"too deep", R"({"key":"k","cmd":"a/b","args":{"x":)" + nested(200) + "}}",
                      "request nested too deeply"},
        MalformedCase{"too large", std::string(kMaxEnvelopeBytes + 1, ' '), "request larger than 4 MiB"}));

// The unknown member "extra" is dropped, while a null inside args is kept as it is.
TEST(DecodeEnvelope, ReadsKeyCommandAndArguments) {
  const Result<Envelope> decoded =
      decodeEnvelope(R"({"key":"run-1","cmd":"opener/open","args":{"path":"https://x.test/","with":null},"extra":1})");
  ASSERT_TRUE(decoded.ok()) << decoded.error().text;
  EXPECT_EQ(decoded->key, "run-1");
  EXPECT_EQ(decoded->command, "opener/open");
  EXPECT_EQ(decoded->args, json::parse(R"({"path":"https://x.test/","with":null})"));
}

// Surrounding whitespace and any member order are accepted, and an empty key passes: only "cmd" is
// checked for emptiness.
TEST(DecodeEnvelope, AbsentArgumentsAreAnEmptyObject) {
  const Result<Envelope> decoded = decodeEnvelope(R"(  {"cmd":"show","key":""} )");
  ASSERT_TRUE(decoded.ok()) << decoded.error().text;
  EXPECT_EQ(decoded->key, "");
  EXPECT_TRUE(decoded->args.is_object());
  EXPECT_TRUE(decoded->args.empty());
}

// The brackets and the escaped quote inside "s" must come back unchanged, which also shows that
// they were not counted as nesting.
TEST(DecodeEnvelope, AcceptsTheNestingLimitAndEscapedText) {
  // Brackets inside strings do not count towards the nesting.
  // The request object and "args" take two of the levels.
  const std::string args = R"({"x":)" + nested(kMaxEnvelopeDepth - 2) + R"(,"s":"[[[[{{{{\"[["})";
  const Result<Envelope> decoded = decodeEnvelope(R"({"key":"k","cmd":"a/b","args":)" + args + "}");
  ASSERT_TRUE(decoded.ok()) << decoded.error().text;
  EXPECT_EQ(decoded->args["s"], "[[[[{{{{\"[[");
  // With kMaxEnvelopeDepth at 128, the 126 arrays above give 2 + 126 = 128 levels and are
  // accepted; 127 arrays here give 129 and are refused.
  const Result<Envelope> deeper =
      decodeEnvelope(R"({"key":"k","cmd":"a/b","args":{"x":)" + nested(kMaxEnvelopeDepth - 1) + "}}");
  ASSERT_FALSE(deeper.ok());
  EXPECT_EQ(deeper.error().text, "request nested too deeply");
}

TEST(DecodeEnvelope, KeepsUnicodeText) {
  const Result<Envelope> decoded =
      decodeEnvelope(R"({"key":"k","cmd":"a/b","args":{"t":"\u00fcber \u2014 \ud83d\ude00"}})");
  ASSERT_TRUE(decoded.ok()) << decoded.error().text;
  EXPECT_EQ(decoded->args["t"],
            "\xc3\xbc"
            "ber \xe2\x80\x94 \xf0\x9f\x98\x80");
}

// Replies are compact, with "ok" first; a quote and a newline in an error's text come out
// JSON-escaped.
TEST(EncodeReply, WrapsValueOrError) {
  EXPECT_EQ(encodeReply(json("Lockvale")), R"({"ok":true,"value":"Lockvale"})");
  EXPECT_EQ(encodeReply(json(nullptr)), R"({"ok":true,"value":null})");
  EXPECT_EQ(encodeReply(json::parse(R"({"b":[1,2.5,true]})")), R"({"ok":true,"value":{"b":[1,2.5,true]}})");
  EXPECT_EQ(encodeReply(Error{"Command window/close not allowed by ACL"}),
            R"({"ok":false,"error":"Command window/close not allowed by ACL"})");
  EXPECT_EQ(encodeReply(Error{"quote \" and\nline"}), R"({"ok":false,"error":"quote \" and\nline"})");
}

// A stray 0xff and a cut-off 0xc3 each become the three bytes of U+FFFD, and the rest of the text
// is kept.
TEST(EncodeReply, ReplacesInvalidUtf8InsteadOfThrowing) {
  EXPECT_EQ(encodeReply(json("a\xff"
                             "b")),
            "{\"ok\":true,\"value\":\"a\xef\xbf\xbd"
            "b\"}");
  EXPECT_EQ(encodeReply(Error{"bad \xc3"}), "{\"ok\":false,\"error\":\"bad \xef\xbf\xbd\"}");
}

}  // namespace
}  // namespace lockvale::bridge
