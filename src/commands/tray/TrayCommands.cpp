// tray/*: tray icons that pages create beside the program's own, through the
// same indicator facility, each with its own tray identifier and icon file.
// A page's tray icon is withdrawn (set passive, its icon file deleted) when
// its resource is closed, and at the orderly exit with the other resources.
// Titles, tooltips and directory paths are refused when they hold NUL: the
// indicator and the file system would read them only up to it. A page's id
// stays the page's own key and is never handed to C, so any text will do.

#include <sys/stat.h>
#include <unistd.h>

#include "bridge/Arguments.h"
#include "commands/CommandFamilies.h"
#include "commands/image/ImageResource.h"
#include "commands/menu/MenuFamily.h"
#include "commands/tray/TrayArguments.h"
#include "shell/Shell.h"
#include "shell/TrayIcon.h"

namespace lockvale::commands {
namespace {

using nlohmann::json;

// Page tray icons by their page-visible id.
using TrayIds = std::map<std::string, bridge::ResourceId>;

// The destructor withdraws the native icon and erases the page id from the registry. Because the
// registry is held through a weak_ptr, a resource that outlives it skips the erase.
struct TrayResource : bridge::Resource {
  TrayResource(std::unique_ptr<shell::NativeTrayIcon> nativeIcon, std::string pageId, std::weak_ptr<TrayIds> registry)
      : icon(std::move(nativeIcon)), id(std::move(pageId)), ids(std::move(registry)) {}
  ~TrayResource() override {
    icon->withdraw();
    if (auto registry = ids.lock()) registry->erase(id);
  }
  std::unique_ptr<shell::NativeTrayIcon> icon;
  std::string id;
  std::weak_ptr<TrayIds> ids;
};

// One context is shared by every command of the family, so they all see the same ids registry and
// PageMenus.
struct TrayContext {
  shell::Shell& shell;
  std::shared_ptr<PageMenus> menus;
  std::shared_ptr<TrayIds> ids = std::make_shared<TrayIds>();
  bridge::ResourceTable& resources() { return shell.bridge().resources(); }
};

// The page's image, or without one the program's own icon.
Result<std::optional<shell::RgbaImage>> trayImage(shell::Shell& shell, const std::optional<std::int64_t>& rid) {
  if (rid) {
    Result<std::shared_ptr<ImageResource>> image = imageById(shell, *rid);
    if (!image) return image.error();
    // The pixels are copied out of the page's image resource into the returned optional.
    return std::optional<shell::RgbaImage>((*image)->image);
  }
  const auto& icon = shell.configuration().defaultWindowIcon;
  // With no default window icon, the image is nullopt and no error is raised.
  return icon ? shell::toTrayImage(*icon) : std::nullopt;
}

Result<GtkWidget*> trayMenu(TrayContext& context, const std::optional<std::int64_t>& rid) {
  // An absent menu id gives a null widget, not an error. newTray replaces the null with an empty
  // GtkMenu, while set_menu passes it on unchanged.
  if (!rid) return static_cast<GtkWidget*>(nullptr);
  Result<MenuNodePtr> node = menuNodeById(context.shell, *rid);
  if (!node) return node.error();
  // Only nodes that hold items are drawn, since drawMenu expects a Menu or Submenu node.
  if (!holdsItems((*node)->kind)) return Error{"a tray icon's menu must be a menu or submenu"};
  return context.menus->drawMenu(*node);
}

Result<shell::IconDirectory> pageIconDirectory(const std::string& path) {
  struct stat info {};
  std::optional<DirectoryFacts> facts;
  // lstat does not follow a link, so a symbolic link to a directory is not S_ISDIR and is refused.
  // Any lstat failure leaves facts empty and is reported as "does not exist".
  if (lstat(path.c_str(), &info) == 0) facts = DirectoryFacts{S_ISDIR(info.st_mode), info.st_uid, info.st_mode};
  if (Result<void> judged = judgeTempDirectory(path, facts, geteuid()); !judged) return judged.error();
  // Strict handling as for the shared fallback: no links followed at the file's name.
  return shell::IconDirectory{path, true};
}

Result<std::shared_ptr<TrayResource>> trayOfCall(TrayContext& context, const bridge::CommandCall& call) {
  Result<std::int64_t> rid = bridge::requiredInteger(call.args, "rid", call.command);
  if (!rid) return rid.error();
  auto tray = context.resources().get<TrayResource>(*rid);
  // Any rid that does not give a TrayResource is refused with this error.
  if (!tray) return Error{"resource id " + std::to_string(*rid) + " is not an open tray icon"};
  return tray;
}

Result<json> newTray(TrayContext& context, const bridge::CommandCall& call) {
  const json& args = call.args;
  Result<std::optional<std::string>> id = bridge::optionalString(args, "id", call.command);
  if (!id) return id.error();
  Result<std::optional<std::int64_t>> icon = bridge::optionalInteger(args, "icon", call.command);
  if (!icon) return icon.error();
  Result<std::optional<std::int64_t>> menu = bridge::optionalInteger(args, "menu", call.command);
  if (!menu) return menu.error();
  Result<std::optional<std::string>> tooltip = bridge::optionalCString(args, "tooltip", call.command);
  if (!tooltip) return tooltip.error();
  Result<std::optional<std::string>> title = bridge::optionalCString(args, "title", call.command);
  if (!title) return title.error();
  Result<std::optional<std::string>> tempDir = bridge::optionalCString(args, "tempDirPath", call.command);
  if (!tempDir) return tempDir.error();

  shell::NativeTrayIconSpec spec;
  spec.identifier = shell::nextTrayIdentifier();
  // Without "id", the generated tray identifier also serves as the page id, so the reply always
  // carries an id. The duplicate check applies either way.
  const std::string pageId = id->value_or(spec.identifier);
  if (context.ids->count(pageId) != 0) return Error{"a tray icon with the id `" + pageId + "` already exists"};
  // Before any indicator is made for it.
  if (Result<void> room = context.resources().roomFor(call.document, 1); !room) return room.error();
  // The image, directory and menu are all settled before NativeTrayIcon::create, so a bad argument
  // returns its error before any indicator exists.
  Result<std::optional<shell::RgbaImage>> image = trayImage(context.shell, *icon);
  if (!image) return image.error();
  spec.image = std::move(*image);
  if (*tempDir) {
    Result<shell::IconDirectory> directory = pageIconDirectory(**tempDir);
    if (!directory) return directory.error();
    spec.directory = *directory;
  }
  Result<GtkWidget*> drawn = trayMenu(context, *menu);
  if (!drawn) return drawn.error();
  // The indicator is always handed a menu; an empty GtkMenu stands in when the page gave none.
  spec.menu = *drawn ? *drawn : gtk_menu_new();
  spec.tooltip = tooltip->value_or("");

  Result<std::unique_ptr<shell::NativeTrayIcon>> native = shell::NativeTrayIcon::create(spec);
  if (!native) return native.error();
  // The title is not part of the spec; it is applied to the created icon as its label.
  if (*title) (*native)->setLabel(**title);
  auto resource = std::make_shared<TrayResource>(std::move(*native), pageId, context.ids);
  // pageId enters ids only after add succeeds. If add fails, `resource` is destroyed on return,
  // the icon is withdrawn, and the destructor's erase finds nothing to remove.
  Result<bridge::ResourceId> rid = context.resources().add(resource, call.document);
  if (!rid) return rid.error();  // the icon goes with `resource`
  (*context.ids)[pageId] = *rid;
  return json{{"rid", *rid}, {"id", pageId}};
}

using TrayChange = std::function<Result<json>(TrayResource&, const bridge::CommandCall&)>;

void addTrayCommand(bridge::CommandFamily& family, const std::shared_ptr<TrayContext>& context,
                    const std::string& command, TrayChange change) {
  // Every tray command but new, get_by_id and remove_by_id resolves "rid" first. The shared_ptr in
  // `tray` keeps the resource alive while `change` works on it by reference.
  family.add(command, [context, change = std::move(change)](const bridge::CommandCall& call) -> Result<json> {
    Result<std::shared_ptr<TrayResource>> tray = trayOfCall(*context, call);
    if (!tray) return tray.error();
    return change(**tray, call);
  });
}

// Accepted for every platform's sake; an indicator has no such setting.
void addIgnoredSetting(bridge::CommandFamily& family, const std::shared_ptr<TrayContext>& context,
                       const std::string& command, const char* argument) {
  // The argument must still be a boolean, so a malformed call is refused even though the value is
  // dropped.
  addTrayCommand(family, context, command, [argument](TrayResource&, const bridge::CommandCall& call) -> Result<json> {
    Result<bool> value = bridge::requiredBoolean(call.args, argument, call.command);
    if (!value) return value.error();
    return json(nullptr);
  });
}

}  // namespace

bridge::CommandFamily trayCommands(shell::Shell& shell, std::shared_ptr<PageMenus> menus) {
  // The context is captured by every lambda, so it lives as long as any of the family's commands.
  auto context = std::make_shared<TrayContext>(TrayContext{shell, std::move(menus)});
  bridge::CommandFamily family{"tray", {}};
  family.add("new", [context](const bridge::CommandCall& call) { return newTray(*context, call); });
  family.add("get_by_id", [context](const bridge::CommandCall& call) -> Result<json> {
    Result<std::string> id = bridge::requiredString(call.args, "id", call.command);
    if (!id) return id.error();
    auto found = context->ids->find(*id);
    // Answers the rid of the page's tray icon, or null when no icon has that id.
    return found == context->ids->end() ? json(nullptr) : json(found->second);
  });
  family.add("remove_by_id", [context](const bridge::CommandCall& call) -> Result<json> {
    Result<std::string> id = bridge::requiredString(call.args, "id", call.command);
    if (!id) return id.error();
    auto found = context->ids->find(*id);
    if (found == context->ids->end()) return json(false);
    const bridge::ResourceId rid = found->second;
    // The id's entry leaves ids through the TrayResource destructor, not here. True means an icon
    // with that id was found and closed; false means none was found.
    if (Result<void> closed = context->resources().close(rid); !closed) return closed.error();
    return json(true);
  });
  addTrayCommand(family, context, "set_icon",
                 [context](TrayResource& tray, const bridge::CommandCall& call) -> Result<json> {
                   Result<std::optional<std::int64_t>> icon = bridge::optionalInteger(call.args, "icon", call.command);
                   if (!icon) return icon.error();
                   Result<std::optional<shell::RgbaImage>> image = trayImage(context->shell, *icon);
                   if (!image) return image.error();
                   // Without "icon", the program's own icon is shown again, and any failure from
                   // setImage is returned to the page.
                   if (Result<void> shown = tray.icon->setImage(*image); !shown) return shown.error();
                   return json(nullptr);
                 });
  addTrayCommand(family, context, "set_menu",
                 [context](TrayResource& tray, const bridge::CommandCall& call) -> Result<json> {
                   Result<std::optional<std::int64_t>> menu = bridge::optionalInteger(call.args, "menu", call.command);
                   if (!menu) return menu.error();
                   Result<GtkWidget*> drawn = trayMenu(*context, *menu);
                   if (!drawn) return drawn.error();
                   // `drawn` is null when "menu" is absent, and it is passed to setMenu unchanged.
                   tray.icon->setMenu(*drawn);
                   return json(nullptr);
                 });
  addTrayCommand(family, context, "set_title", [](TrayResource& tray, const bridge::CommandCall& call) -> Result<json> {
    Result<std::optional<std::string>> title = bridge::optionalCString(call.args, "title", call.command);
    if (!title) return title.error();
    // An absent title clears the label to an empty string.
    tray.icon->setLabel(title->value_or(""));
    return json(nullptr);
  });
  addTrayCommand(
      family, context, "set_tooltip", [](TrayResource& tray, const bridge::CommandCall& call) -> Result<json> {
        Result<std::optional<std::string>> tooltip = bridge::optionalCString(call.args, "tooltip", call.command);
        if (!tooltip) return tooltip.error();
        tray.icon->setTooltip(tooltip->value_or(""));  // shown as the indicator's title
        return json(nullptr);
      });
  addTrayCommand(family, context, "set_visible",
                 [](TrayResource& tray, const bridge::CommandCall& call) -> Result<json> {
                   Result<bool> visible = bridge::requiredBoolean(call.args, "visible", call.command);
                   if (!visible) return visible.error();
                   tray.icon->setVisible(*visible);
                   return json(nullptr);
                 });
  addTrayCommand(family, context, "set_temp_dir_path",
                 [context](TrayResource& tray, const bridge::CommandCall& call) -> Result<json> {
                   Result<std::optional<std::string>> path = bridge::optionalCString(call.args, "path", call.command);
                   if (!path) return path.error();
                   if (!*path) return json(nullptr);  // keep the directory in use
                   Result<shell::IconDirectory> directory = pageIconDirectory(**path);
                   if (!directory) return directory.error();
                   tray.icon->setDirectory(*directory);
                   return json(nullptr);
                 });
  // These two commands validate their boolean argument and then drop it.
  addIgnoredSetting(family, context, "set_icon_as_template", "asTemplate");
  addIgnoredSetting(family, context, "set_show_menu_on_left_click", "enable");
  return family;
}

}  // namespace lockvale::commands
