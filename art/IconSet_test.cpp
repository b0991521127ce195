/*
 * Tests the whole icon set: the packaging files are built once per suite, the PNG inside each file
 * or container is decoded with the test decoder, and its pixels are compared exactly with
 * renderMark at the same edge. The window-icon tests parse the generated C++ source back into
 * bytes by scanning its hex literals and check both the 32-pixel pixel array and the PNG arrays
 * and table rows for larger sizes. The expected names and sizes match the packaging list in the
 * build settings.
 */
#include "IconSet.h"

#include <gtest/gtest.h>

#include "PngTestDecoder.h"

namespace lockvale::art {
namespace {

using testing::decodePng;
using testing::readU32be;
using testing::readU32le;

class PackagingIcons : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, so rendering and encoding sizes up to 1024 pixels happens
  // only once for all of them.
  static void SetUpTestSuite() {
    auto built = buildPackagingIcons();
    ASSERT_TRUE(built.ok()) << built.error().text;
    files_ = new std::vector<IconFile>(std::move(*built));
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }

  // Searches linearly by name; a missing name records a failure and returns a static empty vector,
  // so the caller's size checks fail instead of reading nothing.
  static const std::vector<std::uint8_t>& file(const std::string& name) {
    for (const auto& f : *files_) {
      if (f.name == name) return f.bytes;
    }
    ADD_FAILURE() << "missing " << name;
    static const std::vector<std::uint8_t> none;
    return none;
  }

  // Exact pixel equality requires the encoder to be lossless and the rendering to be repeatable.
  static void expectMarkPng(const std::vector<std::uint8_t>& png, int size) {
    auto decoded = decodePng(png);
    ASSERT_TRUE(decoded.has_value()) << size;
    EXPECT_EQ(decoded->width, size);
    EXPECT_EQ(decoded->height, size);
    EXPECT_EQ(decoded->rgba, renderMark(size).rgba) << size;
  }

  // Static because suite-level setup and teardown are static; deleted in TearDownTestSuite.
  static std::vector<IconFile>* files_;
};

std::vector<IconFile>* PackagingIcons::files_ = nullptr;

TEST_F(PackagingIcons, AreTheFiveFilesInPackagingOrder) {
  std::vector<std::string> names;
  for (const auto& f : *files_) names.push_back(f.name);
  // The order is that of the build settings, which buildPackagingIcons keeps.
  EXPECT_EQ(names, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                             "icons/icon.icns", "icons/icon.ico"}));
}

TEST_F(PackagingIcons, PngFilesHoldTheMarkAtTheirSizes) {
  struct Case {
    const char* name;
    int size;
  };
  // The @2x name stands for twice its stated edge, 2 * 128 = 256.
  for (Case c : {Case{"icons/32x32.png", 32}, Case{"icons/128x128.png", 128}, Case{"icons/128x128@2x.png", 256}}) {
    SCOPED_TRACE(c.name);
    expectMarkPng(file(c.name), c.size);
  }
}

TEST_F(PackagingIcons, IcoHoldsTheStandardSizes) {
  const auto& ico = file("icons/icon.ico");
  ASSERT_GE(ico.size(), 6u);
  // The image count is the little-endian 16-bit value at bytes 4 and 5.
  const int count = ico[4] | (ico[5] << 8);
  std::vector<int> sizes;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* d = &ico[6 + 16 * i];
    // An edge byte of 0 is read back as 256, the way buildIco stores it.
    const int edge = d[0] == 0 ? 256 : d[0];
    const std::uint32_t length = readU32le(d + 8);
    const std::uint32_t offset = readU32le(d + 12);
    ASSERT_LE(offset + length, ico.size());
    sizes.push_back(edge);
    expectMarkPng({ico.begin() + offset, ico.begin() + offset + length}, edge);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST_F(PackagingIcons, IcnsHoldsTheStandardElements) {
  const auto& icns = file("icons/icon.icns");
  ASSERT_GE(icns.size(), 8u);
  ASSERT_EQ(readU32be(&icns[4]), icns.size());
  std::vector<std::pair<std::string, int>> elements;
  // Walks elements by their own lengths from just after the eight-byte file header, stopping once
  // fewer than eight bytes remain.
  for (std::size_t pos = 8; pos + 8 <= icns.size();) {
    const std::uint32_t length = readU32be(&icns[pos + 4]);
    // A length below 8 would leave pos in place or move it backwards, so the walk would never end.
    ASSERT_GE(length, 8u);
    ASSERT_LE(pos + length, icns.size());
    std::vector<std::uint8_t> png(icns.begin() + pos + 8, icns.begin() + pos + length);
    // Only the element's first dimension is compared here; full pixel checks are left to the ICO
    // and PNG tests.
    auto dims = testing::pngDimensions(png);
    ASSERT_TRUE(dims.has_value());
    elements.emplace_back(std::string(icns.begin() + pos, icns.begin() + pos + 4), dims->first);
    pos += length;
  }
  EXPECT_EQ(
      elements,
      (std::vector<std::pair<std::string, int>>{
          {"icp4", 16}, {"icp5", 32}, {"icp6", 64}, {"ic07", 128}, {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}}));
}

// The bytes of the array whose definition begins with `opening`: each written
// as "0x" and two lower-case hex digits, then ",", up to the closing "};".
std::vector<std::uint8_t> arrayBytes(const std::string& text, const std::string& opening) {
  std::vector<std::uint8_t> parsed;
  // A missing opening gives an empty vector, which fails the equality checks that use it.
  const std::size_t begin = text.find(opening);
  if (begin == std::string::npos) return parsed;
  const std::size_t end = text.find("};", begin);
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  // Visits each "0x" between the opening and the closing "};" and keeps only those followed by two
  // lower-case hex digits and a comma, the form appendBytes writes: "0x0b," becomes 11.
  for (std::size_t at = text.find("0x", begin); at < end; at = text.find("0x", at + 2)) {
    if (at + 4 < text.size() && isHex(text[at + 2]) && isHex(text[at + 3]) && text[at + 4] == ',') {
      parsed.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(at + 2, 2), nullptr, 16)));
    }
  }
  return parsed;
}

TEST(WindowIconSource, DefinesThePixelsOfThe32PixelMark) {
  const Image icon = renderMark(32);
  auto source = windowIconSource(icon);
  ASSERT_TRUE(source.ok()) << source.error().text;
  EXPECT_NE(source->find("#include \"app/DefaultWindowIcon.h\""), std::string::npos);
  EXPECT_EQ(arrayBytes(*source, "kDefaultWindowIconPixels[kDefaultWindowIconSize]"), icon.rgba);
  // With no larger images the count is 0, although the table still holds its one placeholder
  // entry.
  EXPECT_NE(source->find("kLargerWindowIconCount = 0;"), std::string::npos);
}

TEST(WindowIconSource, DefinesTheLargerSizesAsPngFilesOfTheMark) {
  auto source = windowIconSource(renderMark(32), {renderMark(128), renderMark(256)});
  ASSERT_TRUE(source.ok()) << source.error().text;
  EXPECT_EQ(arrayBytes(*source, "kDefaultWindowIconPixels[kDefaultWindowIconSize]"), renderMark(32).rgba);
  for (int size : {128, 256}) {
    SCOPED_TRACE(size);
    const std::string name = "kWindowIconPng" + std::to_string(size);
    // The opening includes "[] = {" so the search finds the array definition, not the table row
    // that also names it.
    auto decoded = decodePng(arrayBytes(*source, name + "[] = {"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, size);
    EXPECT_EQ(decoded->rgba, renderMark(size).rgba);
    // The table row ties each edge to its array and that array's length.
    EXPECT_NE(source->find("{" + std::to_string(size) + ", " + name + ", sizeof " + name + "}"), std::string::npos);
  }
  EXPECT_NE(source->find("kLargerWindowIconCount = 2;"), std::string::npos);
}

TEST(PackagedIconSizes, AreThoseOfThePngPackagingIcons) {
  EXPECT_EQ(packagedIconSizes(), (std::vector<int>{32, 128, 256}));
}

TEST(WindowIconSource, RejectsOtherSizes) {
  // Size 0 renders an empty image of size 0, which fails the size check like 16 and 33.
  for (int size : {0, 16, 33}) {
    EXPECT_FALSE(windowIconSource(renderMark(size)).ok()) << size;
  }
  Image truncated = renderMark(32);
  truncated.rgba.pop_back();
  // One byte short is rejected even though the size field is 32.
  EXPECT_FALSE(windowIconSource(truncated).ok());
}

}  // namespace
}  // namespace lockvale::art
