#include "bridge/DocumentKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/MainThread.h"

namespace lockvale::bridge {
namespace {

// Keys "k1", "k2", … in the order they are made; the documents let go of, in
// the order they went.
class DocumentKeysTest : public ::testing::Test {
 protected:
  std::optional<ViewId> viewOf(const std::string& key) const {
    std::optional<KeyOwner> owner = keys_.owner(key);
    if (!owner) return std::nullopt;
    return owner->view;
  }
  DocumentId documentOf(const std::string& key) const { return keys_.owner(key).value().document; }

  int made_ = 0;
  std::vector<DocumentId> gone_;
  DocumentKeys keys_{[this] { return "k" + std::to_string(++made_); },
                     [this](DocumentId document) { gone_.push_back(document); }};
};

TEST_F(DocumentKeysTest, AKeyBelongsToTheViewAndDocumentItWasMadeFor) {
  const std::string first = keys_.issue(1);
  const std::string second = keys_.issue(2);
  const std::string third = keys_.issue(1);
  EXPECT_NE(first, second);
  EXPECT_EQ(viewOf(first), ViewId{1});
  EXPECT_EQ(viewOf(second), ViewId{2});
  EXPECT_EQ(viewOf(third), ViewId{1});
  EXPECT_NE(documentOf(first), documentOf(third)) << "one document, one key";
  EXPECT_NE(documentOf(first), 0u);
  EXPECT_EQ(keys_.owner("k9"), std::nullopt);
  EXPECT_EQ(keys_.owner(""), std::nullopt);
  EXPECT_TRUE(gone_.empty());
}

TEST_F(DocumentKeysTest, RevokingOneKeyLetsGoOfItsDocumentOnly) {
  const std::string before = keys_.issue(1);  // a document in the page cache
  const std::string shown = keys_.issue(1);
  const DocumentId beforeDocument = documentOf(before);
  keys_.revoke(before);
  EXPECT_EQ(keys_.owner(before), std::nullopt);
  EXPECT_EQ(viewOf(shown), ViewId{1});
  keys_.revoke(before);  // twice is harmless, and reported once
  EXPECT_EQ(gone_, std::vector<DocumentId>{beforeDocument});
}

TEST_F(DocumentKeysTest, AViewThatGoesAwayTakesItsDocumentsAlong) {
  const std::string gone1 = keys_.issue(1);
  const std::string kept = keys_.issue(2);
  const std::string gone2 = keys_.issue(1);
  const std::vector<DocumentId> expected{documentOf(gone1), documentOf(gone2)};
  keys_.forgetView(1);
  EXPECT_EQ(keys_.owner(gone1), std::nullopt);
  EXPECT_EQ(keys_.owner(gone2), std::nullopt);
  EXPECT_EQ(viewOf(kept), ViewId{2});
  EXPECT_EQ(gone_, expected);
}

TEST_F(DocumentKeysTest, OnlyTheNewestKeysOfAViewStayGood) {
  const std::string other = keys_.issue(2);
  std::vector<std::string> issued;
  for (std::size_t i = 0; i < DocumentKeys::kKeysPerView; ++i) issued.push_back(keys_.issue(1));
  const DocumentId oldest = documentOf(issued[0]);
  const DocumentId second = documentOf(issued[1]);
  issued.push_back(keys_.issue(1));
  issued.push_back(keys_.issue(1));
  EXPECT_EQ(keys_.owner(issued[0]), std::nullopt);
  EXPECT_EQ(keys_.owner(issued[1]), std::nullopt);
  EXPECT_EQ(viewOf(issued[2]), ViewId{1});
  EXPECT_EQ(viewOf(issued.back()), ViewId{1});
  EXPECT_EQ(viewOf(other), ViewId{2}) << "another view's keys do not count against this one";
  EXPECT_EQ(gone_, (std::vector<DocumentId>{oldest, second}));
}

// The keys are the main thread's alone: asked for from another thread once
// the loop's thread is known, the process stops (in the tests' sanitizer
// build) rather than let two threads race on the table.
TEST(DocumentKeysDeathTest, KeysAskedForOffTheMainThreadStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef LOCKVALE_ABORT_ON_BROKEN_PRECONDITION
  EXPECT_DEATH(
      {
        DocumentKeys keys([] { return std::string("k"); });
        recordMainThread();
        const std::string key = keys.issue(1);
        std::thread([&] { (void)keys.owner(key); }).join();
      },
      "owner called off the main thread");
#else
  GTEST_SKIP() << "broken preconditions only warn in this build";
#endif
}

}  // namespace
}  // namespace lockvale::bridge
