/*
 * Reads typed values out of a command's JSON argument object and turns every failure into one
 * error text. Each public reader finds the member with `member`, reports it missing or hands it to
 * `convert` together with a per-type Reader and the phrase naming the expected type. The optional
 * forms let an absent member and null both through as nullopt before converting anything. String
 * lists and the NUL check are built on the same helpers, and describeJsonValue renders the found
 * value inside the reason. No state is kept between calls.
 */
#include "bridge/Arguments.h"

#include <limits>
#include <type_traits>

#include "bridge/Envelope.h"

namespace lockvale::bridge {
namespace {

using nlohmann::json;

// These phrases go into the reason verbatim; convert also compares against kInteger by content to
// choose the out-of-range wording.
constexpr std::string_view kString = "a string";
constexpr std::string_view kInteger = "an integer";
constexpr std::string_view kNumber = "a number";
constexpr std::string_view kBoolean = "a boolean";

// With name "absent" and command "open" the reason reads "command open missing required key
// absent".
Error missing(std::string_view name, std::string_view command) {
  return invalidArgument(name, command,
                         "command " + std::string(command) + " missing required key " + std::string(name));
}

// For the value 5 read as "a string" the reason reads "invalid type: integer `5`, expected a
// string".
Error wrongType(std::string_view name, std::string_view command, const json& found, std::string_view expected) {
  return invalidArgument(name, command,
                         "invalid type: " + describeJsonValue(found) + ", expected " + std::string(expected));
}

// The member, or nullptr when args has no such member (or is no object).
const json* member(const json& args, std::string_view name) {
  // Arrays, null and scalars have no members, so required readers report the key missing and
  // optional ones give nullopt.
  if (!args.is_object()) return nullptr;
  const auto found = args.find(std::string(name));
  return found == args.end() ? nullptr : &*found;
}

// Reads one value of a type; nullopt when the value is not one.
template <typename T>
using Reader = std::optional<T> (*)(const json& value);

std::optional<std::string> readString(const json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::optional<std::int64_t> readInteger(const json& value) {
  // is_number_integer is also true for unsigned values, so the unsigned test must come first. A
  // non-negative literal parsed from text is stored unsigned, so 9223372036854775807 passes and
  // 18446744073709551615 is refused. Negative values are signed and always fit, and floats such as
  // 1.0 fail both tests.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> readNumber(const json& value) {
  // Accepts signed, unsigned and floating values alike; an unsigned integer beyond the int64_t
  // range still reads, as an approximate double.
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::optional<bool> readBoolean(const json& value) {
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

// The value read, or the error naming what was found instead of `expected`.
// An integer beyond the signed range has the right type but an unusable
// value, and says so.
template <typename T>
Result<T> convert(const json& value, Reader<T> read, std::string_view name, std::string_view command,
                  std::string_view expected) {
  std::optional<T> converted = read(value);
  if (converted) return std::move(*converted);
  // A Reader reports only nullopt, so the value is examined again: of the four readers only the
  // integer one refuses an unsigned number, and only for its range, so that case is a bad value
  // rather than a wrong type.
  if (expected == kInteger && value.is_number_unsigned()) {
    // An integer the integer reader refused lies beyond the signed range.
    return invalidArgument(name, command,
                           "invalid value: " + describeJsonValue(value) + ", expected " + std::string(expected));
  }
  return wrongType(name, command, value, expected);
}

// An absent member is reported as missing, while a present null goes on to convert and fails as a
// wrong type.
template <typename T>
Result<T> required(const json& args, std::string_view name, std::string_view command, Reader<T> read,
                   std::string_view expected) {
  const json* value = member(args, name);
  if (!value) return missing(name, command);
  return convert(*value, read, name, command, expected);
}

// Absent and null both succeed as nullopt; any other value must convert, and its error is passed
// on unchanged.
template <typename T>
Result<std::optional<T>> optional(const json& args, std::string_view name, std::string_view command, Reader<T> read,
                                  std::string_view expected) {
  const json* value = member(args, name);
  if (!value || value->is_null()) return std::optional<T>();
  Result<T> converted = convert(*value, read, name, command, expected);
  if (!converted) return converted.error();
  return std::optional<T>(std::move(*converted));
}

// An empty array gives an empty list. The first non-string element ends the loop and is named with
// "expected a string", so ["a", 2] reports integer `2`.
Result<std::vector<std::string>> convertStringList(const json& value, std::string_view name, std::string_view command) {
  if (!value.is_array()) return wrongType(name, command, value, "a sequence");
  std::vector<std::string> list;
  list.reserve(value.size());
  for (const json& element : value) {
    if (!element.is_string()) return wrongType(name, command, element, "a string");
    list.push_back(element.get<std::string>());
  }
  return list;
}

}  // namespace

// Every reason from this file, and any a handler supplies, gets this common prefix naming the
// argument and the command.
Error invalidArgument(std::string_view name, std::string_view command, std::string_view reason) {
  return Error{"invalid args `" + std::string(name) + "` for command `" + std::string(command) +
               "`: " + std::string(reason)};
}

// Scalars carry their JSON text from jsonText; strings keep their own quotes instead of backticks;
// arrays, objects and bytes are named by kind only.
std::string describeJsonValue(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + jsonText(value) + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + jsonText(value) + "`";
    case json::value_t::number_float: return "floating point `" + jsonText(value) + "`";
    case json::value_t::string: return "string " + jsonText(value);
    case json::value_t::array: return "array";
    case json::value_t::object: return "object";
    case json::value_t::binary: return "bytes";
    case json::value_t::discarded: break;
  }
  return "nothing";
}

Result<std::string> requiredString(const json& args, std::string_view name, std::string_view command) {
  return required<std::string>(args, name, command, readString, kString);
}
Result<std::optional<std::string>> optionalString(const json& args, std::string_view name, std::string_view command) {
  return optional<std::string>(args, name, command, readString, kString);
}

Result<void> refuseNul(std::string_view value, std::string_view name, std::string_view command) {
  // Only the first NUL is reported, so "small.png\0.txt" gives index 9.
  const std::size_t nul = value.find('\0');
  if (nul == std::string_view::npos) return success();
  return invalidArgument(name, command,
                         "invalid value: string holds a NUL character at index " + std::to_string(nul) +
                             ", which a path, name or label cannot hold");
}

Result<std::string> requiredCString(const json& args, std::string_view name, std::string_view command) {
  // Type and missing-key errors come first; only a string that was actually read reaches the NUL
  // check.
  Result<std::string> text = requiredString(args, name, command);
  if (!text) return text;
  if (Result<void> clean = refuseNul(*text, name, command); !clean) return clean.error();
  return text;
}
Result<std::optional<std::string>> optionalCString(const json& args, std::string_view name, std::string_view command) {
  Result<std::optional<std::string>> text = optionalString(args, name, command);
  // Errors and absent or null members pass through unchanged; only a present string is checked.
  if (!text || !*text) return text;
  if (Result<void> clean = refuseNul(**text, name, command); !clean) return clean.error();
  return text;
}

Result<std::int64_t> requiredInteger(const json& args, std::string_view name, std::string_view command) {
  return required<std::int64_t>(args, name, command, readInteger, kInteger);
}
Result<std::optional<std::int64_t>> optionalInteger(const json& args, std::string_view name, std::string_view command) {
  return optional<std::int64_t>(args, name, command, readInteger, kInteger);
}

Result<double> requiredNumber(const json& args, std::string_view name, std::string_view command) {
  return required<double>(args, name, command, readNumber, kNumber);
}
Result<std::optional<double>> optionalNumber(const json& args, std::string_view name, std::string_view command) {
  return optional<double>(args, name, command, readNumber, kNumber);
}

Result<bool> requiredBoolean(const json& args, std::string_view name, std::string_view command) {
  return required<bool>(args, name, command, readBoolean, kBoolean);
}
Result<std::optional<bool>> optionalBoolean(const json& args, std::string_view name, std::string_view command) {
  return optional<bool>(args, name, command, readBoolean, kBoolean);
}

// Follows the same missing-or-convert path as `required`, but through convertStringList because
// the result is a vector; a present null fails as "expected a sequence".
Result<std::vector<std::string>> requiredStringList(const json& args, std::string_view name, std::string_view command) {
  const json* value = member(args, name);
  if (!value) return missing(name, command);
  return convertStringList(*value, name, command);
}
Result<std::optional<std::vector<std::string>>> optionalStringList(const json& args, std::string_view name,
                                                                   std::string_view command) {
  const json* value = member(args, name);
  // Absent and null succeed as nullopt, matching the scalar optional readers.
  if (!value || value->is_null()) return std::optional<std::vector<std::string>>();
  Result<std::vector<std::string>> list = convertStringList(*value, name, command);
  if (!list) return list.error();
  return std::optional<std::vector<std::string>>(std::move(*list));
}

}  // namespace lockvale::bridge
