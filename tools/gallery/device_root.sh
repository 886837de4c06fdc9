#!/bin/sh
# The demo's device data in a fresh device root: both programs' pictures and
# texts, the Kyoto map with a ride over it as GPS, a stored track log, the
# mapped golf course with a walk over it, and the program links and version
# file the start-up program and the version screens read. The gallery and the
# benchmarks start the programs over it.
#
#   tools/gallery/device_root.sh <bin folder> <device root>
set -eu
[ $# -eq 2 ] || { echo "usage: $0 <bin folder> <device root>" >&2; exit 2; }
bin=$(cd "$1" && pwd) root=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$root/sd card" "$root/System" "$root/captures"
root=$(cd "$root" && pwd)

ln -sfn "$bin/trevano_s" "$root/sd card/TREVANO.exe"
ln -sfn "$bin/trevano_s" "$root/sd card/trevano_s.exe"
ln -sfn "$bin/brisqual" "$root/System/BRISQUAL.exe"
version=$(sed -n 's/.*CYC_PROGRAM_VERSION\[\] = "\([^"]*\)".*/\1/p' "$top/cycling/app/cyc_shell.h")
printf 'version %s\r\n' "$version" > "$root/sd card/trevano_s.inf"

"$bin/tq_device_data" --catalogue "$top/tools/data/catalogue.tsv" --root "$root" >/dev/null
"$bin/osm2navimap" --place 京都府/京都市/下京区 "$top/tests/data/osm/kyoto-shimogyo.osm.pbf" \
  "$root/sd card/navimap.zfs" >/dev/null
TQ_ROOT=$root "$bin/tq_track" --map '\sd card\navimap.zfs' --nmea "$root/captures/ride.nmea" \
  --note "$(cat "$root/sd card/navimap.zfs.attribution.txt" 2>/dev/null)" >/dev/null
"$bin/tq_blg" --root "$root" >/dev/null
"$top/tools/golf_demo_data.sh" "$bin" "$top/tests/data/osm/allenmore-golf.osm.pbf" "$root" >/dev/null
