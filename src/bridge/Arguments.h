#pragma once
// Typed reading of a command's arguments, with one error text form for all
// handlers:
//   invalid args `NAME` for command `COMMAND`: REASON
// where REASON is "command COMMAND missing required key NAME" or
// "invalid type: FOUND, expected EXPECTED" (FOUND such as "integer `5`",
// "string \"x\"", "null"; EXPECTED such as "a string", "an integer").
// COMMAND is the short command name, "open" for "opener/open".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace lockvale::bridge {

// Optional readers treat an absent member and null alike as nullopt.
Result<std::string> requiredString(const nlohmann::json& args, std::string_view name, std::string_view command);
Result<std::optional<std::string>> optionalString(const nlohmann::json& args, std::string_view name,
                                                  std::string_view command);

// For text that reaches a C interface, which reads a string only up to its
// first NUL: paths, file names, labels and texts GTK shows. A JSON string
// may hold "\u0000"; such a string is refused rather than acted on cut
// short ("a.png\u0000.txt" would open "a.png"). The reason reads
// "invalid value: string holds a NUL character at index N, which a path,
// name or label cannot hold".
Result<std::string> requiredCString(const nlohmann::json& args, std::string_view name, std::string_view command);
Result<std::optional<std::string>> optionalCString(const nlohmann::json& args, std::string_view name,
                                                   std::string_view command);
// The same check for a value read otherwise.
Result<void> refuseNul(std::string_view value, std::string_view name, std::string_view command);

// Integers accept JSON integers in the std::int64_t range only; floating
// point values, 1.0 included, are refused.
Result<std::int64_t> requiredInteger(const nlohmann::json& args, std::string_view name, std::string_view command);
Result<std::optional<std::int64_t>> optionalInteger(const nlohmann::json& args, std::string_view name,
                                                    std::string_view command);

// Numbers accept integers and floating point values.
Result<double> requiredNumber(const nlohmann::json& args, std::string_view name, std::string_view command);
Result<std::optional<double>> optionalNumber(const nlohmann::json& args, std::string_view name,
                                             std::string_view command);

Result<bool> requiredBoolean(const nlohmann::json& args, std::string_view name, std::string_view command);
Result<std::optional<bool>> optionalBoolean(const nlohmann::json& args, std::string_view name,
                                            std::string_view command);

// An array whose every element is a string; the first other element is
// named in the error.
Result<std::vector<std::string>> requiredStringList(const nlohmann::json& args, std::string_view name,
                                                    std::string_view command);
Result<std::optional<std::vector<std::string>>> optionalStringList(const nlohmann::json& args, std::string_view name,
                                                                   std::string_view command);

// The error for a reason of the handler's own.
Error invalidArgument(std::string_view name, std::string_view command, std::string_view reason);

// How a value reads in a reason: "integer `5`", "string \"x\"", "array"...
std::string describeJsonValue(const nlohmann::json& value);

}  // namespace lockvale::bridge
