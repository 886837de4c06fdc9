#!/usr/bin/env bash
# Peak resident memory of each program through a whole walk of its screens,
# with its desktop window and headless.
#
#   bench/memory.sh [bin folder]     (default: build/bench/bin)
#
# Each program runs in a fresh copy of the demo's device root (pictures and
# texts, the Kyoto map with a replayed ride, the mapped golf course with a
# replayed round, a stored ride) and follows the screen gallery's walk
# tools/gallery/<program>.walk, which ends by closing the program the way a
# person would (holding the right key). The window opens on a private Xvfb
# server. The figure is the process's own high-water mark (VmHWM), sampled
# until it ends; beside it, from the largest sample, the part that is
# mappings of shared libraries, of font files and of the window's shared
# X image, and the rest (heap, stacks, the program's own data). The frames
# each walk saved stay in <bin>/../memory-walk for a look.
#
# Exits 1 when a program reaches 20 MB with its window, or a walk
# does not run to its end (a program that does not end, a frame missing).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$top/build/bench/bin}" && pwd)
target_kb=$((20 * 1024))
limit_s=240
walks=$top/tools/gallery
frames=$(dirname "$bin")/memory-walk

work=$(mktemp -d "${TMPDIR:-/tmp}/tq-memory-XXXXXX")
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

programs=()
for name in Kestrum trevano_s brisqual; do
  [ -x "$bin/$name" ] && programs+=("$name")
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "no programs in $bin: build them first (./run bench)" >&2
  exit 2
fi

# The device root every walk starts from, the demo's own
# (tools/device_root.sh). The start-up program gets an empty root: it shows
# its notice there.
if ! "$top/tools/device_root.sh" "$bin" "$work/device" >"$work/device.log" 2>&1; then
  echo "the walks' device root cannot be made:" >&2
  cat "$work/device.log" >&2
  exit 2
fi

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

# Resident kB of a process by kind of mapping: "libraries fonts ximage total".
resident_by_kind() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { name = $6; kind = "other"
      if (name ~ /\.so(\.[0-9]+)*$/) kind = "lib"
      else if (name ~ /\.(ttf|otf|ttc)$/) kind = "font"
      else if (name ~ /^\/SYSV/) kind = "ximage"
      next }
    /^Rss:/ { kb[kind] += $2; total += $2 }
    END { printf "%d %d %d %d\n", kb["lib"], kb["font"], kb["ximage"], total }' "/proc/$1/smaps" 2>/dev/null
}

# walk <program> <mode: window|headless>: runs the walk and writes
# "peak libraries fonts ximage" in kB to $work/<program>-<mode>.result, or
# "-" when the walk failed.
walk() {
  local name=$1 mode=$2 root=$work/$1-$2 out=$frames/$1-$2 script
  script=$walks/$name.walk
  local result=$work/$name-$mode.result
  rm -rf "$out"
  mkdir -p "$out"
  if [ "$name" = Kestrum ]; then
    mkdir -p "$root"
  else
    cp -a "$work/device" "$root"
  fi
  local env=(env -u WAYLAND_DISPLAY -u DISPLAY -u TQ_SERIAL_COM2 -u TQ_CLOCK_SPEED -u TQ_SCALE -u TQ_FONT
             TQ_ROOT="$root" TQ_INPUT="$script" TQ_HEADLESS=1
             TQ_SERIAL_COM2_TREVANO_S="capture:$root/captures/ride.nmea"
             TQ_SERIAL_COM2_BRISQUAL="capture:$root/captures/allenmore-round.nmea")
  [ "$mode" = window ] && env+=(DISPLAY="$display" TQ_HEADLESS=0)
  (cd "$out" && exec "${env[@]}" "$bin/$name" >/dev/null 2>"$root.stderr") &
  local pid=$! peak=0 best=0 kinds="0 0 0" hwm rss ticks=0 sample
  while kill -0 "$pid" 2>/dev/null; do
    hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    if [ -n "$rss" ] && [ "$rss" -gt "$best" ]; then
      sample=$(resident_by_kind "$pid" || true)
      if [ -n "$sample" ]; then
        best=$rss
        kinds=${sample% *}
      fi
    fi
    ticks=$((ticks + 1))
    if [ "$ticks" -gt $((limit_s * 20)) ]; then
      kill "$pid"
      echo "$name ($mode) did not end within $limit_s s" >&2
      peak=0
      break
    fi
    sleep 0.05
  done
  wait "$pid" 2>/dev/null || true
  # Every frame the walk asks for, or it went astray.
  local missing
  missing=$(awk '$1 == "shot" {print $2}' "$script" | while read -r f; do [ -s "$out/$f" ] || echo "$f"; done)
  if [ -n "$missing" ]; then
    echo "$name ($mode) saved no $(echo "$missing" | head -n 1) (its walk went astray): $(tail -n 3 "$root.stderr")" >&2
    peak=0
  fi
  [ "$peak" -gt 0 ] && echo "$peak $kinds" >"$result" || echo - >"$result"
}

# The walks run side by side: each is its own process in its own root.
walkers=()
for name in "${programs[@]}"; do
  [ -f "$walks/$name.walk" ] || { echo "no walk for $name in $walks" >&2; exit 2; }
  if [ -n "$display" ]; then
    walk "$name" window &
    walkers+=($!)
  fi
  walk "$name" headless &
  walkers+=($!)
done
wait "${walkers[@]}"

mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
over=0
echo "peak resident memory through each walk, MB (target: under $((target_kb / 1024)) MB with the window)"
printf '%-10s %-9s %6s   %9s %6s %8s %6s\n' program mode peak libraries fonts "X image" rest
for name in "${programs[@]}"; do
  for mode in window headless; do
    if [ "$mode" = window ] && [ -z "$display" ]; then
      printf '%-10s %-9s %6s\n' "$name" "$mode" "no Xvfb"
      continue
    fi
    [ -s "$work/$name-$mode.result" ] || echo - >"$work/$name-$mode.result"
    read -r peak lib font ximage <"$work/$name-$mode.result"
    if [ "$peak" = - ]; then
      printf '%-10s %-9s %6s\n' "$name" "$mode" -
      over=1
      continue
    fi
    [ "$mode" = window ] && [ "$peak" -ge "$target_kb" ] && over=1
    printf '%-10s %-9s %6s   %9s %6s %8s %6s\n' "$name" "$mode" "$(mb "$peak")" "$(mb "$lib")" "$(mb "$font")" \
      "$(mb "$ximage")" "$(mb $((peak - lib - font - ximage)))"
  done
done
exit "$over"
