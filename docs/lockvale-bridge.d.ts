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

/** Every admitted command: its arguments and its reply. */
export interface LockvaleCommands {
  "app/bundle_type": { args: void; reply: null };
  "app/identifier": { args: void; reply: string };
  "app/name": { args: void; reply: string };
  "app/shell_version": { args: void; reply: string };
  "app/version": { args: void; reply: string };
  "app/register_listener": { args: { event: string }; reply: number };
  "app/remove_listener": { args: { event: string; id: number }; reply: null };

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
}

export interface LockvaleEvent<P> { event: string; id: number; payload: P }

export interface LockvaleBridge {
  /** Resolves with the reply, rejects with the error text (a string). */
  invoke<K extends keyof LockvaleCommands>(
    key: K,
    ...args: LockvaleCommands[K]["args"] extends void ? [] | [{}?] : [LockvaleCommands[K]["args"]]
  ): Promise<LockvaleCommands[K]["reply"]>;
  invoke(key: string, args?: object, options?: { channel?: "scheme" | "message" }): Promise<unknown>;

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
