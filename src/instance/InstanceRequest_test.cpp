/*
 * Runs readRequest over a table of received bytes and end flags, covering exact matches, partial
 * input, near-miss lines and the size limit.
 */
#include "instance/InstanceRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace lockvale::instance {
namespace {

struct ReadingCase {
  const char* name;
  std::string received;
  bool ended;
  RequestReading expected;
};

class InstanceRequestTest : public testing::TestWithParam<ReadingCase> {};

TEST_P(InstanceRequestTest, ReadsTheFirstLine) {
  EXPECT_EQ(readRequest(GetParam().received, GetParam().ended), GetParam().expected);
}

// Bytes after the first line are never read, and the embedded-null case passes its length so the
// null is kept. At kRequestLimit-1 bytes without a line end reading goes on; at the limit it
// stops. Test names come from each case's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceRequestTest,
    testing::Values(
        ReadingCase{"Show", "show\n", false, RequestReading::Show},
        ReadingCase{"ShowThenClosed", "show\n", true, RequestReading::Show},
        ReadingCase{"ShowWithMoreAfterIt", "show\nquit\n", false, RequestReading::Show},
        ReadingCase{"NothingYet", "", false, RequestReading::Incomplete},
        ReadingCase{"HalfALine", "sh", false, RequestReading::Incomplete},
        ReadingCase{"ShowWithoutLineEnd", "show", false, RequestReading::Incomplete},
        ReadingCase{"ClosedBeforeTheLineEnd", "show", true, RequestReading::Ignored},
        ReadingCase{"ClosedWithNothing", "", true, RequestReading::Ignored},
        ReadingCase{"OtherWord", "quit\n", false, RequestReading::Ignored},
        ReadingCase{"Uppercase", "SHOW\n", false, RequestReading::Ignored},
        ReadingCase{"CarriageReturn", "show\r\n", false, RequestReading::Ignored},
        ReadingCase{"TrailingSpace", "show \n", false, RequestReading::Ignored},
        ReadingCase{"LongerWord", "shows\n", false, RequestReading::Ignored},
        ReadingCase{"EmptyLine", "\nshow\n", false, RequestReading::Ignored},
        ReadingCase{"EmbeddedNull", std::string("sh\0w\n", 5), false, RequestReading::Ignored},
        ReadingCase{"JustUnderTheLimit", std::string(kRequestLimit - 1, 'x'), false, RequestReading::Incomplete},
        ReadingCase{"LimitWithoutLineEnd", std::string(kRequestLimit, 'x'), false, RequestReading::Ignored}),
    [](const testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lockvale::instance
