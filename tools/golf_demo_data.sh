#!/bin/sh
# The golf demo's data in a device root: the mapped course as course files
# under "\Storage Card\data" (the golf program's data root, dated the day
# they are made) and a round over all its holes, from hole 1's tee, as a
# GPS recording in <root>/captures/allenmore-round.nmea, for
# TQ_SERIAL_COM2=capture:<file>.
#
#   tools/golf_demo_data.sh <folder of tq_course and tq_walk> <extract.osm.pbf> <device root>
set -eu
[ $# -eq 3 ] || { echo "usage: $0 <bin folder> <extract.osm.pbf> <device root>" >&2; exit 2; }
bin=$1 pbf=$2 root=$3
work="$root/captures"
mkdir -p "$root/Storage Card/data" "$work"
"$bin/tq_course" from-osm "$pbf" "$work/allenmore.txt" --club-id 7 --name Allenmore
"$bin/tq_course" write "$work/allenmore.txt" "$root/Storage Card/data" >/dev/null
"$bin/tq_walk" --course "$work/allenmore.txt" --round --nmea "$work/allenmore-round.nmea" \
  --comment "(c) OpenStreetMap contributors, ODbL 1.0 (https://www.openstreetmap.org/copyright)"
