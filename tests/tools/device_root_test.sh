#!/bin/sh
# The demo's device root builder with a bad TQ_MAP_OSM: a missing extract and
# one the converter refuses are each said on stderr, naming the setting, and
# the bundled extract's map is made or kept; a third run over the same root
# makes nothing again.
#
#   tests/tools/device_root_test.sh <bin folder>
set -u
bin=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tq-device-root-XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/device map="$work/device/sd card/navimap.zfs"
bundled="$top/tests/data/osm/kyoto-shimogyo.osm.pbf"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

unset TQ_MAP_PLACE
TQ_MAP_OSM=$work/none.osm.pbf "$top/tools/device_root.sh" "$bin" "$root" >"$work/1.out" 2>"$work/1.err" ||
  fail "a missing extract stopped the builder: $(tail -n 3 "$work/1.err")"
grep -q "^TQ_MAP_OSM=$work/none.osm.pbf: no readable file there; the demo map is built from the bundled extract instead" \
  "$work/1.err" || fail "a missing extract was not said: $(cat "$work/1.err")"
[ -s "$map" ] || fail "no map made from the bundled extract"
grep -q "^$bundled|" "$map.source" 2>/dev/null || fail "the map's record names $(cat "$map.source" 2>/dev/null)"

printf 'not an extract\n' >"$work/broken.osm.pbf"
cksum "$map" >"$work/map.before"
TQ_MAP_OSM=$work/broken.osm.pbf "$top/tools/device_root.sh" "$bin" "$root" >"$work/2.out" 2>"$work/2.err" ||
  fail "a refused extract stopped the builder: $(tail -n 3 "$work/2.err")"
grep -q "^TQ_MAP_OSM=$work/broken.osm.pbf: the map converter cannot use it" "$work/2.err" ||
  fail "a refused extract was not said: $(cat "$work/2.err")"
cksum "$map" | cmp -s - "$work/map.before" || fail "the bundled map was changed after a refused extract"

sleep 1
touch "$work/marker"
"$top/tools/device_root.sh" "$bin" "$root" >"$work/3.out" 2>"$work/3.err" || fail "a third run failed: $(cat "$work/3.err")"
made=$(find "$root" -newer "$work/marker" ! -type d)
[ -z "$made" ] || fail "a run over a made root made again: $made"
[ -s "$work/3.err" ] && fail "a run with good settings said: $(cat "$work/3.err")"

[ "$failed" -eq 0 ] && echo "device root: bad map settings said, bundled map made once and kept"
exit "$failed"
