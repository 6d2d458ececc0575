#!/usr/bin/env python3
"""Print preview probe: starts the engine the way the host does, over the DevTools pipe,
optionally emulating the host's behaviours one by one, calls print and records targets."""
import argparse, json, os, shutil, signal, subprocess, sys, threading, time, base64, http.server, socketserver

ENGINE = "/usr/lib/chromium/chromium"

p = argparse.ArgumentParser()
p.add_argument("--name", required=True)
p.add_argument("--display", default=":91")
p.add_argument("--drop", action="append", default=[], help="host switch (prefix) to leave out")
p.add_argument("--add", action="append", default=[], help="extra switch")
p.add_argument("--no-app", action="store_true", help="no --app=, plain placeholder url")
p.add_argument("--close-others", action="store_true", help="host: close every other page target")
p.add_argument("--close-allow-print", action="store_true", help="with --close-others: spare chrome://print/")
p.add_argument("--fetch", action="store_true", help="host: Fetch.enable * Document, abort foreign top docs")
p.add_argument("--autoattach", action="store_true", help="host: page session setup incl. setAutoAttach wait")
p.add_argument("--shell", action="store_true", help="host-like shell page at app.localhost framing 127.0.0.1")
p.add_argument("--print-from", default="top", choices=["top", "frame", "none"])
p.add_argument("--method", default="eval", choices=["eval", "keys", "none"])
p.add_argument("--wait", type=float, default=6)
p.add_argument("--env-path", action="store_true", help="host: stand-in xdg tools on PATH")
p.add_argument("--prefs", action="store_true", help="host: write Default/Preferences")
p.add_argument("--keys", default="", help="xdotool key sequence after preview shows, ';'-separated, 'sleep:N' allowed")
p.add_argument("--cups", default="", help="CUPS_SERVER value for the engine")
p.add_argument("--keep", type=float, default=0, help="extra seconds after keys")
p.add_argument("--path", default="/app", help="path on the loopback server for the top page (no --shell)")
p.add_argument("--host-extras", action="store_true", help="host: download behaviour allowAndName + permission denials")
p.add_argument("--script", default="", help="python file exec'd after print with globals (send, etc.)")
a = p.parse_args()

OUT = f"/tmp/printprobe/runs/{a.name}"
shutil.rmtree(OUT, ignore_errors=True)
os.makedirs(OUT)
PROFILE = f"{OUT}/profile"
os.makedirs(PROFILE)
log = open(f"{OUT}/events.log", "w")
tlog = open(f"{OUT}/targets.log", "w")
T0 = time.time()

def L(f, s):
    f.write(f"{time.time()-T0:7.2f} {s}\n"); f.flush()

# ---- loopback test server (the "hosted application") ----
APP_HTML = b"""<!doctype html><html><head><title>Till page</title></head><body>
<h1>Palumeno receipt</h1><p>Receipt 4711: coffee 2.50, bagel 3.10, total 5.60</p>
<button id=b onclick="window.print()">Print</button></body></html>"""
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/redir"):
            self.send_response(302); self.send_header("Location", "chrome://print/"); self.send_header("Content-Length", "0"); self.end_headers(); return
        body = APP_HTML
        if self.path.startswith("/open"):
            body = b"""<script>
window.open('chrome://print/','a');
window.open('chrome-untrusted://print/1/0/print.pdf','b');
var w = window.open('about:blank','c'); try { w.location = 'chrome://print/'; } catch (e) { document.title = 'E ' + e; }
window.open('view-source:chrome://print/','d');
</script><a id=l target=_blank href="chrome://print/">x</a>"""
        self.send_response(200); self.send_header("Content-Type", "text/html"); self.send_header("Content-Length", str(len(body))); self.end_headers(); self.wfile.write(body)
    def log_message(self, *x): pass
class S(socketserver.ThreadingMixIn, http.server.HTTPServer): daemon_threads = True
srv = S(("127.0.0.1", 0), H)
PORT = srv.server_address[1]
threading.Thread(target=srv.serve_forever, daemon=True).start()
APP_URL = f"http://127.0.0.1:{PORT}/app"
FRAME_URL = "http://pos.palumeno.test/app"  # framed app, answered by the probe (a public-looking site)
SHELL_URL = "http://app.localhost/"
SHELL_HTML = f"""<!doctype html><html><head><title>Palumeno</title><style>body{{margin:0}}iframe{{border:0;width:100vw;height:100vh}}</style></head>
<body><iframe id=f src="{FRAME_URL}"></iframe></body></html>""".encode()

# ---- profile prefs as the host writes them ----
if a.prefs:
    os.makedirs(f"{PROFILE}/Default")
    json.dump({"browser": {"custom_chrome_frame": False}, "profile": {"cookie_controls_mode": 0}},
              open(f"{PROFILE}/Default/Preferences", "w"))

# ---- command line (as engine_command_line.cpp) ----
sw = ["--remote-debugging-pipe", f"--user-data-dir={PROFILE}", "--no-first-run", "--no-default-browser-check",
      "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-default-apps",
      "--disable-extensions", "--site-per-process", "--class=palumeno", "--window-size=1024,740",
      "--host-resolver-rules=MAP app.localhost ~NOTFOUND"]
if os.geteuid() == 0:
    sw += ["--no-sandbox", "--test-type"]
sw = [s for s in sw if not any(s.startswith(d) for d in a.drop)]
sw += a.add
placeholder = "data:text/html,<title>Palumeno</title>"
sw += ["--ozone-platform=x11"]
sw += [placeholder] if a.no_app else ["--app=" + placeholder]
L(log, "SWITCHES " + " ".join(sw))

env = dict(os.environ)
env["DISPLAY"] = a.display
if a.cups:
    env["CUPS_SERVER"] = a.cups
if a.env_path:
    folder = f"{PROFILE}/Engine desktop"; os.makedirs(folder)
    for n, s in [("xdg-settings", '#!/bin/sh\n[ "$1" = check ] && echo yes && exit 0\nexit 1\n'),
                 ("xdg-open", "#!/bin/sh\nexit 1\n"), ("xdg-email", "#!/bin/sh\nexit 1\n"), ("gio", "#!/bin/sh\nexit 1\n")]:
        open(f"{folder}/{n}", "w").write(s); os.chmod(f"{folder}/{n}", 0o700)
    for n in ["system-config-printer", "gnome-control-center", "cinnamon-settings", "kcmshell5", "kcmshell6"]:
        open(f"{folder}/{n}", "w").write(f'#!/bin/sh\necho "{n} $*" >> {OUT}/launched.log\nexit 1\n'); os.chmod(f"{folder}/{n}", 0o700)
    env["PATH"] = folder + ":" + env.get("PATH", "/usr/bin:/bin")

cmd_r, cmd_w = os.pipe()
rep_r, rep_w = os.pipe()
def child():
    x = os.dup(cmd_r) if cmd_r >= 100 else os.dup2(cmd_r, 100); y = os.dup2(rep_w, 101)
    os.dup2(100, 3); os.dup2(101, 4)
    os.set_inheritable(3, True); os.set_inheritable(4, True)
    os.setsid()
proc = subprocess.Popen([ENGINE] + sw, env=env, preexec_fn=child, pass_fds=(3, 4) if False else (),
                        stdout=open(f"{OUT}/engine.out", "w"), stderr=subprocess.STDOUT, close_fds=False)
os.close(cmd_r); os.close(rep_w)
open(f"{OUT}/pid", "w").write(str(proc.pid))

lock = threading.Lock()
nid = [0]
waiters = {}
handlers = []
def send(method, params=None, session=None, wait=False, timeout=10):
    with lock:
        nid[0] += 1; i = nid[0]
        m = {"id": i, "method": method, "params": params or {}}
        if session: m["sessionId"] = session
        ev = threading.Event(); waiters[i] = [ev, None]
        os.write(cmd_w, json.dumps(m).encode() + b"\0")
    L(log, f">> {i} {method} {json.dumps(params or {})[:300]} s={session}")
    if wait:
        ev.wait(timeout); return waiters[i][1]
    return i

def reader():
    buf = b""
    while True:
        try: d = os.read(rep_r, 65536)
        except OSError: break
        if not d: break
        buf += d
        while b"\0" in buf:
            raw, buf = buf.split(b"\0", 1)
            try: m = json.loads(raw)
            except Exception: continue
            if "id" in m:
                w = waiters.get(m["id"])
                L(log, f"<< {m['id']} {json.dumps(m)[:600]}")
                if w: w[1] = m; w[0].set()
            else:
                meth = m.get("method", ""); prm = m.get("params", {}); s = m.get("sessionId")
                if meth != "Fetch.requestPaused" or True:
                    L(log, f"EV {meth} s={s} {json.dumps(prm)[:600]}")
                if meth.startswith("Target."):
                    ti = prm.get("targetInfo", {})
                    L(tlog, f"{meth} s={s} type={ti.get('type')} url={ti.get('url')} id={(ti.get('targetId') or prm.get('targetId',''))[:8]} opener={ti.get('openerId','')[:8]} openerFrame={ti.get('openerFrameId','')[:8]} attached={ti.get('attached')} canAccessOpener={ti.get('canAccessOpener')} browserContextId={ti.get('browserContextId','')[:8]} subtype={ti.get('subtype')} title={ti.get('title')!r} sid={prm.get('sessionId','')[:8]} waiting={prm.get('waitingForDebugger')}")
                for h in handlers:
                    try: h(meth, prm, s)
                    except Exception as e: L(log, f"HANDLER ERROR {e}")
threading.Thread(target=reader, daemon=True).start()

state = {"page": None, "session": None, "ready": False}

def on_event(meth, prm, s):
    if meth in ("Target.targetCreated", "Target.targetInfoChanged") and a.close_others:
        ti = prm["targetInfo"]
        if ti["targetId"] != state["page"] and ti["type"] == "page" and state["page"]:
            if a.close_allow_print and ti.get("url") == "chrome://print/" and "openerId" not in ti and "openerFrameId" not in ti:
                L(log, "SPARED print target"); return
            L(log, f"CLOSING {ti['url']}")
            send("Target.closeTarget", {"targetId": ti["targetId"]})
    if meth == "Target.attachedToTarget" and s and a.autoattach:
        child = prm["sessionId"]; ti = prm["targetInfo"]
        if ti["type"] != "iframe":
            send("Runtime.runIfWaitingForDebugger", {}, child); send("Target.detachFromTarget", {"sessionId": child})
        else:
            setup(child); send("Runtime.runIfWaitingForDebugger", {}, child)
    if meth == "Fetch.requestPaused":
        rid = prm["requestId"]; url = prm["request"]["url"]
        if url.startswith(SHELL_URL):
            send("Fetch.fulfillRequest", {"requestId": rid, "responseCode": 200,
                 "responseHeaders": [{"name": "Content-Type", "value": "text/html"}], "body": base64.b64encode(SHELL_HTML).decode()})
            return
        if url.startswith("http://pos.palumeno.test/"):
            send("Fetch.fulfillRequest", {"requestId": rid, "responseCode": 200,
                 "responseHeaders": [{"name": "Content-Type", "value": "text/html"}], "body": base64.b64encode(APP_HTML).decode()})
            return
        if prm.get("resourceType") == "Document":
            top = prm.get("frameId") == state["page"]
            if top:
                L(log, f"ABORT top doc {url}"); send("Fetch.failRequest", {"requestId": rid, "errorReason": "Aborted"}); return
            send("Fetch.continueRequest", {"requestId": rid}); return
        send("Fetch.failRequest", {"requestId": rid, "errorReason": "BlockedByClient"})
handlers.append(on_event)

def setup(sid):
    for m, prm in [("Runtime.enable", {}), ("Page.enable", {}), ("Inspector.enable", {}),
                   ("Runtime.addBinding", {"name": "palumenoHost"})]:
        send(m, prm, sid)
    if a.autoattach:
        send("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True}, sid)

def shot(tag):
    subprocess.run(["import", "-display", a.display, "-window", "root", f"{OUT}/{tag}.png"], timeout=30)

def targets(tag):
    r = send("Target.getTargets", {}, wait=True)
    L(tlog, f"GETTARGETS[{tag}] " + json.dumps(r.get("result", {}).get("targetInfos", []) if r else None))
    return r["result"]["targetInfos"] if r and "result" in r else []

try:
    send("Target.setDiscoverTargets", {"discover": True}, wait=True)
    page = None
    for _ in range(300):
        for t in targets("start"):
            if t["type"] == "page": page = t["targetId"]; break
        if page: break
        time.sleep(0.05)
    state["page"] = page
    r = send("Target.attachToTarget", {"targetId": page, "flatten": True}, wait=True)
    sid = r["result"]["sessionId"]; state["session"] = sid
    setup(sid)
    if a.host_extras:
        os.makedirs(f"{PROFILE}/Downloads under way", exist_ok=True)
        send("Browser.setDownloadBehavior", {"behavior": "allowAndName", "downloadPath": f"{PROFILE}/Downloads under way", "eventsEnabled": True})
        for n in ["geolocation","notifications","midi","idle-detection","local-fonts","window-management","keyboard-lock","pointer-lock","speaker-selection","local-network-access","captured-surface-control","display-capture","payment-handler"]:
            send("Browser.setPermission", {"permission": {"name": n}, "setting": "denied"})
    if a.fetch or a.shell:
        pats = [{"urlPattern": SHELL_URL + "*"}, {"urlPattern": "http://pos.palumeno.test/*"}]
        if a.fetch: pats.append({"urlPattern": "*", "resourceType": "Document"})
        send("Fetch.enable", {"patterns": pats}, wait=True)
    url = SHELL_URL if a.shell else f"http://127.0.0.1:{PORT}{a.path}"
    send("Page.navigate", {"url": url}, sid, wait=True)
    time.sleep(3)
    shot("before")
    frame_sid = None
    if a.print_from == "frame":
        # find the frame's session (auto-attached) or the frame's context in the page session
        ts = targets("before-print")
        fr = [t for t in ts if t["type"] == "iframe"]
        if fr:
            rr = send("Target.attachToTarget", {"targetId": fr[0]["targetId"], "flatten": True}, wait=True)
            frame_sid = rr["result"]["sessionId"]
            send("Runtime.runIfWaitingForDebugger", {}, frame_sid)
    if a.method == "eval" and a.print_from != "none":
        send("Runtime.evaluate", {"expression": "window.print()", "userGesture": True}, frame_sid or sid)
    elif a.method == "keys":
        wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "palumeno"], env=env, capture_output=True, text=True).stdout.split()
        L(log, f"WINDOWS {wid}")
        if wid:
            subprocess.run(["xdotool", "windowactivate", "--sync", wid[-1]], env=env)
            subprocess.run(["xdotool", "windowfocus", "--sync", wid[-1]], env=env)
        subprocess.run(["xdotool", "key", "ctrl+p"], env=env)
    time.sleep(a.wait)
    shot("after")
    targets("after")
    if a.keys:
        wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "palumeno"], env=env, capture_output=True, text=True).stdout.split()
        L(log, f"WINDOWS {wid}")
        if wid: subprocess.run(["xdotool", "windowfocus", "--sync", wid[-1]], env=env)
        time.sleep(0.5)
        for k in a.keys.split(";"):
            if k.startswith("sleep:"): time.sleep(float(k[6:])); continue
            if k.startswith("type:"): subprocess.run(["xdotool", "type", "--delay", "60", k[5:]], env=env); continue
            if k.startswith("shot:"): shot(k[5:]); continue
            if k.startswith("click:"):
                x, y = k[6:].split(","); subprocess.run(["xdotool", "mousemove", "--sync", x, y, "click", "1"], env=env); time.sleep(0.5); continue
            if k.startswith("focus:"):
                ws = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", k[6:]], env=env, capture_output=True, text=True).stdout.split()
                allw = subprocess.run("for w in $(xdotool search --onlyvisible --name .); do echo $w $(xdotool getwindowname $w); done", shell=True, env=env, capture_output=True, text=True).stdout
                L(log, f"FOCUS {k[6:]} -> {ws}; visible: {allw!r}")
                if ws: subprocess.run(["xdotool", "windowfocus", "--sync", ws[-1]], env=env)
                time.sleep(0.5); continue
            subprocess.run(["xdotool", "key", "--delay", "120"] + k.split(), env=env)
            time.sleep(0.6)
        time.sleep(a.keep)
        shot("keys")
        targets("keys")
    if a.script:
        exec(open(a.script).read())
finally:
    try: send("Browser.close")
    except Exception: pass
    time.sleep(1.5)
    if proc.poll() is None:
        os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    L(log, "DONE")
