#!/usr/bin/env bash
# A change of the ports folder that falls between two of the station's looks
# at it is seen whole, through the real binaries:
#  - a device whose entry moves to another port at a step of its road (its
#    scan, low format, high format, copy, or the copy's read-back) fails
#    that step on the port it left, with its code and the device said gone,
#    and is taken by the new port only once that run let go of it: built
#    there once, and read back whole;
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

mkdir -p "$ports" "$devices" "$station/copy/many" "$work/bin"
cp -r "$samples/." "$station/"
"$codetree" "$station" >/dev/null
sed -i 's/^autoStart=0/autoStart=1/' "$station/releases/usr/etc/UserSetting.ini"
sed -i 's/^Device_Count .*/Device_Count     int     10/' "$station/tessor.cfg"
# Enough names that a copy lasts most of a second.
sed -i "s#^CopyPath0=.*#CopyPath0=$station/copy#" "$station/releases/usr/etc/UserSetting.ini"
echo "moved mid-road" >"$station/copy/readme.txt"
(cd "$station/copy/many" && seq -f 'file %04g.txt' 3000 | xargs -d '\n' touch)

# The device, its port, the port it moves to, and when it moves: at a
# report (a regular expression on the output), at the copy (half a second,
# the format's wait, after the report of the format and copy), or at the
# read-back tool's start.
moves=(
  "Scan 5 0 report:^UDISK-5 PROGRESS: StateScan"
  "LowFormat 1 6 report:^UDISK-1 PROGRESS: StateScan ScanSaveBitmap 1000/1000"
  "HighFormat 7 2 report:^UDISK-7 PROGRESS: StateHighFormat"
  "Copy 3 8 copy:^UDISK-3 PROGRESS: StateHighFormat FormatAllPartitions"
  "ReadBack 9 4 read-back:$devices/ReadBack/"
)

# The read-back tool tells whom it reads back. That of a device on the port
# it is to leave (before that port reported its end) waits there, writing as
# a tool at work does, until the station, seeing the device gone, ends it:
# however late a loaded machine makes a move, or the pull at the end, it
# comes before the road's end. Pulled is the device pulled from port 0 at the
# end: its folder is moved to Pulled.out, and Plugged's put in its place.
{
  echo '#!/bin/sh'
  echo "echo \"\$*\" >>'$work/read-backs'"
  echo 'case "$*" in'
  for entry in "${moves[@]}"; do
    read -r name from _ <<<"$entry"
    echo "  */devices/$name/*) grep -qE '^UDISK-$from (STATUS|BUILD_OK)' '$work/out' || held=1 ;;"
  done
  echo "  */devices/Pulled/*) [ -e '$work/pulled' ] || held=1 ;;"
  echo "  */devices/Pulled.out/*) held=1 ;;"
  echo 'esac'
  echo "i=0"
  echo "while [ -n \"\$held\" ] && [ \$i -lt $((limit * 5)) ]; do echo >/dev/null; sleep 0.2; i=\$((i + 1)); done"
  echo "exec $(command -v mcopy) \"\$@\""
} >"$work/bin/mcopy"
chmod +x "$work/bin/mcopy"
# Slow enough to be mid-road when the change comes.
for name in Scan LowFormat HighFormat Copy ReadBack Pulled Plugged; do
  "$usbsim" create "$devices/$name" --drive "$name" --blocks 1024 --timing realistic >/dev/null
done

(cd "$station" && PATH="$work/bin:$PATH" TAVAL_PORTS="$ports" exec "$tessor" -f tessor.cfg >"$work/out" 2>"$work/err") &
station_pid=$!
await "$work/out" '^- LAYER_READY$' || { fail "the station did not start: $(cat "$work/err")"; exit 1; }

# The number of the first line of the output matching REGEX; 0 when none.
line_of() {
  grep -nE -m 1 "$1" "$work/out" | cut -d: -f1 || true
}

# The lines of the output matching REGEX.
count() {
  grep -cE "$1" "$work/out" || true
}

# Waits until more than COUNT lines of the output match REGEX; false when the
# station ended or the limit passed first.
await_more() {
  local regex=$1 count=$2 end=$((SECONDS + limit))
  until (($(grep -cE "$regex" "$work/out" || true) > count)); do
    if ! kill -0 "$station_pid" 2>/dev/null || ((SECONDS >= end)); then
      return 1
    fi
    sleep 0.05
  done
}

# Returns as soon as FILE holds a line matching REGEX: the low format lasts
# a few tenths of a second. False when the station ended or the limit passed.
await_at_once() {
  timeout "$limit" grep -qE -m 1 "$2" < <(exec tail -n +1 -F --pid="$station_pid" "$1" 2>/dev/null)
}

# Run beside the others: what goes wrong is kept in $work/move-failures.
move() {
  local name=$1 from=$2 to=$3 when=$4
  "$usbsim" plug "$ports" "$from" "$devices/$name" >/dev/null
  case $when in
    report:*) await_at_once "$work/out" "${when#report:}" ;;
    copy:*) await_at_once "$work/out" "${when#copy:}" && sleep 0.5 ;;
    read-back:*) await_at_once "$work/read-backs" "${when#read-back:}" ;;
  esac || { echo "$name: the moment to move it never came" >>"$work/move-failures"; return; }
  mv -T "$ports/port$from" "$ports/port$to"
}

movers=()
for entry in "${moves[@]}"; do
  read -r name from to when <<<"$entry"
  move "$name" "$from" "$to" "$when" &
  movers+=($!)
done
wait "${movers[@]}"
if [ -e "$work/move-failures" ]; then
  while IFS= read -r problem; do
    fail "$problem"
  done <"$work/move-failures"
fi

# What a device moved mid-road ends with on each port, and what it holds.
for entry in "${moves[@]}"; do
  read -r name from to when <<<"$entry"
  if ! await "$work/out" "^UDISK-$to (BUILD_OK|STATUS)"; then
    fail "$name: no end on port $to: $(cat "$work/err")"
    continue
  fi
  grep -qE "^UDISK-$to FOUND: .*'$name'" "$work/out" || fail "$name: port $to found another device"
  (($(count "^UDISK-$to BUILD_OK") == 1)) || fail "$name: not built once on port $to"
  (($(count "^UDISK-$from BUILD_OK") == 0)) || fail "$name: reported built on port $from, which it left"
  (($(count "^UDISK-$from STATUS") == 1)) || fail "$name: not one failure on port $from"
  # Where the move came, for the record.
  echo "$name: port $from failed in $(grep -E "^UDISK-$from PROGRESS" "$work/out" | tail -n 1 | cut -d' ' -f3-4):" \
    "$(grep "^UDISK-$from STATUS" "$work/out" | cut -d' ' -f4- | cut -c1-120)"
  grep -qE "^UDISK-$from STATUS: .*\(0x80[0-9A-Fa-f]{2}\).*(left its port|pulled out)" "$work/out" ||
    fail "$name: port $from did not fail as a pull: $(grep "^UDISK-$from STATUS" "$work/out" | cut -c1-300)"
  # The new port waited until the old one's run let go of it.
  ended=$(line_of "^UDISK-$from PLUGGED_OFF")
  taken=$(line_of "^UDISK-$to FOUND")
  ((ended > 0 && taken > ended)) || fail "$name: port $to took it (line $taken) before port $from let go (line $ended)"
  "$usbsim" unplug "$ports" "$to" >/dev/null || fail "$name: not let go of"
  out=$work/export-$name
  "$usbsim" export "$devices/$name" "$out" >/dev/null || { fail "$name: not exported"; continue; }
  fsck.fat -n "$out/lun0.img" >"$out/fsck" 2>&1 || fail "$name: fsck.fat: $(cat "$out/fsck")"
  if MTOOLS_SKIP_CHECK=1 mcopy -s -n -i "$out/lun0.img" :: "$out/tree" 2>"$out/mtools"; then
    diff -r "$station/copy" "$out/tree" >"$out/diff" || fail "$name: read back other than copied: $(head -5 "$out/diff")"
  else
    fail "$name: mtools cannot read it: $(cat "$out/mtools")"
  fi
  rm -rf "$out"
done

# Pulled and another plugged at the same folder path, the entry made again.
scans=$(count '^UDISK-0 PROGRESS: StateScan')
builds=$(count '^UDISK-0 BUILD_OK')
"$usbsim" plug "$ports" 0 "$devices/Pulled" >/dev/null
await_more '^UDISK-0 PROGRESS: StateScan' "$scans" || fail "the device in port 0 never began its scan"
ln -s "$devices/Pulled" "$ports/new"
perl -e 'rename($ARGV[0], "$ARGV[0].out") && rename($ARGV[1], $ARGV[0]) && rename($ARGV[2], $ARGV[3]) or die "$!\n"' \
  "$devices/Pulled" "$devices/Plugged" "$ports/new" "$ports/port0"
touch "$work/pulled"
if await "$work/out" "^UDISK-0 FOUND: .*'Plugged'" && await_more '^UDISK-0 BUILD_OK' "$builds"; then
  "$usbsim" unplug "$ports" 0 >/dev/null || fail "the plugged device was not let go of"
  rm -rf "$work/export"
  "$usbsim" export "$devices/Pulled.out" "$work/export" >/dev/null
  [ ! -e "$work/export/lun0.img" ] || fail "the pulled device was built"
else
  fail "the device plugged at the pulled one's path was not built: $(cat "$work/err")"
fi
(($(count '^UDISK-0 BUILD_OK') == builds + 1)) || fail "port 0 reported other than one device built"

kill -TERM "$station_pid"
wait "$station_pid" || fail "the station ended with status $?"
station_pid=
if grep -qE 'Sanitizer|runtime error' "$work/err"; then
  fail "the station's standard error: $(cat "$work/err")"
fi
exit $((failures > 0))
