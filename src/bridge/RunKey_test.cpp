/*
 * Checks that each key is 32 lower-case hex characters and that 100 successive keys are all
 * different.
 */
#include "bridge/RunKey.h"

#include <gtest/gtest.h>

#include <set>

namespace lockvale::bridge {
namespace {

TEST(RunKey, Is128BitsOfLowerCaseHex) {
  const std::string key = newRunKey();
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
}

TEST(RunKey, EveryKeyIsNew) {
  std::set<std::string> keys;
  // The set drops duplicates, so any repeat leaves fewer than 100.
  for (int i = 0; i < 100; ++i) keys.insert(newRunKey());
  EXPECT_EQ(keys.size(), 100u);
}

}  // namespace
}  // namespace lockvale::bridge
