#!/usr/bin/env python3
"""Peak resident memory of each program, with its desktop window and headless.

    bench/memory.py [bin folder]     (default: build/bench/bin)

Each program runs in an empty device root of its own with an input script
that waits, saves a frame and closes the program the way a person would
(holding the right key). The window runs on a private Xvfb server. The
figure is the program's own peak (ru_maxrss of that process alone), against
the device's 32 MB of address space per process.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

PROGRAMS = ["Kestrum", "trevano_s", "brisqual"]
TARGET_MB = 32
SCRIPT = "wait 1500\nshot {shot}\nclose\n"
TIME_LIMIT_S = 60


def start_xvfb():
    """A private X server; returns (process, display name) or (None, None)."""
    if not shutil.which("Xvfb"):
        return None, None
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        xvfb.wait()
        return None, None
    return xvfb, ":" + number


def peak_rss_mb(program, env, work):
    """Runs one program to its end; its own peak RSS in MB, or None."""
    root = tempfile.mkdtemp(dir=work)
    shot = os.path.join(root, "frame.png")
    script = os.path.join(root, "input.txt")
    with open(script, "w") as f:
        f.write(SCRIPT.format(shot=shot))
    env = dict(env, TQ_ROOT=root, TQ_INPUT=script)
    child = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.monotonic() + TIME_LIMIT_S
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            child.kill()
            os.wait4(child.pid, 0)
            print(f"  {os.path.basename(program)} did not end within {TIME_LIMIT_S} s", file=sys.stderr)
            return None
        time.sleep(0.05)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0 or not os.path.exists(shot):
        print(f"  {os.path.basename(program)} ended with {child.returncode}, frame saved: {os.path.exists(shot)}: "
              f"{child.stderr.read().decode(errors='replace').strip()}", file=sys.stderr)
    return usage.ru_maxrss / 1024.0


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build", "bench", "bin")
    programs = [os.path.join(bin_dir, p) for p in PROGRAMS if os.access(os.path.join(bin_dir, p), os.X_OK)]
    if not programs:
        print(f"no programs in {bin_dir}: build first (./run bench)", file=sys.stderr)
        return 2
    base = {k: v for k, v in os.environ.items() if not k.startswith("TQ_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    xvfb, display = start_xvfb()
    over = False
    try:
        with tempfile.TemporaryDirectory(prefix="tq-memory-") as work:
            print(f"{'program':<12} {'with window':>12} {'headless':>10}   (peak RSS, target < {TARGET_MB} MB)")
            for program in programs:
                headless = peak_rss_mb(program, dict(base, TQ_HEADLESS="1"), work)
                window = None
                if display:
                    window = peak_rss_mb(program, dict(base, DISPLAY=display, TQ_HEADLESS="0"), work)
                cells = [f"{v:.1f} MB" if v is not None else "-" for v in (window, headless)]
                print(f"{os.path.basename(program):<12} {cells[0]:>12} {cells[1]:>10}")
                measured = [headless, window] if display else [headless]
                over |= any(v is None or v >= TARGET_MB for v in measured)
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
    if not display:
        print("no Xvfb: the window was not measured", file=sys.stderr)
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
