#include "IconSet.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "IconContainers.h"
#include "PngEncoder.h"
#include "base/BuildSettings.h"

namespace lockvale::art {
namespace {

constexpr int kWindowIconEdge = 32;

// Renders and encodes each size once; the same size recurs across the
// PNG files and both containers.
class PngCache {
 public:
  Result<std::vector<std::uint8_t>> get(int size) {
    auto found = cache_.find(size);
    if (found != cache_.end()) {
      return found->second;
    }
    Image image = renderMark(size);
    auto png = encodePng(size, size, image.rgba);
    if (png) {
      cache_.emplace(size, *png);
    }
    return png;
  }

 private:
  std::map<int, std::vector<std::uint8_t>> cache_;
};

Result<std::vector<std::uint8_t>> icoFile(PngCache& pngs) {
  std::vector<IcoEntry> entries;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    auto png = pngs.get(size);
    if (!png) {
      return png.error();
    }
    entries.push_back({size, std::move(*png)});
  }
  return buildIco(entries);
}

Result<std::vector<std::uint8_t>> icnsFile(PngCache& pngs) {
  struct Slot {
    const char* type;
    int size;
  };
  std::vector<IcnsEntry> entries;
  for (Slot slot : {Slot{"icp4", 16}, Slot{"icp5", 32}, Slot{"icp6", 64}, Slot{"ic07", 128}, Slot{"ic08", 256},
                    Slot{"ic09", 512}, Slot{"ic10", 1024}}) {
    auto png = pngs.get(slot.size);
    if (!png) {
      return png.error();
    }
    entries.push_back({slot.type, std::move(*png)});
  }
  return buildIcns(entries);
}

// The edge of the PNG a packaging icon name stands for: "NxN.png" the mark
// at N pixels, "NxN@2x.png" at 2N; none for other names.
std::optional<int> pngEdge(std::string_view name) {
  int width = 0;
  int height = 0;
  int consumed = 0;
  const std::string text(name);
  const std::size_t slash = text.rfind('/');
  const std::string file = slash == std::string::npos ? text : text.substr(slash + 1);
  if (std::sscanf(file.c_str(), "%dx%d%n", &width, &height, &consumed) == 2 && width == height && width > 0) {
    const std::string_view rest = std::string_view(file).substr(static_cast<std::size_t>(consumed));
    if (rest == ".png") return width;
    if (rest == "@2x.png") return 2 * width;
  }
  return std::nullopt;
}

// The file a packaging icon name stands for: a PNG of the mark, or the
// ".icns" and ".ico" containers.
Result<std::vector<std::uint8_t>> packagingIcon(std::string_view name, PngCache& pngs) {
  if (name.ends_with(".icns")) return icnsFile(pngs);
  if (name.ends_with(".ico")) return icoFile(pngs);
  if (std::optional<int> edge = pngEdge(name)) return pngs.get(*edge);
  return Error{"no rendering is known for the packaging icon " + std::string(name)};
}

void appendBytes(std::string& out, const std::vector<std::uint8_t>& bytes) {
  char byte[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(byte, sizeof byte, "0x%02x,", bytes[i]);
    out += (i % 16 == 0) ? "    " : (i % 4 == 0 ? "  " : " ");
    out += byte;
    if (i % 16 == 15 || i + 1 == bytes.size()) out += '\n';
  }
}

Result<std::string> largerIconsSource(const std::vector<Image>& larger) {
  std::string arrays;
  std::string table = "const EncodedWindowIcon kLargerWindowIcons[] = {\n";
  for (const Image& image : larger) {
    auto png = encodePng(image.size, image.size, image.rgba);
    if (!png) return png.error();
    const std::string name = "kWindowIconPng" + std::to_string(image.size);
    arrays += "const std::uint8_t " + name + "[] = {\n";
    appendBytes(arrays, *png);
    arrays += "};\n\n";
    table += "    {" + std::to_string(image.size) + ", " + name + ", sizeof " + name + "},\n";
  }
  // An array cannot be empty; a zero entry stands at the end of none.
  if (larger.empty()) table += "    {0, nullptr, 0},\n";
  table += "};\nconst std::size_t kLargerWindowIconCount = " + std::to_string(larger.size()) + ";\n";
  return "namespace {\n\n" + arrays + "}  // namespace\n\n" + table;
}

}  // namespace

Result<std::vector<IconFile>> buildPackagingIcons() {
  PngCache pngs;
  std::vector<IconFile> files;
  for (std::string_view name : build::kPackagingIconFiles) {
    auto bytes = packagingIcon(name, pngs);
    if (!bytes) {
      return bytes.error();
    }
    files.push_back({std::string(name), std::move(*bytes)});
  }
  return files;
}

std::vector<int> packagedIconSizes() {
  std::set<int> sizes;
  for (std::string_view name : build::kPackagingIconFiles) {
    if (std::optional<int> edge = pngEdge(name)) sizes.insert(*edge);
  }
  return {sizes.begin(), sizes.end()};
}

Result<std::string> windowIconSource(const Image& icon, const std::vector<Image>& larger) {
  if (icon.size != kWindowIconEdge ||
      icon.rgba.size() != static_cast<std::size_t>(kWindowIconEdge) * kWindowIconEdge * 4) {
    return Error{"the window icon must be a 32x32 RGBA image"};
  }
  Result<std::string> largerSource = largerIconsSource(larger);
  if (!largerSource) return largerSource.error();
  std::string out =
      "// Generated at build time by lv_icon_tool from the Lockvale mark. Do not edit.\n"
      "#include \"app/DefaultWindowIcon.h\"\n\n"
      "namespace lockvale {\n\n"
      "const std::uint8_t kDefaultWindowIconPixels[kDefaultWindowIconSize] = {\n";
  // One pixel per group, one image row (32 pixels) per eight lines.
  appendBytes(out, icon.rgba);
  out += "};\n\n" + *largerSource + "\n}  // namespace lockvale\n";
  return out;
}

}  // namespace lockvale::art
