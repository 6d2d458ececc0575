// Path constants of the system the host runs on, as the path commands use them.
(function () {
  'use strict';

  const plugins = window.__BRIDGE_INTERNALS__.plugins;
  if (Object.prototype.hasOwnProperty.call(plugins, 'path')) return;
  Object.defineProperty(plugins, 'path', {
    value: Object.freeze({ sep: __PATH_SEPARATOR__, delimiter: __PATH_DELIMITER__ }),
    writable: false,
    enumerable: true,
    configurable: false,
  });
})();
