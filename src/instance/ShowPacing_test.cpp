#include "instance/ShowPacing.h"

#include <gtest/gtest.h>

namespace lockvale::instance {
namespace {

using namespace std::chrono_literals;
using D = ShowPacing::Decision;
const ShowPacing::TimePoint kStart{std::chrono::hours(1)};

TEST(ShowPacing, TheFirstShowAndOnesFarApartGoAtOnce) {
  ShowPacing pacing;
  EXPECT_EQ(pacing.request(kStart), D::ShowNow);
  EXPECT_EQ(pacing.request(kStart + ShowPacing::kInterval), D::ShowNow);
  EXPECT_EQ(pacing.request(kStart + 10s), D::ShowNow);
  EXPECT_FALSE(pacing.dueAt());
}

TEST(ShowPacing, AFloodIsOneShowPerInterval) {
  ShowPacing pacing;
  ASSERT_EQ(pacing.request(kStart), D::ShowNow);
  // Thousands within the interval: one show is arranged for its end, and
  // all of them share it.
  EXPECT_EQ(pacing.request(kStart + 1ms), D::ShowLater);
  ASSERT_TRUE(pacing.dueAt());
  EXPECT_EQ(*pacing.dueAt(), kStart + ShowPacing::kInterval);
  for (int n = 2; n < 2000; ++n) EXPECT_EQ(pacing.request(kStart + std::chrono::microseconds(n * 100)), D::AlreadyDue);
  pacing.dueShowDone(kStart + ShowPacing::kInterval);
  EXPECT_FALSE(pacing.dueAt());
  // The interval counts from that show.
  EXPECT_EQ(pacing.request(kStart + ShowPacing::kInterval + 1ms), D::ShowLater);
  EXPECT_EQ(*pacing.dueAt(), kStart + 2 * ShowPacing::kInterval);
}

}  // namespace
}  // namespace lockvale::instance
