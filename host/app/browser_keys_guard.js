// Runs in the host's own world of every frame, as a function of whether developer tools may open: a till's
// window is no browser, so the keys that would open another window, a tab, one of the browser's own pages or
// managers, or a file dialog, never reach the engine's shortcuts. Keys a web view keeps (reload, find, print,
// back and forward) are left alone.
(allowDevTools) => {
  // [ctrl, shift, alt, code]; the key itself is matched too, for layouts where the code names another key.
  const browserKeys = [
    [true, false, false, 'KeyN'],          // new window
    [true, true, false, 'KeyN'],           // new incognito window
    [true, false, false, 'KeyT'],          // new tab
    [true, true, false, 'KeyT'],           // reopen a closed tab
    [true, false, false, 'KeyH'],          // history
    [true, false, false, 'KeyJ'],          // downloads
    [true, false, false, 'KeyU'],          // the page's source
    [true, false, false, 'KeyD'],          // bookmark the page
    [true, true, false, 'KeyD'],           // bookmark all tabs
    [true, true, false, 'KeyO'],           // bookmark manager
    [true, true, false, 'KeyB'],           // bookmarks bar
    [true, true, false, 'Delete'],         // clear browsing data
    [false, true, false, 'Escape'],        // task manager
    [false, false, true, 'KeyF'],          // the browser's menu
    [false, false, true, 'KeyE'],          // the browser's menu
    [false, false, true, 'Home'],          // home page
    [true, false, false, 'KeyO'],          // open a file
    [true, false, false, 'KeyS'],          // save the page
    [true, true, false, 'KeyM'],           // switch profile
    [true, true, false, 'KeyA'],           // search tabs
  ];
  const devToolsKeys = [
    [false, false, false, 'F12'],
    [true, true, false, 'KeyI'],
    [true, true, false, 'KeyJ'],
    [true, true, false, 'KeyC'],
  ];
  const guarded = new Set();
  for (const [ctrl, shift, alt, code] of allowDevTools ? browserKeys : browserKeys.concat(devToolsKeys)) {
    guarded.add(`${ctrl}|${shift}|${alt}|${code}`);
  }
  // The key a layout puts on a letter, in the form of its code, so that a moved letter is still caught.
  const keyAsCode = (key) => (key.length === 1 && /[a-z]/i.test(key) ? `Key${key.toUpperCase()}` : key);
  addEventListener('keydown', (event) => {
    const ctrl = event.ctrlKey || event.metaKey;
    const held = `${ctrl}|${event.shiftKey}|${event.altKey}|`;
    // Only the engine's default is held back: the page still sees the key, and may make it its own shortcut.
    if (guarded.has(held + event.code) || guarded.has(held + keyAsCode(event.key))) event.preventDefault();
  }, { capture: true });
}
