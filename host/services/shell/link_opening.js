// Links meant for a new window that lead to a web, mail or phone address open outside the web view: the click
// becomes an open request and the web view does not follow it. The request's answer is not awaited; a refusal
// leaves the click without effect.
const invoke = window.__BRIDGE_INTERNALS__.invoke;
const schemes = ['http://', 'https://', 'mailto:', 'tel:'];

function onClick(event) {
  let node = event.target;
  while (node && !(node instanceof Element && node.matches('a'))) node = node.parentElement;
  if (!node) return;
  const href = node.href;
  if (typeof href !== 'string' || href === '' || !schemes.some((scheme) => href.startsWith(scheme))) return;
  if (node.target !== '_blank') return;
  invoke('plugin:shell|open', { path: href });
  event.preventDefault();
}

function install() {
  if (typeof invoke !== 'function') return;
  const body = document.querySelector('body');
  if (body) body.addEventListener('click', onClick);
}

if (document.readyState === 'interactive' || document.readyState === 'complete') install();
else window.addEventListener('DOMContentLoaded', install, true);
