// Tells the page which window and web view it lives in; the host writes the labels in as JSON strings.
(function () {
  'use strict';

  const internals = window.__BRIDGE_INTERNALS__;
  if (Object.prototype.hasOwnProperty.call(internals, 'metadata')) return;

  const metadata = Object.freeze({
    currentWindow: Object.freeze({ label: __WINDOW_LABEL__ }),
    currentWebview: Object.freeze({ label: __WEBVIEW_LABEL__ }),
  });
  Object.defineProperty(internals, 'metadata', { value: metadata, writable: false, enumerable: true, configurable: false });
})();
