// Runs in the host's own world of every frame: the page keeps its zoom, whatever keys or
// wheel the user presses, because zooming a till's screen breaks its layout.
(() => {
  const zoomCodes = new Set(['Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0']);
  const zoomKeys = new Set(['+', '-', '=', '_', '0']);
  addEventListener('keydown', (event) => {
    if ((event.ctrlKey || event.metaKey) && (zoomCodes.has(event.code) || zoomKeys.has(event.key))) event.preventDefault();
  }, { capture: true });
  addEventListener('wheel', (event) => {
    if (event.ctrlKey) event.preventDefault();
  }, { capture: true, passive: false });
})();
