/*
 * Tests the table with three Resource kinds. Probe logs its name when destroyed, showing when and
 * in what order the table releases it. Other holds nothing, and Sized reports a chosen byte count.
 * The tests cover close errors, id reuse, the type check in get, clear's release order and each of
 * the three bounds, using fill to reach a document's share.
 */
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

// Holds as many bytes as it is told.
class Sized : public Resource {
 public:
  explicit Sized(std::size_t bytes) : bytes_(bytes) {}
  std::size_t heldBytes() const override { return bytes_; }

 private:
  std::size_t bytes_;
};

constexpr DocumentId kPage = 7;
constexpr DocumentId kOtherPage = 8;

TEST(ResourceTable, ClosingReleasesOnceAndASecondCloseIsAnError) {
  std::vector<std::string> released;
  ResourceTable table;
  const ResourceId id = *table.add(std::make_shared<Probe>(released, "a"), kPage);
  EXPECT_TRUE(table.close(id).ok());
  EXPECT_EQ(released, std::vector<std::string>{"a"});
  Result<void> again = table.close(id);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().text, "resource id " + std::to_string(id) + " is not open");
  // An id never issued takes the same error path and releases nothing.
  EXPECT_FALSE(table.close(9999).ok());
  EXPECT_EQ(released.size(), 1u);
}

TEST(ResourceTable, IdsAreNeverReusedAndGetChecksTheKind) {
  std::vector<std::string> released;
  ResourceTable table;
  const ResourceId first = *table.add(std::make_shared<Probe>(released, "a"), kPage);
  ASSERT_TRUE(table.close(first).ok());
  const ResourceId second = *table.add(std::make_shared<Probe>(released, "b"), kPage);
  EXPECT_NE(first, second);
  EXPECT_NE(table.get<Probe>(second), nullptr);
  // Asking for the wrong type gives null through dynamic_pointer_cast, not a crash.
  EXPECT_EQ(table.get<Other>(second), nullptr);
  EXPECT_EQ(table.get<Probe>(first), nullptr);
}

TEST(ResourceTable, ClearReleasesNewestFirst) {
  std::vector<std::string> released;
  ResourceTable table;
  ASSERT_TRUE(table.add(std::make_shared<Probe>(released, "old"), kPage));
  ASSERT_TRUE(table.add(std::make_shared<Probe>(released, "new"), kPage));
  table.clear();
  EXPECT_EQ(released, (std::vector<std::string>{"new", "old"}));
  EXPECT_EQ(table.size(), 0u);
}

// Fills `owner`'s share with `count` resources; false at the first refusal.
bool fill(ResourceTable& table, DocumentId owner, std::size_t count) {
  for (std::size_t n = 0; n < count; ++n) {
    if (!table.add(std::make_shared<Other>(), owner)) return false;
  }
  return true;
}

const std::string kPerDocument = "a page may hold at most 1000 resources at once; close some with resource/close";

TEST(ResourceTable, ADocumentHoldsAtMostItsShare) {
  ResourceTable table;
  ASSERT_TRUE(fill(table, kPage, ResourceTable::kMaxPerDocument));
  Result<ResourceId> refused = table.add(std::make_shared<Other>(), kPage);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, kPerDocument);
  // Another document has its own share; a close makes room again.
  EXPECT_TRUE(table.add(std::make_shared<Other>(), kOtherPage));
  // Id 1 is kPage's first resource, since a fresh table starts its ids at 1.
  ASSERT_TRUE(table.close(1).ok());
  EXPECT_TRUE(table.add(std::make_shared<Other>(), kPage));
  // The freed slot is taken again, so kPage is back at 1000.
  EXPECT_FALSE(table.add(std::make_shared<Other>(), kPage));
}

TEST(ResourceTable, AllDocumentsTogetherHoldAtMostTheTotal) {
  // A page that reloads and makes its resources anew each time, never
  // closing the old ones: each document is within its share.
  ResourceTable table;
  DocumentId document = 1;
  // Two documents of 1000 each reach the 2000 total with neither over its share.
  for (std::size_t made = 0; made < ResourceTable::kMaxTotal; made += ResourceTable::kMaxPerDocument) {
    ASSERT_TRUE(fill(table, document++, ResourceTable::kMaxPerDocument));
  }
  // A new document with no resources is still refused, by the total bound.
  Result<ResourceId> refused = table.add(std::make_shared<Other>(), document);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            "the pages hold the most resources the program keeps (2000); close some with "
            "resource/close");
  EXPECT_EQ(table.size(), ResourceTable::kMaxTotal);
  table.clear();
  // clear resets every count, so a full share fits again.
  EXPECT_TRUE(fill(table, document, ResourceTable::kMaxPerDocument));
}

TEST(ResourceTable, PixelsHeldAreBounded) {
  ResourceTable table;
  const std::size_t quarter = ResourceTable::kMaxHeldBytes / 4;
  std::vector<ResourceId> ids;
  for (int n = 0; n < 4; ++n) ids.push_back(*table.add(std::make_shared<Sized>(quarter), kPage));
  // Four quarters fill 64 MiB exactly, so even one more byte is over.
  Result<ResourceId> refused = table.add(std::make_shared<Sized>(1), kOtherPage);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            "the open images hold the most pixels the program keeps (64 MiB); close some with "
            "resource/close");
  // Resources that hold no pixels still fit.
  EXPECT_TRUE(table.add(std::make_shared<Other>(), kOtherPage));
  ASSERT_TRUE(table.close(ids[0]).ok());
  // Closing one quarter frees exactly its stored bytes, so another quarter fits.
  EXPECT_TRUE(table.add(std::make_shared<Sized>(quarter), kOtherPage));
}

TEST(ResourceTable, RoomForSeveralIsAllOrNothing) {
  ResourceTable table;
  ASSERT_TRUE(fill(table, kPage, ResourceTable::kMaxPerDocument - 3));
  // 997 held plus 3 is exactly 1000, which is allowed; 4 would make 1001.
  EXPECT_TRUE(table.roomFor(kPage, 3).ok());
  Result<void> four = table.roomFor(kPage, 4);
  ASSERT_FALSE(four.ok());
  EXPECT_EQ(four.error().text, kPerDocument);
  // The byte bound alone refuses this, though the count of 1 fits.
  EXPECT_FALSE(table.roomFor(kPage, 1, ResourceTable::kMaxHeldBytes + 1).ok());
  EXPECT_EQ(table.size(), ResourceTable::kMaxPerDocument - 3);  // asking adds nothing
}

}  // namespace
}  // namespace lockvale::bridge
