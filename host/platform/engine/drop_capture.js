// Runs in the host's own world of every frame. Drags that carry files from outside belong to the host, not to
// the pages: they are stopped before any page handler sees them, accepted as a copy, and reported to the host.
// The dropped File objects stay in this world, where only the host can reach them to learn their paths.
(() => {
  'use strict';
  const post = globalThis.__palumenoHostWorldPost;
  if (typeof post !== 'function') return;
  const report = (message) => post(JSON.stringify(message));

  // The host reads a drop's files from here by id and deletes them; a few are kept should it never come.
  const dropped = new Map();
  Object.defineProperty(globalThis, '__palumenoDroppedFiles', { value: dropped });
  let nextDrop = 1;

  // A drag that started in this document is the page's own business, whatever it carries. Its dragend may
  // never reach the window (its source node removed), so the next pointer move after it clears the mark too.
  let ownDrag = false;
  addEventListener('dragstart', (event) => { if (event.isTrusted) ownDrag = true; }, true);
  for (const name of ['dragend', 'mousemove', 'pointerdown'])
    addEventListener(name, (event) => { if (event.isTrusted) ownDrag = false; }, true);

  const carriesFiles = (event) => {
    const data = event.dataTransfer;
    return !!data && Array.prototype.includes.call(data.types, 'Files');
  };
  // Synthetic events are the page's own doing and prove nothing.
  const takeOver = (event) => {
    if (!event.isTrusted || ownDrag || !carriesFiles(event)) return false;
    event.preventDefault();
    event.stopImmediatePropagation();
    return true;
  };
  // The client position is exact in the top document; a framed document knows only the screen position, which
  // the host turns into the top document's client position.
  const where = (event) => ({
    top: window === top,
    client: [event.clientX, event.clientY],
    screen: [event.screenX - screenX, event.screenY - screenY],
    dpr: devicePixelRatio,
  });

  addEventListener('dragenter', (event) => {
    if (!takeOver(event)) return;
    event.dataTransfer.dropEffect = 'copy';
    report({ drag: 'enter', ...where(event) });
  }, true);
  addEventListener('dragover', (event) => {
    if (!takeOver(event)) return;
    event.dataTransfer.dropEffect = 'copy';
    report({ drag: 'over', ...where(event) });
  }, true);
  addEventListener('dragleave', (event) => {
    if (takeOver(event)) report({ drag: 'leave' });
  }, true);
  addEventListener('drop', (event) => {
    if (!takeOver(event)) return;
    const files = Array.from(event.dataTransfer.files);
    const id = nextDrop++;
    dropped.set(id, files);
    while (dropped.size > 8) dropped.delete(dropped.keys().next().value);
    report({ drag: 'drop', id, files: files.length, ...where(event) });
  }, true);
})();
