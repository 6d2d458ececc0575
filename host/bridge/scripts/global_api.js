// The global API object: namespaces of small wrappers, each naming a command and passing its
// arguments to invoke. The service namespaces at the end are added only when the object exists.
(function () {
  'use strict';

  const hasOwn = (object, name) => Object.prototype.hasOwnProperty.call(object, name);
  if (hasOwn(window, '__BRIDGE__')) return;

  const internals = window.__BRIDGE_INTERNALS__;
  const invoke = internals.invoke;
  const windowLabel = internals.metadata.currentWindow.label;
  const webviewLabel = internals.metadata.currentWebview.label;

  function define(target, name, value) {
    Object.defineProperty(target, name, { value, writable: false, enumerable: true, configurable: false });
  }

  // One function per row [name, command, argument names]: positional arguments become the arguments
  // object under those names (undefined ones left out), on top of the fixed arguments, if any.
  function commands(plugin, rows, fixed = {}) {
    const functions = {};
    for (const [name, command, argNames] of rows) {
      functions[name] = {
        [name](...values) {
          const args = { ...fixed };
          argNames.forEach((argName, i) => {
            if (values[i] !== undefined) args[argName] = values[i];
          });
          return invoke(`plugin:${plugin}|${command}`, args);
        },
      }[name];
    }
    return functions;
  }

  // core

  class Resource {
    #rid;

    constructor(rid) {
      this.#rid = rid;
    }

    get rid() {
      return this.#rid;
    }

    async close() {
      return invoke('plugin:resources|close', { rid: this.#rid });
    }
  }

  const core = {
    invoke,
    transformCallback: internals.transformCallback,
    convertFileSrc: internals.convertFileSrc,
    Channel: internals.Channel,
    Resource,
    isBridge: () => window.isBridge === true,
  };

  // app

  const app = commands('app', [
    ['getVersion', 'version', []],
    ['getName', 'name', []],
    ['getBridgeVersion', 'bridge_version', []],
    ['getIdentifier', 'identifier', []],
    ['getBundleType', 'bundle_type', []],
    ['supportsMultipleWindows', 'supports_multiple_windows', []],
    ['registerListener', 'register_listener', ['event', 'handler']],
    ['removeListener', 'remove_listener', ['event', 'channelId']],
  ]);

  // dpi

  // A size (width, height) or a position (x, y) in logical or physical pixels; each converts to the other
  // kind by a scale factor.
  function pixelPair(kind, [first, second]) {
    const named = (cls, name) => Object.defineProperty(cls, 'name', { value: name + kind });
    const Logical = named(class {
      constructor(a, b) { this.type = 'Logical'; this[first] = a; this[second] = b; }
      toPhysical(scaleFactor) { return new Physical(this[first] * scaleFactor, this[second] * scaleFactor); }
    }, 'Logical');
    const Physical = named(class {
      constructor(a, b) { this.type = 'Physical'; this[first] = a; this[second] = b; }
      toLogical(scaleFactor) { return new Logical(this[first] / scaleFactor, this[second] / scaleFactor); }
    }, 'Physical');
    return [Logical, Physical];
  }

  const [LogicalSize, PhysicalSize] = pixelPair('Size', ['width', 'height']);
  const [LogicalPosition, PhysicalPosition] = pixelPair('Position', ['x', 'y']);
  const dpi = { LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition };

  // event

  // The window's events by constant, filled in by the host from its one list of them.
  const HostEvent = Object.freeze(__HOST_EVENTS__);

  // A label names one window or web view; no target means every one.
  function eventTarget(target) {
    if (typeof target === 'string') return { kind: 'AnyLabel', label: target };
    return target || { kind: 'Any' };
  }

  async function unlisten(event, eventId) {
    window.__BRIDGE_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId);
    await invoke('plugin:event|unlisten', { event, eventId });
  }

  async function listen(event, handler, options) {
    const target = eventTarget(options && options.target);
    const handlerId = internals.transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke('plugin:event|listen', { event, target, handler: handlerId });
    } catch (error) {
      internals.unregisterCallback(handlerId);
      throw error;
    }
    return () => unlisten(event, eventId);
  }

  async function once(event, handler, options) {
    return listen(event, (eventData) => {
      unlisten(event, eventData.id).catch(() => {});
      handler(eventData);
    }, options);
  }

  async function emit(event, payload) {
    await invoke('plugin:event|emit', { event, payload });
  }

  async function emitTo(target, event, payload) {
    await invoke('plugin:event|emit_to', { target: eventTarget(target), event, payload });
  }

  const event = { listen, once, emit, emitTo, HostEvent };

  // image

  const image = commands('image', [
    ['new', 'new', ['rgba', 'width', 'height']],
    ['fromBytes', 'from_bytes', ['bytes']],
    ['fromPath', 'from_path', ['path']],
    ['rgba', 'rgba', ['rid']],
    ['size', 'size', ['rid']],
  ]);

  // menu

  const menu = commands('menu', [
    ['new', 'new', ['kind', 'options', 'handler']],
    ['createDefault', 'create_default', []],
    ['append', 'append', ['rid', 'kind', 'items']],
    ['prepend', 'prepend', ['rid', 'kind', 'items']],
    ['insert', 'insert', ['rid', 'kind', 'items', 'position']],
    ['remove', 'remove', ['rid', 'kind', 'item']],
    ['removeAt', 'remove_at', ['rid', 'kind', 'position']],
    ['items', 'items', ['rid', 'kind']],
    ['get', 'get', ['rid', 'kind', 'id']],
    ['popup', 'popup', ['rid', 'kind', 'window', 'at']],
    ['setAsAppMenu', 'set_as_app_menu', ['rid']],
    ['setAsWindowMenu', 'set_as_window_menu', ['rid', 'window']],
    ['setAsHelpMenuForNSApp', 'set_as_help_menu_for_nsapp', ['rid']],
    ['setAsWindowsMenuForNSApp', 'set_as_windows_menu_for_nsapp', ['rid']],
    ['text', 'text', ['rid', 'kind']],
    ['setText', 'set_text', ['rid', 'kind', 'text']],
    ['isEnabled', 'is_enabled', ['rid', 'kind']],
    ['setEnabled', 'set_enabled', ['rid', 'kind', 'enabled']],
    ['setAccelerator', 'set_accelerator', ['rid', 'kind', 'accelerator']],
    ['isChecked', 'is_checked', ['rid', 'kind']],
    ['setChecked', 'set_checked', ['rid', 'kind', 'checked']],
    ['setIcon', 'set_icon', ['rid', 'kind', 'icon']],
  ]);

  // mocks: the bridge in the host is the real one and stays so; pages mock it in tests run without it.

  function noMocks() {
    throw new Error('the bridge cannot be mocked inside the host; mock it in tests that run without the host');
  }

  const mocks = { mockIPC: noMocks, mockWindows: noMocks, mockConvertFileSrc: noMocks, clearMocks: noMocks };

  // path

  const pathConstants = internals.plugins.path;
  const path = {
    ...commands('path', [
      ['basename', 'basename', ['path', 'ext']],
      ['dirname', 'dirname', ['path']],
      ['extname', 'extname', ['path']],
      ['isAbsolute', 'is_absolute', ['path']],
      ['normalize', 'normalize', ['path']],
      ['resolveDirectory', 'resolve_directory', ['directory', 'path']],
    ]),
    join: (...paths) => invoke('plugin:path|join', { paths }),
    resolve: (...paths) => invoke('plugin:path|resolve', { paths }),
    sep: () => pathConstants.sep,
    delimiter: () => pathConstants.delimiter,
  };

  // tray

  const tray = commands('tray', [
    ['new', 'new', ['options', 'handler']],
    ['getById', 'get_by_id', ['id']],
    ['removeById', 'remove_by_id', ['id']],
    ['setIcon', 'set_icon', ['rid', 'icon']],
    ['setMenu', 'set_menu', ['rid', 'menu']],
    ['setTooltip', 'set_tooltip', ['rid', 'tooltip']],
    ['setTitle', 'set_title', ['rid', 'title']],
    ['setVisible', 'set_visible', ['rid', 'visible']],
    ['setTempDirPath', 'set_temp_dir_path', ['rid', 'path']],
    ['setIconAsTemplate', 'set_icon_as_template', ['rid', 'asTemplate']],
    ['setIconWithAsTemplate', 'set_icon_with_as_template', ['rid', 'icon', 'asTemplate']],
    ['setShowMenuOnLeftClick', 'set_show_menu_on_left_click', ['rid', 'onLeft']],
  ]);

  // window: every command is sent with the label of the window it acts on.

  const WINDOW_ROWS = [
    ['title', 'title', []],
    ['setTitle', 'set_title', ['value']],
    ['show', 'show', []],
    ['hide', 'hide', []],
    ['close', 'close', []],
    ['maximize', 'maximize', []],
    ['minimize', 'minimize', []],
    ['toggleMaximize', 'internal_toggle_maximize', []],
    ['setFocus', 'set_focus', []],
    ['scaleFactor', 'scale_factor', []],
    ['innerPosition', 'inner_position', []],
    ['outerPosition', 'outer_position', []],
    ['innerSize', 'inner_size', []],
    ['outerSize', 'outer_size', []],
    ['isFullscreen', 'is_fullscreen', []],
    ['isMinimized', 'is_minimized', []],
    ['isMaximized', 'is_maximized', []],
    ['isFocused', 'is_focused', []],
    ['isDecorated', 'is_decorated', []],
    ['isResizable', 'is_resizable', []],
    ['isMaximizable', 'is_maximizable', []],
    ['isMinimizable', 'is_minimizable', []],
    ['isClosable', 'is_closable', []],
    ['isVisible', 'is_visible', []],
    ['isEnabled', 'is_enabled', []],
    ['isAlwaysOnTop', 'is_always_on_top', []],
    ['theme', 'theme', []],
    ['currentMonitor', 'current_monitor', []],
    ['primaryMonitor', 'primary_monitor', []],
    ['availableMonitors', 'available_monitors', []],
    ['monitorFromPoint', 'monitor_from_point', ['x', 'y']],
    ['cursorPosition', 'cursor_position', []],
    ['activityName', 'activity_name', []],
    ['sceneIdentifier', 'scene_identifier', []],
  ];

  function windowHandle(label) {
    return Object.freeze({
      label,
      ...commands('window', WINDOW_ROWS, { label }),
      listen: (name, handler) => listen(name, handler, { target: label }),
      once: (name, handler) => once(name, handler, { target: label }),
    });
  }

  const getAllWindows = () => invoke('plugin:window|get_all_windows', {});
  const currentWindow = windowHandle(windowLabel);
  const windowApi = { ...currentWindow, getCurrentWindow: () => currentWindow, getAllWindows };

  // webview

  function webviewHandle(label) {
    return Object.freeze({
      label,
      ...commands('webview', [
        ['position', 'webview_position', []],
        ['size', 'webview_size', []],
        ['toggleDevtools', 'internal_toggle_devtools', []],
      ], { label }),
    });
  }

  const getAllWebviews = () => invoke('plugin:webview|get_all_webviews', {});
  const currentWebview = webviewHandle(webviewLabel);
  const webview = { getCurrentWebview: () => currentWebview, getAllWebviews };

  // webviewWindow: the window and the web view that fills it, as one handle.

  const currentWebviewWindow = Object.freeze({
    ...currentWindow,
    position: currentWebview.position,
    size: currentWebview.size,
    toggleDevtools: currentWebview.toggleDevtools,
  });
  const webviewWindow = {
    getCurrentWebviewWindow: () => currentWebviewWindow,
    getAllWebviewWindows: getAllWebviews,
  };

  const bridge = {};
  const namespaces = {
    app, core, dpi, event, image, menu, mocks, path, tray, webview, webviewWindow, window: windowApi,
  };
  for (const name of Object.keys(namespaces)) define(bridge, name, Object.freeze(namespaces[name]));
  define(window, '__BRIDGE__', bridge);
})();

// The service plugins' extensions: each adds its namespace to the global API object once, and only
// when that object exists.
(function () {
  'use strict';

  const bridge = window.__BRIDGE__;
  if (!bridge) return;
  const internals = window.__BRIDGE_INTERNALS__;
  const invoke = internals.invoke;

  function extend(name, build) {
    if (Object.prototype.hasOwnProperty.call(bridge, name)) return;
    Object.defineProperty(bridge, name, {
      value: Object.freeze(build()), writable: false, enumerable: true, configurable: false,
    });
  }

  extend('shell', () => {
    async function open(path, openWith) {
      const args = { path };
      if (openWith !== undefined) args.with = openWith;
      await invoke('plugin:shell|open', args);
    }

    class Child {
      constructor(pid) {
        this.pid = pid;
      }

      write(data) {
        const buffer = typeof data === 'string' ? data : Array.from(data);
        return invoke('plugin:shell|stdin_write', { pid: this.pid, buffer });
      }

      kill() {
        return invoke('plugin:shell|kill', { cmd: 'killChild', pid: this.pid });
      }
    }

    class Command {
      constructor(program, args = [], options = {}) {
        this.program = program;
        this.args = typeof args === 'string' ? [args] : args;
        this.options = options;
      }

      static create(program, args, options) {
        return new Command(program, args, options);
      }

      async spawn(onEvent) {
        const channel = new internals.Channel(onEvent);
        const pid = await invoke('plugin:shell|spawn', {
          program: this.program, args: this.args, options: this.options, onEvent: channel,
        });
        return new Child(pid);
      }

      execute() {
        return invoke('plugin:shell|execute', { program: this.program, args: this.args, options: this.options });
      }
    }

    return { open, Command, Child };
  });

  extend('dialog', () => {
    const has = (object, name) => name in object;

    // The button sets as the message command takes them; anything unrecognised is left out.
    function convertButtons(buttons) {
      if (buttons === undefined) return undefined;
      if (typeof buttons === 'string') return buttons;
      if (buttons === null || typeof buttons !== 'object') return undefined;
      if (has(buttons, 'ok') && has(buttons, 'cancel')) return { OkCancelCustom: [buttons.ok, buttons.cancel] };
      if (has(buttons, 'yes') && has(buttons, 'no') && has(buttons, 'cancel')) {
        return { YesNoCancelCustom: [buttons.yes, buttons.no, buttons.cancel] };
      }
      if (has(buttons, 'ok')) return { OkCustom: buttons.ok };
      return undefined;
    }

    // A string in place of the options is the title.
    function optionsOf(options) {
      return typeof options === 'string' ? { title: options } : options;
    }

    function sendMessage(message, options, buttons) {
      return invoke('plugin:dialog|message', {
        message,
        title: options && options.title,
        kind: options && options.kind,
        buttons: convertButtons(buttons),
      });
    }

    async function message(text, options) {
      const opts = optionsOf(options);
      if (opts && opts.okLabel !== undefined && opts.buttons === undefined) opts.buttons = { ok: opts.okLabel };
      return sendMessage(text, opts, opts && opts.buttons);
    }

    // Two-button questions: the unit set without labels, a custom pair as soon as one label is given.
    async function question(text, options, unitSet, okDefault, cancelDefault) {
      const opts = optionsOf(options);
      const okLabel = opts && opts.okLabel;
      const cancelLabel = opts && opts.cancelLabel;
      const buttons = okLabel === undefined && cancelLabel === undefined
        ? unitSet
        : { ok: okLabel === undefined ? okDefault : okLabel, cancel: cancelLabel === undefined ? cancelDefault : cancelLabel };
      const answer = await sendMessage(text, opts, buttons);
      return answer === (okLabel === undefined ? okDefault : okLabel);
    }

    const ask = (text, options) => question(text, options, 'YesNo', 'Yes', 'No');
    const confirm = (text, options) => question(text, options, 'OkCancel', 'Ok', 'Cancel');

    async function open(options = {}) {
      if (typeof options === 'object') Object.freeze(options);
      return invoke('plugin:dialog|open', { options });
    }

    async function save(options = {}) {
      if (typeof options === 'object') Object.freeze(options);
      return invoke('plugin:dialog|save', { options });
    }

    return { message, ask, confirm, open, save };
  });

  extend('process', () => {
    async function exit(code = 0) {
      await invoke('plugin:process|exit', { code });
    }

    async function relaunch() {
      await invoke('plugin:process|restart');
    }

    return { exit, relaunch };
  });

  extend('updater', () => {
    const { Resource } = bridge.core;

    // The commands take headers as [name, value] pairs; the caller's object is changed to hold them.
    function normaliseHeaders(options) {
      if (options && options.headers) options.headers = Array.from(new Headers(options.headers).entries());
    }

    class Update extends Resource {
      constructor(offer) {
        super(offer.rid);
        this.available = true;
        this.currentVersion = offer.currentVersion;
        this.version = offer.version;
        this.date = offer.date;
        this.body = offer.body;
        this.rawJson = offer.rawJson;
        this.downloadedBytes = undefined;
      }

      async download(onEvent, options) {
        normaliseHeaders(options);
        const bytesRid = await invoke('plugin:updater|download', {
          ...options, onEvent: new internals.Channel(onEvent), rid: this.rid,
        });
        this.downloadedBytes = new Resource(bytesRid);
      }

      async install() {
        if (!this.downloadedBytes) throw new Error('Update.install called before Update.download');
        await invoke('plugin:updater|install', { updateRid: this.rid, bytesRid: this.downloadedBytes.rid });
        this.downloadedBytes = undefined;
      }

      async downloadAndInstall(onEvent, options) {
        normaliseHeaders(options);
        await invoke('plugin:updater|download_and_install', {
          ...options, onEvent: new internals.Channel(onEvent), rid: this.rid,
        });
      }

      async close() {
        if (this.downloadedBytes) {
          await this.downloadedBytes.close();
          this.downloadedBytes = undefined;
        }
        await super.close();
      }
    }

    async function check(options) {
      normaliseHeaders(options);
      const offer = await invoke('plugin:updater|check', { ...options });
      return offer ? new Update(offer) : null;
    }

    return { check, Update };
  });
})();
