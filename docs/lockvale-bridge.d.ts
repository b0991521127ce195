// TypeScript declarations of the Lockvale Desktop command bridge, as the vault web
// application sees it. See bridge.md for what each command does and its errors.

export interface Position { x: number; y: number }
export interface Size { width: number; height: number }
export interface Monitor {
  name: string | null;
  position: Position;
  size: Size;
  workArea: { position: Position; size: Size };
  scaleFactor: number;
}
export interface WindowArgs { label?: string }

export type MenuKind = "menu" | "submenu" | "item" | "check" | "icon" | "separator" | "predefined";
export type PredefinedItem =
  | "separator" | "copy" | "cut" | "paste" | "select_all" | "undo" | "redo"
  | "minimize" | "maximize" | "fullscreen" | "close_window" | "quit" | "about";
/** A menu or item for menu/new; `items` holds existing rids or new descriptions. */
export interface MenuDescription {
  kind: MenuKind;
  id?: string;
  text?: string;
  enabled?: boolean;
  checked?: boolean;
  accelerator?: string;
  icon?: number;
  predefined?: PredefinedItem;
  items?: Array<number | MenuDescription>;
}
export interface MenuItemInfo { rid: number; id: string; kind: MenuKind; text: string }
type Rid = { rid: number };

/** Every admitted command: its arguments and its reply. */
/** The application events a page can register for; each arrives as "app:" + the name. */
export type AppEventName =
  | "exit-requested" | "session-locked" | "session-unlocked" | "suspending" | "resumed"
  | (string & {});

export interface LockvaleCommands {
  "app/bundle_type": { args: void; reply: null };
  "app/identifier": { args: void; reply: string };
  "app/name": { args: void; reply: string };
  "app/shell_version": { args: void; reply: string };
  "app/version": { args: void; reply: string };
  "app/register_listener": { args: { event: AppEventName }; reply: number };
  "app/remove_listener": { args: { event: AppEventName; id: number }; reply: null };

  "event/emit": { args: { event: string; payload?: unknown }; reply: null };
  "event/emit_to": { args: { target: string | { label: string }; event: string; payload?: unknown }; reply: null };
  "event/listen": { args: { event: string }; reply: number };
  "event/unlisten": { args: { event: string; eventId: number }; reply: null };

  "opener/open": { args: { path: string; with?: OpenerProgram | null }; reply: null };

  "path/basename": { args: { path: string; ext?: string }; reply: string };
  "path/dirname": { args: { path: string }; reply: string };
  "path/extname": { args: { path: string }; reply: string };
  "path/is_absolute": { args: { path: string }; reply: boolean };
  "path/join": { args: { paths: string[] }; reply: string };
  "path/normalize": { args: { path: string }; reply: string };
  "path/resolve": { args: { paths: string[] }; reply: string };
  "path/resolve_directory": { args: { directory: BaseDirectory; path?: string }; reply: string };

  "resource/close": { args: { rid: number }; reply: null };

  "image/new": { args: { rgba: number[]; width: number; height: number }; reply: number };
  "image/from_bytes": { args: { bytes: number[] }; reply: number };
  "image/from_path": { args: { path: string }; reply: number };
  "image/rgba": { args: Rid; reply: number[] };
  "image/size": { args: Rid; reply: Size };

  "menu/new": { args: MenuDescription; reply: number };
  "menu/create_default": { args: void; reply: number };
  "menu/append": { args: Rid & { items: number | number[] }; reply: null };
  "menu/prepend": { args: Rid & { items: number | number[] }; reply: null };
  "menu/insert": { args: Rid & { items: number | number[]; position: number }; reply: null };
  "menu/remove": { args: Rid & { item: number }; reply: null };
  "menu/remove_at": { args: Rid & { position: number }; reply: MenuItemInfo };
  "menu/get": { args: Rid & { id: string }; reply: MenuItemInfo | null };
  "menu/items": { args: Rid; reply: MenuItemInfo[] };
  "menu/text": { args: Rid; reply: string };
  "menu/set_text": { args: Rid & { text: string }; reply: null };
  "menu/is_enabled": { args: Rid; reply: boolean };
  "menu/set_enabled": { args: Rid & { enabled: boolean }; reply: null };
  "menu/is_checked": { args: Rid; reply: boolean };
  "menu/set_checked": { args: Rid & { checked: boolean }; reply: null };
  "menu/set_icon": { args: Rid & { icon: number | null }; reply: null };
  "menu/set_accelerator": { args: Rid & { accelerator: string | null }; reply: null };
  "menu/popup": { args: Rid & { label?: string; x?: number; y?: number }; reply: null };
  "menu/set_as_window_menu": { args: Rid & WindowArgs; reply: null };
  "menu/set_as_app_menu": { args: Rid; reply: null };
  /** Accepted; no effect on Linux. */
  "menu/set_as_macos_help_menu": { args: Rid; reply: null };
  /** Accepted; no effect on Linux. */
  "menu/set_as_macos_window_menu": { args: Rid; reply: null };

  "tray/new": {
    args: { id?: string; icon?: number; menu?: number; tooltip?: string; title?: string; tempDirPath?: string } | void;
    reply: { rid: number; id: string };
  };
  "tray/get_by_id": { args: { id: string }; reply: number | null };
  "tray/remove_by_id": { args: { id: string }; reply: boolean };
  "tray/set_icon": { args: Rid & { icon: number | null }; reply: null };
  "tray/set_menu": { args: Rid & { menu: number | null }; reply: null };
  "tray/set_title": { args: Rid & { title: string | null }; reply: null };
  "tray/set_tooltip": { args: Rid & { tooltip: string | null }; reply: null };
  "tray/set_visible": { args: Rid & { visible: boolean }; reply: null };
  /** Accepted; no effect for an indicator. */
  "tray/set_icon_as_template": { args: Rid & { asTemplate: boolean }; reply: null };
  /** Accepted; no effect for an indicator. */
  "tray/set_show_menu_on_left_click": { args: Rid & { enable: boolean }; reply: null };
  /** An absolute directory of the user's that others cannot write to. */
  "tray/set_temp_dir_path": { args: Rid & { path: string | null }; reply: null };

  "webview/list": { args: void; reply: Array<{ label: string; windowLabel: string }> };
  "webview/toggle_devtools": { args: WindowArgs | void; reply: null };
  "webview/position": { args: WindowArgs | void; reply: Position };
  "webview/size": { args: WindowArgs | void; reply: Size };

  "window/available_monitors": { args: void; reply: Monitor[] };
  "window/current_monitor": { args: WindowArgs | void; reply: Monitor | null };
  "window/cursor_position": { args: WindowArgs | void; reply: Position };
  "window/list": { args: void; reply: string[] };
  "window/inner_position": { args: WindowArgs | void; reply: Position };
  "window/inner_size": { args: WindowArgs | void; reply: Size };
  "window/toggle_maximize": { args: WindowArgs | void; reply: null };
  "window/is_always_on_top": { args: WindowArgs | void; reply: boolean };
  "window/is_closable": { args: WindowArgs | void; reply: boolean };
  "window/is_decorated": { args: WindowArgs | void; reply: boolean };
  "window/is_enabled": { args: WindowArgs | void; reply: boolean };
  "window/is_focused": { args: WindowArgs | void; reply: boolean };
  "window/is_fullscreen": { args: WindowArgs | void; reply: boolean };
  "window/is_maximizable": { args: WindowArgs | void; reply: boolean };
  "window/is_maximized": { args: WindowArgs | void; reply: boolean };
  "window/is_minimizable": { args: WindowArgs | void; reply: boolean };
  "window/is_minimized": { args: WindowArgs | void; reply: boolean };
  "window/is_resizable": { args: WindowArgs | void; reply: boolean };
  "window/is_visible": { args: WindowArgs | void; reply: boolean };
  "window/monitor_from_point": { args: { x: number; y: number }; reply: Monitor | null };
  "window/outer_position": { args: WindowArgs | void; reply: Position };
  "window/outer_size": { args: WindowArgs | void; reply: Size };
  "window/primary_monitor": { args: void; reply: Monitor | null };
  "window/scale_factor": { args: WindowArgs | void; reply: number };
  "window/theme": { args: WindowArgs | void; reply: "light" | "dark" };
  "window/title": { args: WindowArgs | void; reply: string };
}

/** Program names `opener/open` accepts in `with`; compared in any letter case. */
export type OpenerProgram =
  | "open" | "start" | "xdg-open" | "gio" | "gnome-open" | "kde-open" | "wslview"
  | "firefox" | "chrome" | "google chrome" | "chromium" | "safari";

export type BaseDirectory =
  | "home" | "config" | "data" | "localData" | "cache" | "runtime" | "temp"
  | "appConfig" | "appData" | "appLocalData" | "appCache" | "appLog"
  | "desktop" | "document" | "download" | "audio" | "picture" | "public" | "template" | "video";

/** Payloads of the events the program emits. */
export interface LockvaleEvents {
  "window:resized": Size;
  "window:moved": Position;
  "window:focus": null;
  "window:blur": null;
  "window:scale-changed": { scaleFactor: number };
  "window:theme-changed": "light" | "dark";
  "window:close-requested": null;
  "window:drag-enter": { paths: string[]; position: Position };
  "window:drag-over": { position: Position };
  "window:drop": { paths: string[]; position: Position };
  "window:drag-leave": null;
  "app:exit-requested": null;
  /** The desktop session was locked (logind's Lock, or a screensaver became active). */
  "app:session-locked": null;
  /** The desktop session was unlocked. */
  "app:session-unlocked": null;
  /** The machine is about to sleep; the sleep waits up to 1 s for the listeners. */
  "app:suspending": null;
  /** The machine woke up from sleep. */
  "app:resumed": null;
  "menu:activated": { id: string };
}

export interface LockvaleEvent<P> { event: string; id: number; payload: P }

export interface LockvaleBridge {
  /** Resolves with the reply, rejects with the error text (a string). */
  invoke<K extends keyof LockvaleCommands>(
    key: K,
    ...args: LockvaleCommands[K]["args"] extends void ? [] | [{}?] : [LockvaleCommands[K]["args"]]
  ): Promise<LockvaleCommands[K]["reply"]>;
  invoke(key: string, args?: object, options?: { channel?: "scheme" | "message" }): Promise<unknown>;

  /**
   * Events reach only the document that listens, once per event for all its listeners
   * (which share the payload); a document in the page cache gets the latest event of each
   * kind it missed when it is shown again (bridge.md, "What a page in the page cache
   * receives").
   */
  listen<E extends keyof LockvaleEvents>(
    event: E, callback: (event: LockvaleEvent<LockvaleEvents[E]>) => void): Promise<number>;
  listen(event: string, callback: (event: LockvaleEvent<unknown>) => void): Promise<number>;

  unlisten(event: string, id: number): Promise<null>;
}

declare global {
  interface Window {
    readonly isLockvaleDesktop?: true;
    readonly __lockvale?: LockvaleBridge;
  }
}
