// Build-time tool: renders the Lockvale mark and writes the embedded window
// icon source and the packaging icon files.
//
//   lv_icon_tool <window-icon-source.cpp> <output-directory>
//
// The packaging icons land under <output-directory>/icons/.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IconSet.h"
#include "LockvaleMark.h"

namespace {

namespace fs = std::filesystem;

bool writeFile(const fs::path& path, const void* data, std::size_t size) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "lv_icon_tool: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lv_icon_tool <window-icon-source.cpp> <output-directory>\n");
    return 2;
  }
  // The window offers the packaged sizes above its own 32 pixels too, so
  // that task switchers need not scale the small one up.
  std::vector<lockvale::art::Image> larger;
  for (int size : lockvale::art::packagedIconSizes()) {
    if (size > 32) larger.push_back(lockvale::art::renderMark(size));
  }
  auto source = lockvale::art::windowIconSource(lockvale::art::renderMark(32), larger);
  if (!source) {
    std::fprintf(stderr, "lv_icon_tool: %s\n", source.error().text.c_str());
    return 1;
  }
  if (!writeFile(argv[1], source->data(), source->size())) {
    return 1;
  }
  auto icons = lockvale::art::buildPackagingIcons();
  if (!icons) {
    std::fprintf(stderr, "lv_icon_tool: %s\n", icons.error().text.c_str());
    return 1;
  }
  for (const auto& file : *icons) {
    if (!writeFile(fs::path(argv[2]) / file.name, file.bytes.data(), file.bytes.size())) {
      return 1;
    }
  }
  return 0;
}
