#!/usr/bin/env python3
"""The published showcase in a real browser (Debian's chromium, headless), served by a local
`python3 -m http.server` bound to 127.0.0.1 that this test starts and stops.

  frames  test-mode frames (index.html?frames=N) equal the native engine's --dump-raw frames
  play    play mode: the audio clock runs, the heard row advances, the scene follows the sound

Usage: web_page_test.py frames|play --demo DEMO --assets DEMO_ASSETS --engine WEB_DIR --scratch DIR
"""
import argparse
import base64
import os
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, find_chromium  # noqa: E402

# Frames compared: the first, and points through the intro, the music's first patterns and later.
FRAME_POINTS = [1, 2, 141, 777, 2800, 5000]
RAW_BYTES = 320 * 240 * 2


def run(args, **kw):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)
    if result.returncode != 0:
        raise SystemExit("%s failed (%d):\n%s" % (" ".join(args), result.returncode, result.stdout))
    return result.stdout


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """python3 -m http.server on 127.0.0.1 serving `folder`, stopped on exit."""

    def __init__(self, folder):
        self.port = free_port()
        self.process = subprocess.Popen(
            [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, str(self.port)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.1)
        self.stop()
        raise SystemExit("the web server did not start")

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class NullSink:
    """A private PulseAudio with a null sink: the browser's audio clock runs only with an output
    that consumes sound in real time, and this machine has no sound card."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.env = dict(os.environ, PULSE_RUNTIME_PATH=folder, XDG_RUNTIME_DIR=folder)
        socket_path = os.path.join(folder, "native")
        # The daemon keeps what it inherits open: no pipes to it.
        subprocess.run(["pulseaudio", "--daemonize=yes", "--exit-idle-time=-1", "-n", "--use-pid-file=yes",
                        "--load=module-null-sink sink_name=nullsink",
                        "--load=module-native-protocol-unix socket=" + socket_path],
                       env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        self.server = "unix:" + socket_path

    def stop(self):
        subprocess.run(["pulseaudio", "--kill"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def make_site(opts, name):
    demo_dir = os.path.join(opts.scratch, "showcase")
    if not os.path.isdir(demo_dir):
        run([opts.assets, "showcase", demo_dir])
    site = os.path.join(opts.scratch, name)
    env = dict(os.environ, DEMO_WEB_ENGINE=opts.engine)
    print(run([opts.assets, "publish", demo_dir, site, "--force"], env=env), end="")
    return demo_dir, site


def site_bytes(site):
    return sum(os.path.getsize(os.path.join(site, f)) for f in os.listdir(site))


def differing_pixels(a, b):
    return sum(1 for i in range(0, min(len(a), len(b)), 2) if a[i:i + 2] != b[i:i + 2])


def test_frames(opts):
    demo_dir, site = make_site(opts, "site-frames")
    size = site_bytes(site)
    print("published site: %d bytes" % size)
    failures = []
    if size > 8 * 1000 * 1000:
        failures.append("the published showcase takes %d bytes, more than 8 MB" % size)

    dumps = os.path.join(opts.scratch, "native-dumps")
    shutil.rmtree(dumps, ignore_errors=True)
    run([opts.demo, "-C", demo_dir, "--headless", "--no-sound", "--fps", "70", "--frames", str(max(FRAME_POINTS)),
         "--dump-raw", dumps])
    native = {}
    for n in FRAME_POINTS:
        with open(os.path.join(dumps, "%06d.rgb565" % (n - 1)), "rb") as f:
            native[n] = f.read()
    shutil.rmtree(dumps, ignore_errors=True)
    # Frames that all look alike would prove little: the points must show different pictures.
    if len(set(native.values())) < len(FRAME_POINTS) - 1:
        failures.append("the native frames at %s are nearly all the same picture" % FRAME_POINTS)

    with Server(site) as server, Browser() as browser:
        for n in FRAME_POINTS:
            started = time.monotonic()
            browser.open(server.url("index.html?frames=%d" % n))
            text = browser.wait_for("(document.getElementById('frame') || {}).textContent || null", timeout=300)
            seconds = time.monotonic() - started
            if not text:
                log = browser.evaluate("document.getElementById('message').textContent")
                failures.append("frames=%d: no frame element after %.0f s (page says: %s)" % (n, seconds, log))
                continue
            web = base64.b64decode(text)
            print("frames=%d: %d bytes in %.1f s" % (n, len(web), seconds))
            if len(web) != RAW_BYTES:
                failures.append("frames=%d: %d bytes, not %d" % (n, len(web), RAW_BYTES))
            elif web != native[n]:
                failures.append("frames=%d: %d of 76800 pixels differ from the native frame %d"
                                % (n, differing_pixels(web, native[n]), n - 1))
    return failures


STATUS_JS = "(document.getElementById('status') || {}).textContent || ''"


def test_play(opts):
    _, site = make_site(opts, "site-play")
    failures = []
    with NullSink(os.path.join(opts.scratch, "pulse")) as sink, Server(site) as server:
        os.environ["PULSE_SERVER"] = sink.server
        with Browser(["--autoplay-policy=no-user-gesture-required"]) as browser:
            browser.open(server.url("index.html?autoplay"))
            # Lines: "frame scene_ticks_since_start position row audio_seconds heard_frames rate",
            # ten a second.
            browser.wait_for(STATUS_JS + ".split('\\n').length > 3", timeout=60)
            time.sleep(8)
            lines = [l.split() for l in browser.evaluate(STATUS_JS).splitlines() if l.strip()]
            browser.screenshot(os.path.join(opts.scratch, "play.png"))
    samples = [(int(f), int(t), int(p), int(r), float(a), float(h), int(rate))
               for f, t, p, r, a, h, rate in (l for l in lines if len(l) == 7)]
    print("%d status samples" % len(samples))
    if len(samples) < 10:
        return ["too few status samples from the playing page: %r" % lines[-5:]]
    first, last = samples[0], samples[-1]
    audio_run = last[4] - first[4]
    print("audio clock: %.2f s to %.2f s; heard frames %d to %d; rows %d:%d to %d:%d; scene %d to %d ticks"
          % (first[4], last[4], first[5], last[5], first[2], first[3], last[2], last[3], first[1], last[1]))
    if audio_run < 4:
        failures.append("the audio clock ran %.2f s in 8 s" % audio_run)
    # The browser's output takes a while to start; until the listener has heard something the
    # scene holds at its start (the heard count never goes back, so a status line that shows none
    # heard was written after the frame's clock had none either).
    early = [s for s in samples if s[5] == 0 and s[1] != 0]
    if early:
        failures.append("the scene ran before any sound was heard: %s" % early[:5])
    positions = [(s[2], s[3]) for s in samples]
    if positions != sorted(positions):
        failures.append("the heard row went back: %s" % positions)
    if len(set(positions)) < 10:
        failures.append("the heard row changed fewer than 10 times: %s" % sorted(set(positions)))
    # The scene clock follows what is heard. The showcase's music starts with its scene, so from
    # the first row change the listener hears (before it the output is still starting, and the
    # scene runs on the tick alone) the scene's ticks since its start equal the seconds heard at
    # 70 ticks a second, give or take a display frame: a row taken from what was rendered rather
    # than heard runs ahead by the queued sound (0.12 s, 8 ticks, and more).
    heard = [s for s in samples if s[5] > 0 and (s[2], s[3]) != (first[2], first[3])]
    if len(heard) < 10:
        failures.append("too few samples after the first heard row change")
        return failures
    # A busy machine delays a frame now and then between its scene clock and its status line, so
    # the typical distance decides, with most samples close.
    residuals = sorted(s[1] - s[5] / s[6] * 70 for s in heard)
    median = residuals[len(residuals) // 2]
    close = sum(1 for r in residuals if abs(r) <= 5) / len(residuals)
    print("scene ticks less heard ticks: median %.1f, %.0f%% within 5 ticks (of %d)" % (median, 100 * close, len(residuals)))
    if abs(median) > 3 or close < 0.8:
        failures.append("the scene clock does not follow the heard sound: median %.1f ticks apart, %.0f%% within 5"
                        % (median, 100 * close))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=["frames", "play"])
    parser.add_argument("--demo", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--scratch", required=True)
    opts = parser.parse_args()
    if not find_chromium():
        raise SystemExit("chromium is not installed (scripts/install-deps)")
    os.makedirs(opts.scratch, exist_ok=True)
    failures = test_frames(opts) if opts.what == "frames" else test_play(opts)
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
