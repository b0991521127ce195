/*
 * Checks image/new's arguments and JSON byte arrays before any pixels are made. rgbaByteCount
 * bounds the dimensions, requiredByteArray turns a JSON array into bytes, and
 * readNewImageArguments chains them. The size is judged before the buffer is read, so a size that
 * cannot be made is never matched by a buffer of the right length. Each failure comes back as a
 * Result error built by the bridge helpers, naming the argument and the command.
 */
#include "commands/image/ImageArguments.h"

#include <string>

#include "bridge/Arguments.h"

namespace lockvale::commands {

// The size text is built first so both refusals can quote the dimensions as given, e.g. "image
// size 0x10".
Result<std::size_t> rgbaByteCount(std::int64_t width, std::int64_t height) {
  const std::string size = "image size " + std::to_string(width) + "x" + std::to_string(height);
  if (width <= 0 || height <= 0) return Error{size + " is not positive"};
  // Both sides are bounded before anything is multiplied, so a product that would wrap around can
  // never be reached.
  if (width > kMaxImageSide || height > kMaxImageSide) {
    const std::string side = std::to_string(kMaxImageSide);
    return Error{size + " is too large: an image may be at most " + side + "x" + side + " pixels"};
  }
  // Here each side is from 1 to 256, so the product is at most 256 × 256 × 4 = 262144 and the
  // int64 multiply cannot overflow; 3x7 gives 84.
  return static_cast<std::size_t>(width * height * 4);
}

Result<std::vector<std::uint8_t>> requiredByteArray(const nlohmann::json& args, std::string_view name,
                                                    std::string_view command, std::size_t maxBytes) {
  if (!args.is_object() || !args.contains(std::string(name))) {
    return bridge::invalidArgument(name, command,
                                   "command " + std::string(command) + " missing required key " + std::string(name));
  }
  const nlohmann::json& value = args.at(std::string(name));
  if (!value.is_array()) {
    return bridge::invalidArgument(
        name, command, "invalid type: " + bridge::describeJsonValue(value) + ", expected an array of bytes");
  }
  // The length is checked before any element is read, so an oversized array is refused without
  // being walked.
  if (value.size() > maxBytes) {
    return bridge::invalidArgument(
        name, command,
        std::to_string(value.size()) + " bytes given, too many: at most " + std::to_string(maxBytes) + " are taken");
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const nlohmann::json& element = value[i];
    // A non-negative JSON integer may be stored as either unsigned or signed, so both are tested;
    // a float such as 4.5 is neither and is refused.
    const bool isByte =
        (element.is_number_unsigned() && element.get<std::uint64_t>() <= 255) ||
        (element.is_number_integer() && element.get<std::int64_t>() >= 0 && element.get<std::int64_t>() <= 255);
    if (!isByte) {
      return bridge::invalidArgument(name, command,
                                     "element " + std::to_string(i) + " is " + bridge::describeJsonValue(element) +
                                         ", expected an integer from 0 to 255");
    }
    // Either storage holds a value from 0 to 255 here, so reading it as int64 and narrowing loses
    // nothing.
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
  }
  return bytes;
}

Result<RgbaPixels> readNewImageArguments(const nlohmann::json& args, std::string_view command) {
  Result<std::int64_t> width = bridge::requiredInteger(args, "width", command);
  if (!width) return width.error();
  Result<std::int64_t> height = bridge::requiredInteger(args, "height", command);
  if (!height) return height.error();
  Result<std::size_t> expected = rgbaByteCount(*width, *height);
  // Any size error is reported under the "width" key, even when the height is at fault.
  if (!expected) return bridge::invalidArgument("width", command, expected.error().text);
  Result<std::vector<std::uint8_t>> bytes = requiredByteArray(args, "rgba", command, kMaxRgbaBytes);
  if (!bytes) return bytes.error();
  // The length must match exactly; a 2x1 image needs 8 bytes.
  if (bytes->size() != *expected) {
    return bridge::invalidArgument("rgba", command,
                                   std::to_string(bytes->size()) + " bytes given, a " + std::to_string(*width) + "x" +
                                       std::to_string(*height) + " RGBA image has " + std::to_string(*expected));
  }
  // The casts to int cannot lose anything, because each side is at most 256.
  return RgbaPixels{std::move(*bytes), static_cast<int>(*width), static_cast<int>(*height)};
}

}  // namespace lockvale::commands
