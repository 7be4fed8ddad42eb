#!/usr/bin/env bash
# Nothing a device does holds its port or the station, through the real
# binaries:
#  - names of one folder the volume would keep as one fail the device with
#    0x8015 naming both, and leave no copy tool running;
#  - a device pulled while its copy tool runs (one that never ends) fails at
#    once saying it was pulled, its tool gone as the unplug returns, and its
#    port takes the next device at once;
#  - SIGTERM amid a copy whose tool never ends (and ignores SIGTERM) and a
#    copy tried again after a failure, whose tool never ends either, ends the
#    station within 10 s, each device with the stop's code in the log, and no
#    copy tool is left;
#  - SIGTERM amid the erase of a large flash before its scan (half a minute
#    of the real device's time) ends the station within 10 s.
# Usage: StationEnds.sh TESSOR USBSIM CODETREE SAMPLES
set -eu
tessor=$1 usbsim=$2 codetree=$3 samples=$4
# Generous, for the sanitizer builds on a loaded machine: only a fault waits this long.
limit=120
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-ends-XXXXXX")
station_pid=
. "$(dirname "$0")/../support/station.sh"

cleanup() {
  if [ -n "$station_pid" ]; then
    kill -KILL "$station_pid" 2>/dev/null || true
  fi
  local left
  for left in $(tool_pids); do
    kill -KILL "$left" 2>/dev/null || true
  done
  remove_work StationEnds
}
trap cleanup EXIT

# A copy tool that never ends and ignores SIGTERM, with a child of its own:
# each run leaves "<pid> <child's pid> <arguments>" in $work/started.
mkdir -p "$work/endless"
cat >"$work/endless/mcopy" <<EOF
#!/bin/sh
trap '' TERM
sleep 600 &
echo "\$\$ \$! \$*" >>"$work/started"
while :; do sleep 1; done
EOF
chmod +x "$work/endless/mcopy"

tool_pids() {
  [ -e "$work/started" ] && awk '{print $1, $2}' "$work/started" || true
}

# The pids among PIDS whose processes still run (a zombie has ended).
still_running() {
  local pid state
  for pid in "$@"; do
    state=
    [ -r "/proc/$pid/stat" ] && state=$(sed 's/.*) //' "/proc/$pid/stat" | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ] && echo "$pid"
  done
  return 0
}

# No process the station started runs, beside the station itself.
expect_nothing_left() {
  local end=$((SECONDS + 5)) left
  while :; do
    # shellcheck disable=SC2046
    left=$(still_running $(tool_pids) $(ps -o pid= -s "$station_pid" 2>/dev/null | grep -vw "$station_pid" || true))
    [ -z "$left" ] && return 0
    ((SECONDS < end)) || break
    sleep 0.1
  done
  fail "$1: processes left: $(ps -o pid=,args= -p "$(echo $left | tr ' ' ,)" 2>/dev/null || echo "$left")"
}

# Station NAME like the demo's: its copy folder copied onto every device,
# and devices of a small part made with `device NAME [usbsim options]`.
make_station() {
  station=$work/$1
  mkdir -p "$station/ports" "$station/devices" "$station/copy"
  cp -r "$samples/." "$station/"
  "$codetree" "$station" >/dev/null
  sed -i "s#^CopyPath0=.*#CopyPath0=$station/copy#; s/^autoStart=0/autoStart=1/" \
    "$station/releases/usr/etc/UserSetting.ini"
  sed -i 's/^Device_Count .*/Device_Count     int     3/' "$station/tessor.cfg"
}

device() {
  local name=$1
  shift
  "$usbsim" create "$station/devices/$name" --drive "$name" --id ECD351C0 --blocks 128 --pages 64 --sectors 4 "$@" \
    >/dev/null
  local section table=$station/releases/usr/etc/FlashChip.ini
  section=$("$usbsim" ini-section "$station/devices/$name")
  grep -qxF "$(head -n 1 <<<"$section")" "$table" || printf '\n%s\n' "$section" >>"$table"
}

# Starts the station with PATH as given.
start_station() {
  (cd "$station" && TAVAL_PORTS="$station/ports" PATH="$1" exec setsid "$tessor" -f tessor.cfg >out 2>err) &
  station_pid=$!
  await "$station/out" '^- LAYER_READY$' || { fail "the station did not start: $(cat "$station/err")"; exit 1; }
}

plug() {
  "$usbsim" plug "$station/ports" "$1" "$station/devices/$2" >/dev/null
}

# Waits until the endless tool copies onto device NAME.
await_tool() {
  await "$work/started" "/devices/$1/" || fail "the copy onto $1 never started"
}

# Names the volume would keep as one, one pair after another.
pairs() {
  make_station pairs
  device P0
  device P1
  start_station "$PATH"
  local pair names port=0
  for pair in "notes|notes." "trail |trail."; do
    rm -rf "$station/copy"
    mkdir -p "$station/copy/sub"
    echo readme >"$station/copy/readme.txt"
    IFS='|' read -r -a names <<<"$pair"
    touch "$station/copy/sub/${names[0]}" "$station/copy/sub/${names[1]}"
    plug "$port" "P$port"
    if ! await "$station/out" "^UDISK-$port (STATUS|BUILD_OK)"; then
      fail "the pair '${names[0]}' '${names[1]}' never ended its device"
    elif ! grep -qF "(0x8015) Copy directory of '$station/copy' on disk 'P$port' failed: 'sub/${names[0]}' and 'sub/${names[1]}': the volume would keep these names as one" "$station/out"; then
      fail "the pair '${names[0]}' '${names[1]}': $(grep "^UDISK-$port STATUS" "$station/out")"
    fi
    expect_nothing_left "the pair '${names[0]}' '${names[1]}'"
    port=$((port + 1))
  done
  kill -TERM "$station_pid"
  wait "$station_pid" || fail "the station ended with status $?"
  station_pid=
}

# A pull amid a copy, then SIGTERM amid copies that never end, one of them
# tried again after a failure. Each comes once its tool has started, a point
# of the road itself: the retries of a copy that kept failing would be over
# in some three seconds, too soon for a loaded machine to be sure of them.
ends() {
  make_station ends
  echo readme >"$station/copy/readme.txt"
  device Pulled
  device Next
  device Endless
  device Failing --fault FailCopy=1
  start_station "$work/endless:$PATH"

  plug 2 Pulled
  await_tool Pulled
  "$usbsim" unplug "$station/ports" 2 >/dev/null
  local pulled=$SECONDS
  # The unplug returns once the station let go of the device, and it does
  # only once the tool is gone, not when the copy next asks whether to stop.
  local left
  # shellcheck disable=SC2046
  left=$(still_running $(grep "/devices/Pulled/" "$work/started" | awk '{print $1, $2}'))
  [ -z "$left" ] || fail "the copy tool outlived the pull: $left"
  plug 2 Next
  await "$station/out" "^UDISK-2 FOUND: .*'Next'" || fail "the port did not take the next device"
  ((SECONDS - pulled < 10)) || fail "the port took the next device $((SECONDS - pulled)) s after the pull"
  grep -qE "^UDISK-2 STATUS: .*\(0x8015\) Copy directory of '$station/copy' on disk 'Pulled' failed: the device was pulled out during the copy," \
    "$station/out" || fail "the pulled device did not say so: $(grep '^UDISK-2 STATUS' "$station/out")"

  plug 1 Endless
  await_tool Endless
  plug 0 Failing
  await_tool Failing
  grep -qE '^\[UDISK-0\] .* Copy files retry 0 times' "$station/tessor.log" || fail "the failing copy was not retried"
  stop_station
  ((took <= 10)) || fail "the station ended $took s after SIGTERM"
  expect_nothing_left "SIGTERM amid the copies"
  wait "$station_pid" || fail "the station ended with status $?"
  station_pid=
  local port
  for port in 0 1; do
    grep -qE "^\[UDISK-$port\] ERR .* ends with 0x8029 as the station stops: Copy directory of '$station/copy' on disk '[A-Za-z]+' failed: the copy: the operator stopped the run" \
      "$station/tessor.log" || fail "port $port did not end with the stop's code: $(grep "^\[UDISK-$port\] .*ends with" "$station/tessor.log")"
  done
  if grep -qE 'Sanitizer|runtime error' "$station/err"; then
    fail "the station's standard error: $(cat "$station/err")"
  fi
}

# SIGTERM waits for the station to end: true when it did within `limit`;
# the seconds it took in `took`.
stop_station() {
  local stopped=$SECONDS end=$((SECONDS + limit))
  kill -TERM "$station_pid"
  while kill -0 "$station_pid" 2>/dev/null &&
    [ "$(sed 's/.*) //' "/proc/$station_pid/stat" 2>/dev/null | cut -c1)" != Z ] && ((SECONDS < end)); do
    sleep 0.1
  done
  took=$((SECONDS - stopped))
}

# A flash of 16 Ki blocks, which a real device takes half a minute to erase.
erase() {
  make_station erase
  "$usbsim" create "$station/devices/Large" --drive Large --id ECD351C2 --chips 2 --blocks 8192 --pages 64 \
    --sectors 4 --timing realistic >/dev/null
  "$usbsim" ini-section "$station/devices/Large" >>"$station/releases/usr/etc/FlashChip.ini"
  start_station "$PATH"
  plug 0 Large
  await "$station/tessor.log" '^\[UDISK-0\] .* TASK : SCAN::ScanFlash is running' || fail "the scan never began"
  stop_station
  ((took <= 10)) || fail "the station ended $took s after SIGTERM amid the erase"
  wait "$station_pid" || fail "the station ended with status $?"
  station_pid=
  grep -qE '^\[UDISK-0\] ERR .* ends with 0x8029 as the station stops' "$station/tessor.log" ||
    fail "the erased device did not end with the stop's code"
}

pairs
ends
erase
exit $((failures > 0))
