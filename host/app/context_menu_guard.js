// Runs in the host's own world of every frame: a right-click, or the menu key, never opens the engine's menu,
// which on a till is a way out of the till (back, save, the page's source, inspect, a search of the selected text
// on the web). In a field the cashier types into, the host draws a menu of its own instead, with only cut, copy,
// paste and select-all, acting on that field. Only the engine's default is held back: the page still gets the
// event, and a page that takes the event for itself (stops it on its way) shows its own menu and not the host's.
(() => {
  const post = globalThis.__palumenoHostWorldPost;
  const textInputs = new Set(['', 'text', 'search', 'url', 'tel', 'email', 'password', 'number']);
  // The field the event is in, or null when it is in none.
  const fieldOf = (node) => {
    for (let at = node; at; at = at.parentNode || at.host) {
      if (at.nodeType !== Node.ELEMENT_NODE) continue;
      if (at.isContentEditable || at.localName === 'textarea') return at;
      if (at.localName === 'input') return textInputs.has((at.getAttribute('type') || '').toLowerCase()) ? at : null;
    }
    return null;
  };
  const stateOf = (field) => {
    const editable = field.isContentEditable;
    const value = editable ? field.textContent : field.value;
    // Inputs of some kinds (number, email) keep no selection range of their own; the document's tells.
    const ranged = !editable && typeof field.selectionStart === 'number';
    return {
      writable: editable || !(field.readOnly || field.disabled),
      selection: ranged ? field.selectionEnd > field.selectionStart : String(getSelection()).length > 0,
      secret: !editable && (field.getAttribute('type') || '').toLowerCase() === 'password',
      empty: !value,
    };
  };
  addEventListener('contextmenu', (event) => { event.preventDefault(); }, { capture: true });
  addEventListener('contextmenu', (event) => {
    if (!event.isTrusted || typeof post !== 'function') return;
    const field = fieldOf(event.composedPath()[0]);
    if (!field) return;
    const scale = devicePixelRatio || 1;
    post(JSON.stringify({ fieldMenu: Object.assign(stateOf(field), {
      pointer: event.button === 2,
      x: Math.round(event.screenX * scale),
      y: Math.round(event.screenY * scale),
    }) }));
  });
})();
