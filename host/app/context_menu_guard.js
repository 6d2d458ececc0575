// Runs in the host's own world of every frame: a right-click shows none of the engine's browser menu (back,
// reload, save the page, its source, inspect), which on a till is a way out of the till. In a field the cashier
// types into, the engine's editing menu (cut, copy, paste) stays. Only the engine's default is held back: the
// page still gets the event and may show a menu of its own.
(() => {
  const textInputs = new Set(['', 'text', 'search', 'url', 'tel', 'email', 'password', 'number']);
  const editable = (node) => {
    for (let at = node; at; at = at.parentNode || at.host) {
      if (at.nodeType !== Node.ELEMENT_NODE) continue;
      if (at.isContentEditable || at.localName === 'textarea') return true;
      if (at.localName === 'input') return textInputs.has((at.getAttribute('type') || '').toLowerCase());
    }
    return false;
  };
  addEventListener('contextmenu', (event) => {
    if (!editable(event.composedPath()[0])) event.preventDefault();
  }, { capture: true });
})();
