// Runs in the host's own world of the top document. The engine closes a window without a word to the host, but
// first asks a document that listens for beforeunload whether it may go: this listener makes the engine ask, and
// the host answers for the till (see close_requests.hpp).
(() => {
  'use strict';
  if (window !== top) return;
  addEventListener('beforeunload', (event) => {
    event.preventDefault();
    event.returnValue = '';
  });
})();
