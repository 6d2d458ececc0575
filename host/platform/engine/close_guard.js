// Runs in the host's own world of the top document. The engine lets a script close a window whose history holds a
// single document, and the till's window holds just the shell page: any frame could close it, even one of another
// origin on the cashier's click. A second entry of the same page makes the engine refuse every such close, from
// every frame and with any copy of the close function, and no script can take an entry away again.
(() => {
  'use strict';
  if (window !== top || history.length > 1) return;
  history.pushState(history.state, '');
})();
