// Runs in the host's own world of the top document. The engine closes a window without a word to the host, but
// first asks a document that listens for beforeunload whether it may go: this listener makes the engine ask, and
// the host answers for the till (see close_requests.hpp). Only the till's own pages listen: a document that took
// the top's place for a moment (about:blank, a frame's blob) is left without asking when the host brings the
// shell page back.
(() => {
  'use strict';
  if (window !== top || !/^http:\/\/[a-z0-9-]+\.localhost$/.test(location.origin)) return;
  addEventListener('beforeunload', (event) => {
    event.preventDefault();
    event.returnValue = '';
  });
})();
