// The page half of every call: callback identifiers, invoke and its waiting queue, channels, and the
// delivery of events to the listeners the host has registered in this document.
(function () {
  'use strict';

  const internals = window.__BRIDGE_INTERNALS__;
  const hasOwn = (object, name) => Object.prototype.hasOwnProperty.call(object, name);
  if (hasOwn(internals, 'invoke')) return;

  function define(target, name, value) {
    Object.defineProperty(target, name, { value, writable: false, enumerable: true, configurable: false });
  }

  // A throwing page handler must not stop the delivery to the others.
  function report(error) {
    if (typeof window.reportError === 'function') window.reportError(error);
    else console.error(error);
  }

  const callbacks = new Map();

  function newCallbackId() {
    let id;
    do {
      id = window.crypto.getRandomValues(new Uint32Array(1))[0];
    } while (callbacks.has(id));
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function transformCallback(callback, once = false) {
    const id = newCallbackId();
    callbacks.set(id, (data) => {
      if (once) unregisterCallback(id);
      return callback && callback(data);
    });
    return id;
  }

  function runCallback(id, data) {
    const callback = callbacks.get(Number(id));
    if (callback) {
      callback(data);
    } else {
      // Typically the answer to a call made before a reload, or a message for a removed listener.
      console.warn(`[bridge] couldn't find callback id ${id}; the page may have been reloaded or the callback removed`);
    }
  }

  function ipc(message) {
    internals.postMessage(message);
  }

  // Messages wait here while no ipc function exists yet, and go out in their order once it does.
  const waiting = [];
  let retryTimer = null;

  function flushWaiting() {
    retryTimer = null;
    if (typeof internals.ipc !== 'function') {
      retryTimer = setTimeout(flushWaiting, 50);
      return;
    }
    while (waiting.length > 0) {
      const message = waiting.shift();
      try {
        internals.ipc(message);
      } catch (error) {
        internals.runCallback(message.error, String(error));
      }
    }
  }

  function send(message) {
    if (waiting.length === 0 && typeof internals.ipc === 'function') {
      internals.ipc(message);
      return;
    }
    waiting.push(message);
    if (retryTimer === null) retryTimer = setTimeout(flushWaiting, 50);
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result);
        unregisterCallback(error);
      }, true);
      const error = transformCallback((reason) => {
        reject(reason);
        unregisterCallback(callback);
      }, true);
      try {
        send({ cmd, callback, error, payload, options });
      } catch (thrown) {
        unregisterCallback(callback);
        unregisterCallback(error);
        throw thrown;
      }
    });
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    return `http://${protocol}.localhost/${encodeURIComponent(filePath)}`;
  }

  function isNumbered(data) {
    return data !== null && typeof data === 'object' && typeof data.index === 'number'
      && (data.end === true || hasOwn(data, 'message'));
  }

  // A callback that the host may run many times. Numbered messages are handed on strictly in index
  // order, early arrivals held back until their turn; the callback is dropped once everything before
  // the end index has been handed on. A bare value (a one-shot channel's answer) is handed on as is.
  class Channel {
    #id;
    #onmessage = () => {};
    #next = 0;
    #held = new Map();
    #end = -1;

    constructor(onmessage) {
      if (typeof onmessage === 'function') this.#onmessage = onmessage;
      this.#id = transformCallback((data) => this.#receive(data));
    }

    get id() {
      return this.#id;
    }

    get onmessage() {
      return this.#onmessage;
    }

    set onmessage(handler) {
      this.#onmessage = handler;
    }

    #deliver(message) {
      try {
        this.#onmessage(message);
      } catch (error) {
        report(error);
      }
    }

    #receive(data) {
      if (!isNumbered(data)) {
        this.#deliver(data);
        return;
      }
      if (data.end === true) {
        this.#end = data.index;
      } else if (data.index >= this.#next) {
        this.#held.set(data.index, data.message);
      }
      while (this.#held.has(this.#next)) {
        const message = this.#held.get(this.#next);
        this.#held.delete(this.#next);
        this.#next += 1;
        this.#deliver(message);
      }
      if (this.#end >= 0 && this.#next >= this.#end) {
        this.#held.clear();
        unregisterCallback(this.#id);
      }
    }

    __BRIDGE_TO_IPC_KEY__() {
      return `__CHANNEL__:${this.#id}`;
    }

    toJSON() {
      return this.__BRIDGE_TO_IPC_KEY__();
    }
  }

  define(internals, 'callbacks', callbacks);
  define(internals, 'transformCallback', transformCallback);
  define(internals, 'unregisterCallback', unregisterCallback);
  define(internals, 'runCallback', runCallback);
  define(internals, 'convertFileSrc', convertFileSrc);
  define(internals, 'ipc', ipc);
  define(internals, 'invoke', invoke);
  define(internals, 'Channel', Channel);

  // Event listeners: the host fills the registry (event name -> listener id -> { target, handlerId })
  // when a listener is added, and runs the dispatcher when an event is emitted. No prototype, so that
  // event names such as "constructor" or "__proto__" are ordinary keys.
  const LISTENERS = '__internal_unstable_listeners_object_id__';
  const DISPATCH = '__internal_unstable_listeners_function_id__';

  if (!hasOwn(window, LISTENERS)) define(window, LISTENERS, Object.create(null));

  if (!hasOwn(window, DISPATCH)) {
    define(window, DISPATCH, function dispatchEvent(eventData, ids) {
      const registry = window[LISTENERS];
      if (!registry || !hasOwn(registry, eventData.event)) return;
      const listeners = registry[eventData.event];
      for (const id of ids) {
        if (!hasOwn(listeners, id)) continue;
        eventData.id = id;
        try {
          runCallback(listeners[id].handlerId, eventData);
        } catch (error) {
          report(error);
        }
      }
    });
  }
})();
