#!/bin/sh
# The screen gallery: the programs started headless over a fresh demo
# device root (tools/device_root.sh) and driven through every screen by
# their walks (tools/gallery/<program>.walk), each "shot" saved as a PNG at
# the display's size; then every frame checked and an index page written.
# The start-up program walks an empty root, where it shows its notice.
#
#   tools/gallery/gallery.sh <bin folder> <gallery folder>
#
# ./run gallery calls it with the Release tree's programs and build/gallery;
# the test suite with its own. Exits 1 when a program fails or a frame is
# missing, blank or unchanged from the one before.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 <bin folder> <gallery folder>" >&2; exit 2; }
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
rm -rf "$out/device" "$out/device-golf" "$out/empty"
rm -f "$out"/*.png "$out"/*.log "$out/index.html"
"$here/../device_root.sh" "$bin" "$out/device" >"$out/device.log"
mkdir -p "$out/empty"

# walk <program> <root>: the program through its walk; the shots' names are
# relative, so it runs in the gallery folder.
walk() {
  (cd "$out" && env -u DISPLAY -u WAYLAND_DISPLAY -u TQ_SERIAL_COM2 -u TQ_CLOCK_SPEED \
     -u TQ_POWER_NO_EXIT -u TQ_DISPLAY_WIDTH -u TQ_DISPLAY_HEIGHT -u TQ_SCALE -u TQ_FONT \
     TQ_HEADLESS=1 TQ_ROOT="$2" TQ_INPUT="$here/$1.walk" \
     TQ_SERIAL_COM2_TREVANO_S="capture:$2/captures/ride.nmea" \
     TQ_SERIAL_COM2_BRISQUAL="capture:$2/captures/allenmore-round.nmea" \
     timeout 900 "$bin/$1") >"$out/$1.log" 2>&1 || { echo "$1 did not end well: $out/$1.log" >&2; return 1; }
}

# The two walks run side by side, so each has a copy of the root: on the
# device only one of them runs at a time.
status=0
cp -a "$out/device" "$out/device-golf"
walk trevano_s "$out/device" &
cycling=$!
walk brisqual "$out/device-golf" &
golf=$!
walk Kestrum "$out/empty" || status=1
wait "$cycling" || status=1
wait "$golf" || status=1
"$bin/tq_gallery" --out "$out" "$here/Kestrum.walk" "$here/trevano_s.walk" "$here/brisqual.walk" || status=1
exit "$status"
