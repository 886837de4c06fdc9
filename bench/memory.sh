#!/usr/bin/env bash
# Peak resident memory of each program with its desktop window and headless.
#
#   bench/memory.sh [bin folder]     (default: build/bench/bin)
#
# Each program runs in an empty device root of its own with an input script
# that waits, saves a frame and closes the program the way a person would
# (holding the right key); the window opens on a private Xvfb server. The
# figure is the process's own high-water mark (VmHWM), sampled until it
# ends, against the device's 32 MB of address space per process. Exits 1
# when a figure reaches the target or a program does not end by itself.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build/bench/bin}
target_kb=$((32 * 1024))
limit_s=60

work=$(mktemp -d "${TMPDIR:-/tmp}/tq-memory-XXXXXX")
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server on the first free display number; empty when none.
display=
if command -v Xvfb >/dev/null; then
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] && display=":$(head -n 1 "$work/display")"
fi

# peak_kb <program> <mode: window|headless>: prints the peak in kB, or "-".
peak_kb() {
  local program=$1 mode=$2 root
  root=$(mktemp -d "$work/root-XXXXXX")
  printf 'wait 1500\nshot %s/frame.png\nclose\n' "$root" >"$root/input.txt"
  local env=(env -u WAYLAND_DISPLAY -u DISPLAY TQ_ROOT="$root" TQ_INPUT="$root/input.txt" TQ_HEADLESS=1)
  [ "$mode" = window ] && env=(env -u WAYLAND_DISPLAY DISPLAY="$display" TQ_ROOT="$root" TQ_INPUT="$root/input.txt" TQ_HEADLESS=0)
  "${env[@]}" "$program" >/dev/null 2>"$root/stderr" &
  local pid=$! peak=0 hwm ticks=0
  while kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    ticks=$((ticks + 1))
    if [ "$ticks" -gt $((limit_s * 20)) ]; then
      kill "$pid"
      echo "$(basename "$program") ($mode) did not end within $limit_s s" >&2
      peak=0
      break
    fi
    sleep 0.05
  done
  wait "$pid" 2>/dev/null || true
  if [ ! -s "$root/frame.png" ]; then
    echo "$(basename "$program") ($mode) saved no frame: $(cat "$root/stderr")" >&2
    peak=0
  fi
  [ "$peak" -gt 0 ] && echo "$peak" || echo -
}

over=0
printf '%-12s %12s %10s   (peak RSS, target under 32 MB)\n' program "with window" headless
found=0
for name in Kestrum trevano_s brisqual; do
  program=$bin/$name
  [ -x "$program" ] || continue
  found=1
  figures=()
  for mode in window headless; do
    if [ "$mode" = window ] && [ -z "$display" ]; then
      figures+=("no Xvfb")
      continue
    fi
    kb=$(peak_kb "$program" "$mode")
    if [ "$kb" = - ] || [ "$kb" -ge "$target_kb" ]; then over=1; fi
    [ "$kb" = - ] && figures+=("-") || figures+=("$(awk -v k="$kb" 'BEGIN {printf "%.1f MB", k / 1024}')")
  done
  printf '%-12s %12s %10s\n' "$name" "${figures[0]}" "${figures[1]}"
done
if [ "$found" -eq 0 ]; then
  echo "no programs in $bin: build them first (./run bench)" >&2
  exit 2
fi
exit "$over"
