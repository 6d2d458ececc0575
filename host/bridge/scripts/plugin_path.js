// Path constants of the platform the host serves: Windows separators.
(function () {
  'use strict';

  const plugins = window.__BRIDGE_INTERNALS__.plugins;
  if (Object.prototype.hasOwnProperty.call(plugins, 'path')) return;
  Object.defineProperty(plugins, 'path', {
    value: Object.freeze({ sep: '\\', delimiter: ';' }),
    writable: false,
    enumerable: true,
    configurable: false,
  });
})();
