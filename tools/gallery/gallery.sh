#!/bin/sh
# The screen gallery: both programs started headless over a fresh demo
# device root and driven through every screen by their walks
# (tools/gallery/<program>.walk), each "shot" saved as a PNG at the
# display's size; then every frame checked and an index page written.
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
rm -rf "$out/device"
rm -f "$out"/*.png "$out"/*.log "$out/index.html"
"$here/device_root.sh" "$bin" "$out/device"

status=0
for program in trevano_s brisqual; do
  # The shots' names are relative: the program runs in the gallery folder.
  if ! (cd "$out" && env -u DISPLAY -u WAYLAND_DISPLAY -u TQ_SERIAL_COM2 -u TQ_CLOCK_SPEED \
          -u TQ_POWER_NO_EXIT -u TQ_DISPLAY_WIDTH -u TQ_DISPLAY_HEIGHT -u TQ_SCALE \
          TQ_HEADLESS=1 TQ_ROOT="$out/device" TQ_INPUT="$here/$program.walk" \
          TQ_SERIAL_COM2_TREVANO_S="capture:$out/device/captures/ride.nmea" \
          TQ_SERIAL_COM2_BRISQUAL="capture:$out/device/captures/allenmore-walk.nmea" \
          timeout 900 "$bin/$program") >"$out/$program.log" 2>&1; then
    echo "$program did not end well: $out/$program.log" >&2
    status=1
  fi
done
"$bin/tq_gallery" --out "$out" "$here/trevano_s.walk" "$here/brisqual.walk" || status=1
exit "$status"
