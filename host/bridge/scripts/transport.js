// Carries invoke messages to the host. A call with JSON arguments goes over the web view's native message
// channel, which on this engine is several times faster than a request; a call that carries raw bytes, and
// the fetch of a large channel payload, go to the ipc scheme, where bytes travel as they are instead of
// being pasted into script text. Once a request to the ipc scheme cannot be sent at all, every message of
// this document goes through the message channel; documents outside the app origin never use it.
(function () {
  'use strict';

  const internals = window.__BRIDGE_INTERNALS__;
  if (Object.prototype.hasOwnProperty.call(internals, 'postMessage')) return;

  // This run's invoke key, written in by the host. Only this outer function's text holds it: the
  // functions handed to the page read it from closure variables, so their source text, the objects
  // they hang on and every message the page can inspect stay free of it.
  const KEY = "__INVOKE_KEY__";

  // Taken before any page script runs: a page that later replaces these globals must never be handed
  // an object or a text that carries the key.
  const apply = Reflect.apply;
  const fetchNative = window.fetch;
  const HeadersNative = window.Headers;
  const headersForEach = HeadersNative.prototype.forEach;
  const promiseThen = Promise.prototype.then;
  const stringify = JSON.stringify;
  const sliceText = String.prototype.slice;
  const charCodeAt = String.prototype.charCodeAt;
  const objectKeys = Object.keys;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const KEY_HEAD = '{"__BRIDGE_INVOKE_KEY__":' + stringify(KEY);

  // The engine's native channel. The engine defines it as an ordinary (configurable) property of the
  // window, so it is deleted and only window.ipc.postMessage below can reach it; were it ever
  // non-configurable, it is at least made non-enumerable.
  const HOST_POST = '__palumenoHostPost';
  const hostPost = typeof window[HOST_POST] === 'function' ? window[HOST_POST] : null;
  if (!Reflect.deleteProperty(window, HOST_POST)) {
    try {
      Object.defineProperty(window, HOST_POST, { enumerable: false });
    } catch (ignored) {
      // Nothing more can be done from here.
    }
  }

  function post(text) {
    if (hostPost === null) throw new Error('the host message channel is not available in this document');
    hostPost(text);
  }

  // Only the host's own pages use the ipc scheme. A document of any other origin (the framed service, and
  // whatever it frames) stays on the message channel from the start: a service worker of its site sees the
  // headers of its requests, the key among them.
  const APP_ORIGIN = "__APP_ORIGIN__";
  // The most the host takes in one posted text, in UTF-8 bytes: a larger one is refused here, where the caller
  // still hears of it, rather than dropped by the host, where no answer could reach the caller.
  const MAX_POSTED = "__MAX_POSTED__";
  function utf8Length(text) {
    let bytes = text.length;
    for (let i = 0; i < text.length; i++) {
      const unit = apply(charCodeAt, text, [i]);
      if (unit >= 0xd800 && unit <= 0xdbff) {
        bytes += 2;  // with the unit after it, four bytes for two units
        i++;
      } else if (unit >= 0x800) {
        bytes += 2;
      } else if (unit >= 0x80) {
        bytes += 1;
      }
    }
    return bytes;
  }
  // The custom protocol failed once: stay on the message channel for the rest of the document's life.
  let blocked = location.origin !== APP_ORIGIN;

  function replacer(key, value) {
    if (value instanceof Map) return Object.fromEntries(value);
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value !== null && typeof value === 'object' && typeof value.__BRIDGE_TO_IPC_KEY__ === 'function') {
      return value.__BRIDGE_TO_IPC_KEY__();
    }
    return value;
  }

  // A fresh prototype-less record of the caller's headers: the key is added to it later, so it must
  // never pass through page code, nor inherit accessors that page code could have planted.
  function copyHeaders(headers) {
    const record = { __proto__: null };
    if (headers === null || headers === undefined) return record;
    if (headers instanceof HeadersNative) {
      apply(headersForEach, headers, [(value, name) => { record[name] = value; }]);
    } else if (isArray(headers)) {
      for (const [name, value] of headers) record[name] = String(value);
    } else {
      for (const name of objectKeys(headers)) record[name] = String(headers[name]);
    }
    return record;
  }

  const OWN_HEADERS = ['content-type', 'bridge-callback', 'bridge-error', 'bridge-invoke-key'];

  function sendOverProtocol(message) {
    const { cmd, callback, error, payload, options } = message;
    let body;
    let contentType;
    if (payload instanceof ArrayBuffer || isView(payload) || isArray(payload)) {
      body = payload;
      contentType = 'application/octet-stream';
    } else {
      body = stringify(payload, replacer);
      contentType = 'application/json';
    }

    const headers = copyHeaders(options && options.headers);
    // Ours replace the caller's whatever their spelling; two spellings would be sent joined.
    for (const name of objectKeys(headers)) {
      if (OWN_HEADERS.includes(name.toLowerCase())) delete headers[name];
    }
    headers['Content-Type'] = contentType;
    headers['Bridge-Callback'] = String(callback);
    headers['Bridge-Error'] = String(error);
    headers['Bridge-Invoke-Key'] = KEY;

    const init = { __proto__: null, method: 'POST', body, headers };
    const sent = fetchNative('http://ipc.localhost/' + encodeURIComponent(cmd), init);
    apply(promiseThen, sent, [
      (response) => {
        const id = response.headers.get('Bridge-Response') === 'ok' ? callback : error;
        const type = (response.headers.get('Content-Type') || '').split(',')[0];
        const read = type === 'application/json' ? response.json()
          : type === 'text/plain' ? response.text()
            : response.arrayBuffer();
        return read.then(
          (data) => internals.runCallback(id, data),
          (reason) => internals.runCallback(error, String(reason)),
        );
      },
      (reason) => {
        if (!blocked) {
          blocked = true;
          console.warn('IPC custom protocol failed, the bridge falls back to the message channel:', reason);
        }
        sendOverChannel(message);
      },
    ]);
  }

  function sendOverChannel(message) {
    // Built as literals, never by assignment, so that setters a page put on Object.prototype see nothing.
    const callerOptions = message.options;
    const callerHeaders = callerOptions === undefined || callerOptions === null ? undefined : callerOptions.headers;
    const options = callerHeaders === undefined || callerHeaders === null
      ? { ...callerOptions, customProtocolIpcBlocked: blocked }
      : { ...callerOptions, headers: copyHeaders(callerHeaders), customProtocolIpcBlocked: blocked };
    const text = stringify({
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      options,
      payload: message.payload,
    }, replacer);
    if (typeof text !== 'string' || text[0] !== '{' || text[text.length - 1] !== '}') {
      throw new Error('the invoke message could not be written as a JSON object');
    }
    // The key is joined to the finished text rather than put into the object, so that no payload
    // method or accessor running during the conversion can come across it.
    const rest = apply(sliceText, text, [1]);
    const whole = KEY_HEAD + (rest === '}' ? rest : ',' + rest);
    // Every unit is at least one byte and at most three: only a text near the limit needs counting.
    const bytes = whole.length * 3 > MAX_POSTED ? utf8Length(whole) : whole.length;
    if (bytes > MAX_POSTED) {
      throw new Error('the posted message is too large (' + bytes + ' bytes; at most ' + MAX_POSTED + ')');
    }
    post(whole);
  }

  const CHANNEL_FETCH = 'plugin:__BRIDGE_CHANNEL__|fetch';

  function carriesBytes(message) {
    const payload = message.payload;
    return payload instanceof ArrayBuffer || isView(payload) || isArray(payload) || message.cmd === CHANNEL_FETCH;
  }

  function postMessage(message) {
    if (blocked || (hostPost !== null && !carriesBytes(message))) sendOverChannel(message);
    else sendOverProtocol(message);
  }

  Object.defineProperty(internals, 'postMessage', {
    value: postMessage,
    writable: false,
    enumerable: true,
    configurable: false,
  });

  const ipc = {};
  Object.defineProperty(ipc, 'postMessage', {
    value: function postMessage(text) {
      post(String(text));
    },
    writable: false,
    enumerable: true,
    configurable: false,
  });
  Object.freeze(ipc);
  Object.defineProperty(window, 'ipc', { value: ipc, writable: false, enumerable: true, configurable: false });
})();
