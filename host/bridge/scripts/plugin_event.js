// Lets the global API forget a listener in this document before it asks the host to drop it too.
(function () {
  'use strict';

  const hasOwn = (object, name) => Object.prototype.hasOwnProperty.call(object, name);
  const LISTENERS = '__internal_unstable_listeners_object_id__';
  if (hasOwn(window, '__BRIDGE_EVENT_PLUGIN_INTERNALS__')) return;

  function unregisterListener(event, eventId) {
    const registry = window[LISTENERS];
    if (!registry || !hasOwn(registry, event)) return;
    const listeners = registry[event];
    if (!hasOwn(listeners, eventId)) return;
    const { handlerId } = listeners[eventId];
    delete listeners[eventId];
    window.__BRIDGE_INTERNALS__.unregisterCallback(handlerId);
  }

  const eventInternals = {};
  Object.defineProperty(eventInternals, 'unregisterListener', {
    value: unregisterListener,
    writable: false,
    enumerable: true,
    configurable: false,
  });
  Object.defineProperty(window, '__BRIDGE_EVENT_PLUGIN_INTERNALS__', {
    value: Object.freeze(eventInternals),
    writable: false,
    enumerable: true,
    configurable: false,
  });
})();
