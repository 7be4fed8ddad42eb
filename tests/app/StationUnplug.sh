#!/usr/bin/env bash
# An unplug returns once the station has let go of the device, so an export
# right after it is taken: a device pulled at each step of its road (found,
# mid-scan, built) exports at once, and one whose flash file was cut is let
# go of before the unplug returns. Without a station the unplug returns at
# once.
# Usage: StationUnplug.sh TESSOR USBSIM CODETREE SAMPLES
set -eu
tessor=$1 usbsim=$2 codetree=$3 samples=$4
limit=120
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-unplug-XXXXXX")
station=$work/station
device=$work/device
station_pid=
. "$(dirname "$0")/../support/station.sh"

trap 'end_station StationUnplug' EXIT

mkdir -p "$station/ports"
cp -r "$samples/." "$station/"
"$codetree" "$station" >/dev/null
sed -i 's/^autoStart=0/autoStart=1/' "$station/releases/usr/etc/UserSetting.ini"
"$usbsim" create "$device" --drive U0 --blocks 1024 --timing realistic >/dev/null

# No station watches: the entry goes and nothing is awaited. A wait would
# last its whole limit (20 s); a busy machine or a sanitizer build may take
# seconds just to start the tool.
ln -s "$device" "$station/ports/port0"
started=$(date +%s%N)
"$usbsim" unplug "$station/ports" 0 >/dev/null || fail "the unplug without a station failed"
(( ($(date +%s%N) - started) / 1000000 < 10000 )) || fail "the unplug without a station waited"

(cd "$station" && TAVAL_PORTS="$station/ports" exec "$tessor" -f tessor.cfg >"$work/out" 2>"$work/err") &
station_pid=$!
await "$work/out" '^- LAYER_READY$' || { fail "the station did not start: $(cat "$work/err")"; exit 1; }

# Plugs the device, waits for the report line matching REGEX, pulls it and
# exports it at once.
pull_at() {
  local regex=$1 before
  before=$(grep -cE "$regex" "$work/out" || true)
  "$usbsim" plug "$station/ports" 0 "$device" >/dev/null || { fail "plug for '$regex' refused"; return; }
  local end=$((SECONDS + limit))
  until (( $(grep -cE "$regex" "$work/out" || true) > before )); do
    ((SECONDS < end)) && kill -0 "$station_pid" 2>/dev/null || { fail "no '$regex' came"; return; }
    sleep 0.02
  done
  "$usbsim" unplug "$station/ports" 0 >/dev/null || fail "the unplug at '$regex' failed"
  rm -rf "$work/export"
  "$usbsim" export "$device" "$work/export" >/dev/null 2>"$work/export.err" ||
    fail "the export right after the unplug at '$regex' was refused: $(cat "$work/export.err")"
}

pull_at '^UDISK-0 FOUND'
pull_at '^UDISK-0 PROGRESS: StateScan'
pull_at '^UDISK-0 BUILD_OK'

# A device whose flash file was cut while plugged cannot be opened, yet its
# pull still waits for the station to let go of it; of one whose flash file
# was replaced by a FIFO the pull says that it cannot tell.
"$usbsim" create "$work/cut" --drive U1 --blocks 1024 --timing realistic >/dev/null
"$usbsim" plug "$station/ports" 1 "$work/cut" >/dev/null || fail "the plug of the device to cut was refused"
await "$work/out" '^UDISK-1 PROGRESS: StateScan' || fail "the device to cut never began its scan"
truncate -s 4096 "$work/cut/flash.bin"
"$usbsim" unplug "$station/ports" 1 >/dev/null || fail "the unplug of the cut device failed"
flock -n "$work/cut/flash.bin" true || fail "the unplug of the cut device returned while the station held it"
"$usbsim" create "$work/fifo" --drive U2 >/dev/null
"$usbsim" plug "$station/ports" 2 "$work/fifo" >/dev/null || fail "the plug of the device to change was refused"
await "$work/out" '^UDISK-2 FOUND' || fail "the device to change was not found"
mkfifo "$work/fifo/flash.fifo" && mv -T "$work/fifo/flash.fifo" "$work/fifo/flash.bin"
if "$usbsim" unplug "$station/ports" 2 >/dev/null 2>"$work/fifo.err"; then
  fail "the unplug of a device whose flash file is a FIFO said the station let go of it"
fi
grep -qF "port2 is unplugged, but whether the tool watching $station/ports let go of $work/fifo cannot be told: flash.bin: is not a regular file" \
  "$work/fifo.err" || fail "the unplug of a device whose flash file is a FIFO: $(cat "$work/fifo.err")"

kill -TERM "$station_pid"
wait "$station_pid" || fail "the station ended with status $?"
station_pid=
exit $((failures > 0))
