// menu/*: menus and items that pages build, hold as resources and show as a
// window's menu bar, as a pop-up, or (through tray/*) as a tray icon's menu.
// The macOS-only placements are accepted and do nothing here.

#include <algorithm>
#include <atomic>

#include "bridge/Arguments.h"
#include "commands/CommandFamilies.h"
#include "commands/TargetWindow.h"
#include "commands/image/ImageResource.h"
#include "commands/menu/MenuArguments.h"
#include "commands/menu/MenuFamily.h"
#include "shell/Shell.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

// Keys of object data on a GTK window: the box wrapping its content, the page's current menu bar
// and that bar's accelerator group. placeMenuBar reads and replaces all three.
constexpr const char* kMenuBoxKey = "lockvale-page-menu-box";
constexpr const char* kMenuBarKey = "lockvale-page-menu-bar";
constexpr const char* kMenuAccelKey = "lockvale-page-menu-accels";

// What every command handler needs: the shell for lookups and windows, and PageMenus for drawing
// and redrawing nodes; resources() reaches the bridge's table on each call.
struct MenuContext {
  shell::Shell& shell;
  std::shared_ptr<PageMenus> menus;
  bridge::ResourceTable& resources() { return shell.bridge().resources(); }
};

std::string generatedId() {
  // Static and atomic, so every generated id in the process differs even when built from several
  // threads; the first is menu-item-1.
  static std::atomic<unsigned long> counter{1};
  return "menu-item-" + std::to_string(counter.fetch_add(1));
}

json describe(const MenuNode& node) {
  // The fields a page gets back from remove_at, get and items.
  return json{{"rid", node.resourceId}, {"id", node.id}, {"kind", menuKindName(node.kind)}, {"text", node.text}};
}

Result<MenuIcon> iconFromImage(shell::Shell& shell, std::int64_t rid) {
  Result<std::shared_ptr<ImageResource>> image = imageById(shell, rid);
  // Fails with imageById's error when rid names no open image.
  if (!image) return image.error();
  const shell::RgbaImage& pixels = (*image)->image;
  return MenuIcon{pixels.pixels, pixels.width, pixels.height};
}

// Builds the nodes of a description; `made` collects the new ones, which get
// their resource ids only once the whole description has been built.
Result<MenuNodePtr> build(MenuContext& context, const MenuSpec& spec, std::vector<MenuNodePtr>& made) {
  auto node = std::make_shared<MenuNode>();
  node->kind = spec.kind;
  // A description without an id gets a generated one, so every node has an id that get can find.
  node->id = spec.id ? *spec.id : generatedId();
  node->text = spec.text;
  node->enabled = spec.enabled;
  node->checked = spec.checked;
  node->accelerator = spec.accelerator;
  node->predefined = spec.predefined;
  if (spec.icon) {
    Result<MenuIcon> icon = iconFromImage(context.shell, *spec.icon);
    // Nothing is registered yet, so a bad icon leaves the page with no part of the new menu.
    if (!icon) return icon.error();
    node->icon = std::move(*icon);
  }
  // Pushed before its children, so made lists nodes parent first and made.front() is the root of
  // this description.
  made.push_back(node);
  for (const MenuSpecItem& item : spec.items) {
    MenuNodePtr child;
    if (const auto* rid = std::get_if<std::int64_t>(&item)) {
      // A resource id names a node that already exists; it is looked up now and fails if it is not
      // an open menu node.
      Result<MenuNodePtr> existing = menuNodeById(context.shell, *rid);
      if (!existing) return existing.error();
      child = *existing;
    } else {
      Result<MenuNodePtr> built = build(context, std::get<MenuSpec>(item), made);
      if (!built) return built.error();
      child = *built;
    }
    // Children are appended in the order given; a refusal from insertChild ends the build with its
    // error.
    if (Result<void> inserted = insertChild(*node, node->children.size(), child); !inserted) {
      return inserted.error();
    }
  }
  return node;
}

// All or nothing: room for every node is checked before the first is added.
Result<json> registerNodes(MenuContext& context, const std::vector<MenuNodePtr>& made, bridge::DocumentId owner) {
  // Room is asked for all new nodes at once, so a description that would pass the owner's
  // allowance registers none; nodes named by existing ids are already resources and are not
  // counted.
  if (Result<void> room = context.resources().roomFor(owner, made.size()); !room) return room.error();
  for (const MenuNodePtr& node : made) {
    Result<bridge::ResourceId> added = context.resources().add(std::make_shared<MenuResource>(node), owner);
    if (!added) return added.error();  // cannot happen after the check above
    node->resourceId = *added;
  }
  // The answer is the root's resource id; nested new items get ids too and are reached through it.
  return json(made.front()->resourceId);
}

Result<json> newMenu(MenuContext& context, const json& spec, const bridge::CommandCall& call) {
  // Read, build, register in that order: a bad description, icon or item id fails before any
  // resource is added.
  Result<MenuSpec> read = readMenuSpec(spec, call.command);
  if (!read) return read.error();
  std::vector<MenuNodePtr> made;
  Result<MenuNodePtr> built = build(context, *read, made);
  if (!built) return built.error();
  return registerNodes(context, made, call.document);
}

Result<MenuNodePtr> nodeOfCall(shell::Shell& shell, const bridge::CommandCall& call) {
  Result<std::int64_t> rid = bridge::requiredInteger(call.args, "rid", call.command);
  if (!rid) return rid.error();
  return menuNodeById(shell, *rid);
}

// The `items` argument: one resource id or a list of them.
Result<std::vector<MenuNodePtr>> itemsOfCall(shell::Shell& shell, const bridge::CommandCall& call) {
  std::vector<std::int64_t> ids;
  // A missing items key is treated as null, which falls to the type error below.
  const json& items = call.args.contains("items") ? call.args["items"] : json();
  // E.g. 5 gives [5], [5, 6] gives both, and [5, "x"] is refused whole as a type error.
  if (items.is_number_integer()) {
    ids.push_back(items.get<std::int64_t>());
  } else if (items.is_array() &&
             std::all_of(items.begin(), items.end(), [](const json& v) { return v.is_number_integer(); })) {
    for (const json& id : items) ids.push_back(id.get<std::int64_t>());
  } else {
    return bridge::invalidArgument(
        "items", call.command,
        "invalid type: " + bridge::describeJsonValue(items) + ", expected a resource id or a list of them");
  }
  std::vector<MenuNodePtr> nodes;
  // Every id is resolved before any insert, so one unknown id leaves the parent unchanged.
  for (std::int64_t id : ids) {
    Result<MenuNodePtr> node = menuNodeById(shell, id);
    if (!node) return node.error();
    nodes.push_back(*node);
  }
  return nodes;
}

enum class Where { Start, End, At };

Result<json> addItems(MenuContext& context, const bridge::CommandCall& call, Where where) {
  Result<MenuNodePtr> parent = nodeOfCall(context.shell, call);
  if (!parent) return parent.error();
  Result<std::vector<MenuNodePtr>> items = itemsOfCall(context.shell, call);
  if (!items) return items.error();
  // End starts at the current child count, Start and At at 0 or the given position; each item
  // takes the position and moves it on, so [a, b] at 2 puts a at 2 and b at 3 in their given
  // order.
  std::size_t position = where == Where::End ? (*parent)->children.size() : 0;
  if (where == Where::At) {
    Result<std::int64_t> at = bridge::requiredInteger(call.args, "position", call.command);
    if (!at) return at.error();
    // Checked before the cast to size_t, where -1 would turn into a huge position.
    if (*at < 0) return bridge::invalidArgument("position", call.command, "a position is not negative");
    position = static_cast<std::size_t>(*at);
  }
  for (const MenuNodePtr& item : *items) {
    if (Result<void> inserted = insertChild(**parent, position++, item); !inserted) {
      // Items inserted before the failure stay, so the parent is redrawn before the error is
      // returned.
      context.menus->refreshItems(**parent);
      return inserted.error();
    }
  }
  context.menus->refreshItems(**parent);
  return json(nullptr);
}

// Reads or changes one field of an item, then redraws it.
using ItemChange = std::function<Result<json>(MenuNode&, const bridge::CommandCall&)>;

void addItemCommand(bridge::CommandFamily& family, MenuContext& context, const std::string& command,
                    ItemChange change) {
  // context is held by reference; it stays valid because other commands of the same family keep
  // the shared context alive.
  family.add(command, [&context, change = std::move(change)](const bridge::CommandCall& call) -> Result<json> {
    Result<MenuNodePtr> node = nodeOfCall(context.shell, call);
    if (!node) return node.error();
    Result<json> answer = change(**node, call);
    // Redrawn only when the change succeeds; a refused change leaves the drawn widgets as they
    // were.
    if (answer) context.menus->refreshItem(**node);
    return answer;
  });
}

Result<void> requireKind(const MenuNode& node, std::initializer_list<MenuKind> kinds, std::string_view command) {
  for (MenuKind kind : kinds) {
    if (node.kind == kind) return success();
  }
  // The message joins the node's kind and what was asked for, e.g. "a submenu has no checked
  // state".
  return Error{"a " + std::string(menuKindName(node.kind)) + " has no " + std::string(command)};
}

// Puts a page menu bar above the window's content, wrapping the content in a
// vertical box the first time; a later bar replaces the earlier one.
void placeMenuBar(MenuContext& context, shell::Window& window, const MenuNodePtr& node) {
  GObject* gtkWindow = G_OBJECT(window.gtkWindow());
  auto* box = static_cast<GtkWidget*>(g_object_get_data(gtkWindow, kMenuBoxKey));
  // First time only: the window's current child moves to the end of a new vertical box, leaving
  // the start for the bar.
  if (!box) {
    GtkWidget* content = gtk_bin_get_child(GTK_BIN(window.gtkWindow()));
    box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (content) {
      // The extra reference keeps content alive while it is out of every container; removing it
      // could otherwise drop its last reference and destroy it.
      auto held = GObjectRef<GtkWidget>::retain(content);
      gtk_container_remove(GTK_CONTAINER(window.gtkWindow()), content);
      gtk_box_pack_end(GTK_BOX(box), content, TRUE, TRUE, 0);
    }
    gtk_container_add(GTK_CONTAINER(window.gtkWindow()), box);
    g_object_set_data(gtkWindow, kMenuBoxKey, box);
  }
  // The earlier bar is destroyed and its accelerator group detached, so shortcuts of a replaced
  // bar stop acting.
  if (auto* old = static_cast<GtkWidget*>(g_object_get_data(gtkWindow, kMenuBarKey))) gtk_widget_destroy(old);
  if (auto* oldGroup = static_cast<GtkAccelGroup*>(g_object_get_data(gtkWindow, kMenuAccelKey))) {
    gtk_window_remove_accel_group(window.gtkWindow(), oldGroup);
  }
  GtkAccelGroup* group = gtk_accel_group_new();
  gtk_window_add_accel_group(window.gtkWindow(), group);
  // The window's data holds the group's reference and releases it when the key is replaced or the
  // window is finalised.
  g_object_set_data_full(gtkWindow, kMenuAccelKey, group, g_object_unref);
  // drawMenuBar is handed the group so the items' accelerators are registered on this window.
  GtkWidget* bar = context.menus->drawMenuBar(node, group);
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  // Only a pointer is kept; the box owns the bar.
  g_object_set_data(gtkWindow, kMenuBarKey, bar);
  gtk_widget_show_all(box);
}

Result<json> setAsWindowMenu(MenuContext& context, const bridge::CommandCall& call) {
  Result<MenuNodePtr> node = nodeOfCall(context.shell, call);
  if (!node) return node.error();
  // Only a menu or submenu can be a bar.
  if (Result<void> kind = requireKind(**node, {MenuKind::Menu, MenuKind::Submenu}, "menu bar"); !kind)
    return kind.error();
  Result<shell::WindowHandle> window = targetWindow(context.shell, call);
  if (!window) return window.error();
  placeMenuBar(context, **window, *node);
  return json(nullptr);
}

Result<json> setAsAppMenu(MenuContext& context, const bridge::CommandCall& call) {
  Result<MenuNodePtr> node = nodeOfCall(context.shell, call);
  if (!node) return node.error();
  if (Result<void> kind = requireKind(**node, {MenuKind::Menu, MenuKind::Submenu}, "menu bar"); !kind)
    return kind.error();
  // Each window open now gets its own bar drawn from the same node; a label whose window is gone
  // by the lookup is skipped, and windows opened later get none from this call.
  for (const std::string& label : context.shell.windowLabels()) {
    if (shell::WindowHandle window = context.shell.window(label)) placeMenuBar(context, *window, *node);
  }
  return json(nullptr);
}

Result<json> popup(MenuContext& context, const bridge::CommandCall& call) {
  Result<MenuNodePtr> node = nodeOfCall(context.shell, call);
  if (!node) return node.error();
  if (Result<void> kind = requireKind(**node, {MenuKind::Menu, MenuKind::Submenu}, "pop-up"); !kind)
    return kind.error();
  Result<shell::WindowHandle> window = targetWindow(context.shell, call);
  if (!window) return window.error();
  Result<std::optional<double>> x = bridge::optionalNumber(call.args, "x", call.command);
  if (!x) return x.error();
  Result<std::optional<double>> y = bridge::optionalNumber(call.args, "y", call.command);
  if (!y) return y.error();

  // A fresh widget tree is drawn for each pop-up and destroyed after it closes.
  GtkWidget* menu = context.menus->drawMenu(*node);
  gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET((*window)->gtkWindow()), nullptr);
  // Destroyed once closed, but only after the chosen item's activation,
  // which GTK emits after "deactivate".
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     // The idle source holds its own reference on the menu and g_object_unref
                     // releases it when the source is removed, so the widget is still valid when
                     // destroyed.
                     g_idle_add_full(
                         G_PRIORITY_DEFAULT_IDLE,
                         [](gpointer widget) -> gboolean {
                           gtk_widget_destroy(GTK_WIDGET(widget));
                           return G_SOURCE_REMOVE;
                         },
                         g_object_ref(shell), g_object_unref);
                   }),
                   nullptr);
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET((*window)->gtkWindow()));
  // With both coordinates and a realised window, the menu's top-left corner goes to a 1×1
  // rectangle at (x, y), fractions cut toward zero (10.7 gives 10); otherwise it opens at the
  // pointer.
  if (x->has_value() && y->has_value() && gdkWindow) {
    GdkRectangle at{static_cast<int>(**x), static_cast<int>(**y), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdkWindow, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
  }
  return json(nullptr);
}

json predefined(const char* name) { return json{{"kind", "predefined"}, {"predefined", name}}; }

// File, Edit and Window submenus of predefined items.
json defaultMenuSpec(shell::Shell& shell) {
  // Built as the same JSON a page would send, so create_default passes through readMenuSpec and
  // its checks like any description; the first submenu is titled with the package name.
  return json{
      {"kind", "menu"},
      {"items",
       {{{"kind", "submenu"},
         {"text", shell.configuration().package.name},
         {"items", {predefined("about"), predefined("separator"), predefined("quit")}}},
        {{"kind", "submenu"}, {"text", "File"}, {"items", {predefined("close_window")}}},
        {{"kind", "submenu"},
         {"text", "Edit"},
         {"items",
          {predefined("undo"), predefined("redo"), predefined("separator"), predefined("cut"), predefined("copy"),
           predefined("paste"), predefined("select_all")}}},
        {{"kind", "submenu"}, {"text", "View"}, {"items", {predefined("fullscreen")}}},
        {{"kind", "submenu"},
         {"text", "Window"},
         {"items",
          {predefined("minimize"), predefined("maximize"), predefined("separator"), predefined("close_window")}}}}}};
}

void addFieldCommands(bridge::CommandFamily& family, MenuContext& context) {
  addItemCommand(family, context, "text",
                 [](MenuNode& node, const bridge::CommandCall&) -> Result<json> { return json(node.text); });
  addItemCommand(family, context, "set_text", [](MenuNode& node, const bridge::CommandCall& call) -> Result<json> {
    // requiredCString refuses a text holding NUL, as readMenuSpec does.
    Result<std::string> text = bridge::requiredCString(call.args, "text", call.command);
    if (!text) return text.error();
    node.text = *text;
    return json(nullptr);
  });
  addItemCommand(family, context, "is_enabled",
                 [](MenuNode& node, const bridge::CommandCall&) -> Result<json> { return json(node.enabled); });
  addItemCommand(family, context, "set_enabled", [](MenuNode& node, const bridge::CommandCall& call) -> Result<json> {
    Result<bool> enabled = bridge::requiredBoolean(call.args, "enabled", call.command);
    if (!enabled) return enabled.error();
    node.enabled = *enabled;
    return json(nullptr);
  });
  addItemCommand(family, context, "is_checked", [](MenuNode& node, const bridge::CommandCall& call) -> Result<json> {
    // Both checked-state commands answer only for a check item.
    if (Result<void> kind = requireKind(node, {MenuKind::Check}, "checked state"); !kind) return kind.error();
    (void)call;
    return json(node.checked);
  });
  addItemCommand(family, context, "set_checked", [](MenuNode& node, const bridge::CommandCall& call) -> Result<json> {
    if (Result<void> kind = requireKind(node, {MenuKind::Check}, "checked state"); !kind) return kind.error();
    Result<bool> checked = bridge::requiredBoolean(call.args, "checked", call.command);
    if (!checked) return checked.error();
    node.checked = *checked;
    return json(nullptr);
  });
  addItemCommand(family, context, "set_icon",
                 [&context](MenuNode& node, const bridge::CommandCall& call) -> Result<json> {
                   // Only an icon item takes an icon; an absent icon argument clears it, and an id
                   // that names no open image leaves the old icon.
                   if (Result<void> kind = requireKind(node, {MenuKind::Icon}, "icon"); !kind) return kind.error();
                   Result<std::optional<std::int64_t>> icon = bridge::optionalInteger(call.args, "icon", call.command);
                   if (!icon) return icon.error();
                   if (!*icon) {
                     node.icon.reset();
                     return json(nullptr);
                   }
                   Result<MenuIcon> pixels = iconFromImage(context.shell, **icon);
                   if (!pixels) return pixels.error();
                   node.icon = std::move(*pixels);
                   return json(nullptr);
                 });
  addItemCommand(family, context, "set_accelerator",
                 [](MenuNode& node, const bridge::CommandCall& call) -> Result<json> {
                   Result<std::optional<std::string>> accelerator =
                       bridge::optionalCString(call.args, "accelerator", call.command);
                   if (!accelerator) return accelerator.error();
                   // Without an accelerator argument the item loses its shortcut; otherwise the
                   // text is converted as in readMenuSpec.
                   if (!*accelerator) {
                     node.accelerator.reset();
                     return json(nullptr);
                   }
                   Result<std::string> gtk = toGtkAccelerator(**accelerator);
                   if (!gtk) return bridge::invalidArgument("accelerator", call.command, gtk.error().text);
                   node.accelerator = *gtk;
                   return json(nullptr);
                 });
}

void addStructureCommands(bridge::CommandFamily& family, MenuContext& context) {
  family.add("append", [&context](const bridge::CommandCall& call) { return addItems(context, call, Where::End); });
  family.add("prepend", [&context](const bridge::CommandCall& call) { return addItems(context, call, Where::Start); });
  family.add("insert", [&context](const bridge::CommandCall& call) { return addItems(context, call, Where::At); });
  family.add("remove", [&context](const bridge::CommandCall& call) -> Result<json> {
    Result<MenuNodePtr> parent = nodeOfCall(context.shell, call);
    if (!parent) return parent.error();
    Result<std::int64_t> item = bridge::requiredInteger(call.args, "item", call.command);
    if (!item) return item.error();
    // The item is resolved by resource id before the parent changes, so an id that is no menu node
    // fails with nothing removed.
    Result<MenuNodePtr> child = menuNodeById(context.shell, *item);
    if (!child) return child.error();
    if (Result<void> removed = removeChild(**parent, **child); !removed) return removed.error();
    context.menus->refreshItems(**parent);
    return json(nullptr);
  });
  family.add("remove_at", [&context](const bridge::CommandCall& call) -> Result<json> {
    Result<MenuNodePtr> parent = nodeOfCall(context.shell, call);
    if (!parent) return parent.error();
    Result<std::int64_t> position = bridge::requiredInteger(call.args, "position", call.command);
    if (!position) return position.error();
    if (*position < 0) return bridge::invalidArgument("position", call.command, "a position is not negative");
    Result<MenuNodePtr> removed = removeChildAt(**parent, static_cast<std::size_t>(*position));
    if (!removed) return removed.error();
    context.menus->refreshItems(**parent);
    // The answer describes the node that was taken out.
    return describe(**removed);
  });
  family.add("get", [&context](const bridge::CommandCall& call) -> Result<json> {
    Result<MenuNodePtr> parent = nodeOfCall(context.shell, call);
    if (!parent) return parent.error();
    Result<std::string> id = bridge::requiredString(call.args, "id", call.command);
    if (!id) return id.error();
    // Searched from the parent by the page's id; not found answers null, not an error.
    MenuNodePtr found = findById(**parent, *id);
    return found ? describe(*found) : json(nullptr);
  });
  family.add("items", [&context](const bridge::CommandCall& call) -> Result<json> {
    Result<MenuNodePtr> parent = nodeOfCall(context.shell, call);
    if (!parent) return parent.error();
    json all = json::array();
    // Only direct children are listed.
    for (const MenuNodePtr& child : (*parent)->children) all.push_back(describe(*child));
    return all;
  });
}

}  // namespace

Result<MenuNodePtr> menuNodeById(shell::Shell& shell, long long rid) {
  // Nothing comes back for an unknown id or for a resource of another type, and both give the same
  // error.
  auto menu = shell.bridge().resources().get<MenuResource>(rid);
  if (!menu) return Error{"resource id " + std::to_string(rid) + " is not an open menu or menu item"};
  return menu->node;
}

bridge::CommandFamily menuCommands(shell::Shell& shell, std::shared_ptr<PageMenus> menus) {
  // The context lives on the heap so the commands' captured shared_ptr copies keep it alive; the
  // helpers below only take a reference.
  auto context = std::make_shared<MenuContext>(MenuContext{shell, std::move(menus)});
  bridge::CommandFamily family{"menu", {}};
  // The family's commands share the context for the life of the bridge.
  MenuContext& shared = *context;
  family.add("new", [context](const bridge::CommandCall& call) { return newMenu(*context, call.args, call); });
  family.add("create_default", [context](const bridge::CommandCall& call) {
    return newMenu(*context, defaultMenuSpec(context->shell), call);
  });
  addStructureCommands(family, shared);
  addFieldCommands(family, shared);
  family.add("popup", [context](const bridge::CommandCall& call) { return popup(*context, call); });
  family.add("set_as_window_menu",
             [context](const bridge::CommandCall& call) { return setAsWindowMenu(*context, call); });
  family.add("set_as_app_menu", [context](const bridge::CommandCall& call) { return setAsAppMenu(*context, call); });
  for (const char* macOnly : {"set_as_macos_help_menu", "set_as_macos_window_menu"}) {
    family.add(macOnly, [context](const bridge::CommandCall& call) -> Result<json> {
      // The rid is still checked, so a bad id fails even though nothing is placed.
      Result<MenuNodePtr> node = nodeOfCall(context->shell, call);
      if (!node) return node.error();
      return json(nullptr);  // there is no application-wide Help or Window menu on Linux
    });
  }
  return family;
}

}  // namespace lockvale::commands
