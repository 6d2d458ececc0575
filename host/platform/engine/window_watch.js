// Runs in the host's own world of the top document: tells the host the web view's size, scale and theme when
// the document starts and whenever they change. The host keeps the last values and reports only changes.
(() => {
  'use strict';
  const post = globalThis.__palumenoHostWorldPost;
  if (typeof post !== 'function' || window !== top) return;

  const dark = matchMedia('(prefers-color-scheme: dark)');
  const report = () => post(JSON.stringify({
    window: {
      inner: [innerWidth, innerHeight],
      outer: [outerWidth, outerHeight],
      dpr: devicePixelRatio,
      dark: dark.matches,
    },
  }));

  // A page may fire resize itself; only the engine's own count. The engine may hand a document its new size
  // a moment before its new scale, and then no query tells of the scale: look again a little later.
  addEventListener('resize', (event) => {
    if (!event.isTrusted) return;
    report();
    setTimeout(report, 250);
  }, true);
  dark.addEventListener('change', report);
  // No event tells of a new scale: a query for the current one stops matching. The query is held here so that
  // it lives as long as the document.
  let scaleQuery = null;
  const watchScale = () => {
    scaleQuery = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    scaleQuery.addEventListener('change', () => { report(); watchScale(); }, { once: true });
  };
  watchScale();
  report();
})();
