/*
 * Turns a page's JSON description of a menu into a MenuSpec, and a page's accelerator text into
 * GTK's accelerator form. readMenuSpec starts readSpec at depth 0; readSpec reads the item's own
 * fields, then readItems reads its items, calling readSpec one level deeper for each inline
 * object. The first bad field stops reading and its error is returned. toGtkAccelerator splits on
 * "+", maps every part but the last through the modifier table and the last through the key table,
 * comparing in lower case.
 */
#include "commands/menu/MenuArguments.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "bridge/Arguments.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

std::string lowered(std::string_view text) {
  std::string out(text);
  // Goes through unsigned char so bytes above 127 never reach tolower as negative values; only
  // ASCII letters change.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

std::vector<std::string_view> splitOnPlus(std::string_view text) {
  std::vector<std::string_view> parts;
  // Traces: "Ctrl+Shift+S" gives Ctrl, Shift, S; "Ctrl++" gives Ctrl then, at start 5 where the
  // only "+" is also the last byte, "+" itself; "Ctrl+" gives Ctrl and an empty part; "" gives one
  // empty part.
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    // A "+" right after a separator is the key itself ("Ctrl++").
    if (plus == start && plus + 1 == text.size() && start != 0) plus = std::string_view::npos;
    parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return parts;
}

// Several page names share one GTK modifier, e.g. cmdorctrl and ctrl both give <Control>; the name
// must already be lower case.
std::optional<std::string_view> gtkModifier(const std::string& name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kModifiers{{
      {"cmdorctrl", "<Control>"},
      {"commandorcontrol", "<Control>"},
      {"ctrl", "<Control>"},
      {"control", "<Control>"},
      {"shift", "<Shift>"},
      {"alt", "<Alt>"},
      {"option", "<Alt>"},
      {"super", "<Super>"},
      {"cmd", "<Super>"},
      {"command", "<Super>"},
      {"meta", "<Super>"},
      {"win", "<Super>"},
  }};
  for (const auto& [page, gtk] : kModifiers) {
    if (page == name) return gtk;
  }
  return std::nullopt;
}

std::optional<std::string> gtkKey(const std::string& name) {
  // A single letter or digit is its own GTK key name; the caller has lowered it, so "Q" arrives as
  // "q".
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return name;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kKeys{{
      {"enter", "Return"},
      {"return", "Return"},
      {"space", "space"},
      {"tab", "Tab"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
      {"plus", "plus"},
      {"+", "plus"},
      {"minus", "minus"},
      {"-", "minus"},
      {",", "comma"},
      {".", "period"},
      {"/", "slash"},
      {"=", "equal"},
  }};
  for (const auto& [page, gtk] : kKeys) {
    if (page == name) return std::string(gtk);
  }
  if (name == ";") return std::string("semicolon");
  // F-keys are "f" and one or two digits in 1..24: "f12" gives F12, while "f25" and "f0" fail the
  // range and "f123" is too long; the length cap also keeps stoi far from overflow.
  if (name.size() >= 2 && name[0] == 'f' && name.size() <= 3 &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int number = std::stoi(name.substr(1));
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  return std::nullopt;
}

// Declared ahead because readItems and readSpec call each other.
Result<MenuSpec> readSpec(const json& args, std::string_view command, int depth);

Result<std::vector<MenuSpecItem>> readItems(const json& args, std::string_view command, int depth) {
  std::vector<MenuSpecItem> items;
  // A missing or null items key is an empty list, not an error.
  if (!args.contains("items") || args["items"].is_null()) return items;
  const json& list = args["items"];
  if (!list.is_array()) {
    return bridge::invalidArgument("items", command,
                                   "invalid type: " + bridge::describeJsonValue(list) + ", expected an array");
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    if (entry.is_number_integer()) {
      // An integer is an existing item's resource id, kept as given and resolved when the menu is
      // built.
      items.emplace_back(entry.get<std::int64_t>());
    } else if (entry.is_object()) {
      Result<MenuSpec> nested = readSpec(entry, command, depth + 1);
      if (!nested) return nested.error();
      items.emplace_back(std::move(*nested));
    } else {
      return bridge::invalidArgument("items", command,
                                     "element " + std::to_string(i) + " is " + bridge::describeJsonValue(entry) +
                                         ", expected a resource id or an item description");
    }
  }
  return items;
}

Result<MenuSpec> readSpec(const json& args, std::string_view command, int depth) {
  // depth is 0 for the top description and grows by one per inline level, so a chain one level
  // past kMaxMenuDepth is refused here before any field is read.
  if (depth > kMaxMenuDepth) {
    return bridge::invalidArgument("items", command,
                                   "menus nest deeper than " + std::to_string(kMaxMenuDepth) + " levels");
  }
  MenuSpec spec;
  Result<std::string> kindName = bridge::requiredString(args, "kind", command);
  if (!kindName) return kindName.error();
  std::optional<MenuKind> kind = menuKindFromName(*kindName);
  if (!kind) return bridge::invalidArgument("kind", command, "unknown kind \"" + *kindName + "\"");
  spec.kind = *kind;

  Result<std::optional<std::string>> id = bridge::optionalString(args, "id", command);
  if (!id) return id.error();
  spec.id = *id;
  // Read now but stored later: the default text depends on the predefined action, which comes
  // further down.
  Result<std::optional<std::string>> text = bridge::optionalCString(args, "text", command);
  if (!text) return text.error();
  Result<std::optional<bool>> enabled = bridge::optionalBoolean(args, "enabled", command);
  if (!enabled) return enabled.error();
  // An item is enabled and unchecked unless the page says otherwise.
  spec.enabled = enabled->value_or(true);
  Result<std::optional<bool>> checked = bridge::optionalBoolean(args, "checked", command);
  if (!checked) return checked.error();
  spec.checked = checked->value_or(false);

  Result<std::optional<std::string>> accelerator = bridge::optionalCString(args, "accelerator", command);
  if (!accelerator) return accelerator.error();
  if (*accelerator) {
    Result<std::string> gtk = toGtkAccelerator(**accelerator);
    // The converter's message is wrapped so the error also names the accelerator argument and the
    // command.
    if (!gtk) return bridge::invalidArgument("accelerator", command, gtk.error().text);
    spec.accelerator = *gtk;
  }
  Result<std::optional<std::int64_t>> icon = bridge::optionalInteger(args, "icon", command);
  if (!icon) return icon.error();
  spec.icon = *icon;

  if (spec.kind == MenuKind::Predefined) {
    Result<std::string> name = bridge::requiredString(args, "predefined", command);
    if (!name) return name.error();
    spec.predefined = predefinedActionFromName(*name);
    if (!spec.predefined)
      return bridge::invalidArgument("predefined", command, "unknown predefined item \"" + *name + "\"");
  }
  // Given text wins; otherwise a predefined item takes its own default text and any other kind an
  // empty string.
  spec.text = text->value_or(spec.predefined ? std::string(predefinedDefaultText(*spec.predefined)) : "");

  Result<std::vector<MenuSpecItem>> items = readItems(args, command, depth);
  if (!items) return items.error();
  // Items are read before this check, so a bad nested entry reports its own error even under a
  // kind that holds none.
  if (!items->empty() && !holdsItems(spec.kind)) {
    return bridge::invalidArgument("items", command, "a " + *kindName + " holds no items");
  }
  spec.items = std::move(*items);
  return spec;
}

}  // namespace

Result<MenuSpec> readMenuSpec(const json& args, std::string_view command) { return readSpec(args, command, 0); }

Result<std::string> toGtkAccelerator(std::string_view accelerator) {
  std::vector<std::string_view> parts = splitOnPlus(accelerator);
  std::string modifiers;
  // Every part but the last must be a modifier; one named twice under different names is added
  // once, e.g. "Control+Ctrl+1" gives "<Control>1".
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::optional<std::string_view> modifier = gtkModifier(lowered(parts[i]));
    if (!modifier)
      return Error{"unknown modifier \"" + std::string(parts[i]) + "\" in \"" + std::string(accelerator) + "\""};
    if (modifiers.find(*modifier) == std::string::npos) modifiers += *modifier;
  }
  // The last part is the key: in "Ctrl+" it is empty and in "Ctrl+Shift" it is a modifier name,
  // and both match no key.
  std::optional<std::string> key = gtkKey(lowered(parts.back()));
  if (!key) return Error{"unknown key \"" + std::string(parts.back()) + "\" in \"" + std::string(accelerator) + "\""};
  return modifiers + *key;
}

}  // namespace lockvale::commands
