// Marks the document as running inside the host and opens the object the other bridge scripts fill.
(function () {
  'use strict';

  if (!Object.prototype.hasOwnProperty.call(window, 'isBridge')) {
    Object.defineProperty(window, 'isBridge', { value: true, writable: false, enumerable: true, configurable: false });
  }

  if (!Object.prototype.hasOwnProperty.call(window, '__BRIDGE_INTERNALS__')) {
    const internals = {};
    // Plugin scripts add their own entries here, so the object itself stays extensible.
    Object.defineProperty(internals, 'plugins', { value: {}, writable: false, enumerable: true, configurable: false });
    Object.defineProperty(window, '__BRIDGE_INTERNALS__', {
      value: internals,
      writable: false,
      enumerable: true,
      configurable: false,
    });
  }
})();
