#!/bin/sh
# The demo's device data in a device root: both programs' pictures and
# texts, the map from an OpenStreetMap extract with a ride over it as GPS,
# the mapped golf course with a round over it, a stored ride, and the
# program links and version files the start-up program and the version
# screens read. `./run demo`, the screen gallery and the memory benchmark
# start the programs over it.
#
#   tools/device_root.sh <bin folder> <device root>
#
# Each piece is made again only when it is missing or what it is made from
# has changed, so a person's own rides, memos and settings in the root stay.
# The map comes from TQ_MAP_OSM (an extract; TQ_MAP_PLACE names its place)
# or else from the bundled Kyoto extract; what it was built from is recorded
# beside it in "navimap.zfs.source". Progress goes to stdout, trouble to
# stderr; exits 1 when a piece cannot be made.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 <bin folder> <device root>" >&2; exit 2; }
bin=$(cd "$1" && pwd) root=$2
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/sd card" "$root/System" "$root/captures"
root=$(cd "$root" && pwd)

# newer <file> <input>...: true when the file is missing or older than an input.
newer() {
  made=$1
  shift
  [ -e "$made" ] || return 0
  for input in "$@"; do [ "$input" -nt "$made" ] && return 0; done
  return 1
}

# The programs where the start-up program looks for them, as links to what
# the build made; the golf program hands back to the cycling program by its
# own name. Each program's version screen reads the key "version" of its
# .inf file, written from the version its sources carry.
version_of() {  # version_of <header> <constant>
  sed -n "s/.*$2\[\] = \"\([^\"]*\)\".*/\1/p" "$top/$1"
}
link_to() {  # link_to <target> <link>, unless it already points there
  [ "$(readlink "$2" 2>/dev/null)" = "$1" ] || ln -sfn "$1" "$2"
}
version_file() {  # version_file <file> <version>, unless it already says it
  printf 'version %s\r\n' "$2" >"$1.new"
  if cmp -s "$1.new" "$1"; then rm -f "$1.new"; else mv "$1.new" "$1"; fi
}
if [ -x "$bin/trevano_s" ]; then
  link_to "$bin/trevano_s" "$root/sd card/TREVANO.exe"
  link_to "$bin/trevano_s" "$root/sd card/trevano_s.exe"
  version_file "$root/sd card/trevano_s.inf" "$(version_of cycling/app/cyc_shell.h CYC_PROGRAM_VERSION)"
fi
if [ -x "$bin/brisqual" ]; then
  link_to "$bin/brisqual" "$root/System/BRISQUAL.exe"
  version_file "$root/System/brisqual.inf" "$(version_of golf/app/golf_shell.h GOLF_PROGRAM_VERSION)"
fi

# Both programs' pictures and texts (docs/device-data.md).
catalogue="$top/tools/data/catalogue.tsv"
if newer "$root/System/bitmap.arc" "$catalogue" "$bin/tq_device_data"; then
  "$bin/tq_device_data" --catalogue "$catalogue" --root "$root"
fi

# The map. An extract that is missing, unreadable or refused is said, and
# the bundled one used instead.
bundled="$top/tests/data/osm/kyoto-shimogyo.osm.pbf" bundled_place="京都府/京都市/下京区"
osm=${TQ_MAP_OSM:-$bundled} place=${TQ_MAP_PLACE-}
[ -z "${TQ_MAP_OSM:-}" ] && place=${TQ_MAP_PLACE-$bundled_place}
if [ "$osm" != "$bundled" ] && { [ ! -f "$osm" ] || [ ! -r "$osm" ]; }; then
  echo "TQ_MAP_OSM=$osm: no readable file there; the demo map is built from the bundled extract instead" >&2
  osm=$bundled place=$bundled_place
fi
map="$root/sd card/navimap.zfs"
source="$osm|$place"
if newer "$map" "$osm" "$bin/osm2navimap" || [ "$(cat "$map.source" 2>/dev/null)" != "$source" ]; then
  if ! "$bin/osm2navimap" ${place:+--place "$place"} "$osm" "$map"; then
    [ "$osm" = "$bundled" ] && exit 1
    echo "TQ_MAP_OSM=$osm: the map converter cannot use it (see above); the demo map is built from the bundled extract instead" >&2
    osm=$bundled place=$bundled_place source="$bundled|$bundled_place"
    # The converter replaces the map only once it has made a whole one, so
    # a bundled map already there stays as it was.
    if newer "$map" "$osm" "$bin/osm2navimap" || [ "$(cat "$map.source" 2>/dev/null)" != "$source" ]; then
      "$bin/osm2navimap" --place "$place" "$osm" "$map"
    fi
  fi
  echo "$source" >"$map.source"
fi

# A 15-minute ride along the map's streets, for the cycling program's GPS.
ride="$root/captures/ride.nmea"
if newer "$ride" "$map" "$bin/tq_track"; then
  TQ_ROOT=$root "$bin/tq_track" --map '\sd card\navimap.zfs' --nmea "$ride" \
    --note "$(cat "$map.attribution.txt" 2>/dev/null)" >/dev/null
fi

# The golf course files and a round over all its holes from hole 1's tee,
# for the golf program's GPS (docs/golf_course.md).
golf="$top/tests/data/osm/allenmore-golf.osm.pbf"
if newer "$root/captures/allenmore-round.nmea" "$golf" "$bin/tq_course" "$bin/tq_walk" "$top/tools/golf_demo_data.sh"; then
  "$top/tools/golf_demo_data.sh" "$bin" "$golf" "$root"
fi

# A stored ride for the log screens, once; a person's own rides stay.
if [ ! -e "$root/sd card/bike" ]; then
  "$bin/tq_blg" --root "$root" >/dev/null
fi
