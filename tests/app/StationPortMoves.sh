#!/usr/bin/env bash
# A change of the ports folder that falls between two of the station's looks
# at it is seen whole, through the real binaries:
#  - a device moved mid-road from a port to a lower one is built there;
#  - a device pulled mid-road and another plugged into the same port at the
#    same folder path is a pull and a plug: the pulled device is not
#    reported built, the plugged one is built.
# Each change is one process's renames, done in microseconds.
# Usage: StationPortMoves.sh TESSOR USBSIM CODETREE SAMPLES
set -eu
tessor=$1 usbsim=$2 codetree=$3 samples=$4
# Generous, for the sanitizer builds on a loaded machine: only a fault waits this long.
limit=120
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-moves-XXXXXX")
station=$work/station
ports=$station/ports
devices=$work/devices
station_pid=
. "$(dirname "$0")/../support/station.sh"

trap 'end_station StationPortMoves' EXIT

mkdir -p "$ports" "$devices"
cp -r "$samples/." "$station/"
"$codetree" "$station" >/dev/null
sed -i 's/^autoStart=0/autoStart=1/' "$station/releases/usr/etc/UserSetting.ini"
# Slow enough to be mid-road when the change comes.
for name in Moved Pulled Plugged; do
  "$usbsim" create "$devices/$name" --drive "$name" --blocks 1024 --timing realistic >/dev/null
done

(cd "$station" && TAVAL_PORTS="$ports" exec "$tessor" -f tessor.cfg >"$work/out" 2>"$work/err") &
station_pid=$!
await "$work/out" '^- LAYER_READY$' || { fail "the station did not start: $(cat "$work/err")"; exit 1; }

# The units DEVICE's flash holds a table for, as its export lists them.
units() {
  rm -rf "$work/export"
  "$usbsim" export "$1" "$work/export" | grep -c '/lun[0-9]*\.img$' || true
}

# Moved from port 3 to port 1 in one rename.
"$usbsim" plug "$ports" 3 "$devices/Moved" >/dev/null
await "$work/out" '^UDISK-3 PROGRESS: StateScan' || fail "the device in port 3 never began its scan"
mv -T "$ports/port3" "$ports/port1"
if await "$work/out" "^UDISK-1 BUILD_OK"; then
  grep -qE "^UDISK-1 FOUND: .*'Moved'" "$work/out" || fail "port 1 built a device other than the moved one"
  "$usbsim" unplug "$ports" 1 >/dev/null || fail "the moved device was not let go of"
  (($(units "$devices/Moved") == 1)) || fail "the moved device holds no table"
else
  fail "the device moved to port 1 was not built there: $(cat "$work/err")"
fi

# Pulled and another plugged at the same folder path, the entry made again.
"$usbsim" plug "$ports" 0 "$devices/Pulled" >/dev/null
await "$work/out" '^UDISK-0 PROGRESS: StateScan' || fail "the device in port 0 never began its scan"
ln -s "$devices/Pulled" "$ports/new"
perl -e 'rename($ARGV[0], "$ARGV[0].out") && rename($ARGV[1], $ARGV[0]) && rename($ARGV[2], $ARGV[3]) or die "$!\n"' \
  "$devices/Pulled" "$devices/Plugged" "$ports/new" "$ports/port0"
if await "$work/out" "^UDISK-0 BUILD_OK"; then
  grep -qE "^UDISK-0 FOUND: .*'Plugged'" "$work/out" || fail "the plugged device was not found"
  "$usbsim" unplug "$ports" 0 >/dev/null || fail "the plugged device was not let go of"
  (($(units "$devices/Pulled") == 1)) || fail "the device plugged at the folder path holds no table"
  (($(units "$devices/Pulled.out") == 0)) || fail "the pulled device was built"
else
  fail "the device plugged at the pulled one's path was not built: $(cat "$work/err")"
fi
(($(grep -c '^UDISK-0 BUILD_OK' "$work/out") == 1)) || fail "port 0 reported more than one device built"

kill -TERM "$station_pid"
wait "$station_pid" || fail "the station ended with status $?"
station_pid=
exit $((failures > 0))
