#include "bridge/ResourceTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lockvale::bridge {
namespace {

// Records its release in a shared log.
class Probe : public Resource {
 public:
  Probe(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~Probe() override { log_.push_back(name_); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

class Other : public Resource {};

TEST(ResourceTable, ClosingReleasesOnceAndASecondCloseIsAnError) {
  std::vector<std::string> released;
  ResourceTable table;
  const ResourceId id = table.add(std::make_shared<Probe>(released, "a"));
  EXPECT_TRUE(table.close(id).ok());
  EXPECT_EQ(released, std::vector<std::string>{"a"});
  Result<void> again = table.close(id);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text, "resource id " + std::to_string(id) + " is not open");
  EXPECT_FALSE(table.close(9999).ok());
  EXPECT_EQ(released.size(), 1u);
}

TEST(ResourceTable, IdsAreNeverReusedAndGetChecksTheKind) {
  std::vector<std::string> released;
  ResourceTable table;
  const ResourceId first = table.add(std::make_shared<Probe>(released, "a"));
  ASSERT_TRUE(table.close(first).ok());
  const ResourceId second = table.add(std::make_shared<Probe>(released, "b"));
  EXPECT_NE(first, second);
  EXPECT_NE(table.get<Probe>(second), nullptr);
  EXPECT_EQ(table.get<Other>(second), nullptr);
  EXPECT_EQ(table.get<Probe>(first), nullptr);
}

TEST(ResourceTable, ClearReleasesNewestFirst) {
  std::vector<std::string> released;
  ResourceTable table;
  table.add(std::make_shared<Probe>(released, "old"));
  table.add(std::make_shared<Probe>(released, "new"));
  table.clear();
  EXPECT_EQ(released, (std::vector<std::string>{"new", "old"}));
  EXPECT_EQ(table.size(), 0u);
}

}  // namespace
}  // namespace lockvale::bridge
