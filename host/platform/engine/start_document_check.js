// Tells the host, in the framed service's frame, whether its document holds anything once parsed: a service that
// answers its start page with nothing would leave the till white. Runs in the host's own world; the host judges
// which frame and which load it is.
(() => {
  const post = globalThis.__palumenoHostWorldPost;
  if (typeof post !== 'function' || window === top || window.parent !== top) return;
  const tell = () => {
    const root = document.documentElement;
    const holds = (node) => !!(node && node.firstChild);
    const empty = !root || (root.children.length <= 2 && !holds(document.head) && !holds(document.body) &&
                            !/\S/.test(root.textContent || ''));
    post(JSON.stringify({ startDocument: { empty } }));
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', tell, { once: true });
  else tell();
})();
