# Sourced by the tests that run a station's binaries. The script sets
# `limit` (seconds), `station_pid` and `work`.

failures=0

# Counts a failed check and goes on with the next.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Removes the work folder, or keeps it for a look when a check failed; NAME
# says whose it is.
remove_work() {
  if ((failures)); then
    echo "$1: the stations' folders are kept in $work" >&2
  else
    rm -rf "$work"
  fi
}

# Kills the station when it still runs and removes the work folder as
# remove_work does: `trap 'end_station NAME' EXIT`.
end_station() {
  if [ -n "$station_pid" ]; then
    kill -KILL "$station_pid" 2>/dev/null || true
  fi
  remove_work "$1"
}

# Waits until FILE holds a line matching REGEX; false when the station ended
# or the limit passed first.
await() {
  local file=$1 regex=$2 end=$((SECONDS + limit))
  until grep -qE "$regex" "$file" 2>/dev/null; do
    if ! kill -0 "$station_pid" 2>/dev/null || ((SECONDS >= end)); then
      return 1
    fi
    sleep 0.05
  done
}

# Fails unless the road that ended in the station's log (of `station`, the
# folder build_one runs) built the device; `what` names the run.
built() {
  grep -q "Next State is 'StateBuildOk'" "$station/tessor.log" ||
    fail "$what: the device was not built: $(grep -m 3 ' ERR ' "$station/tessor.log")"
}

# Runs TOOL (the console tool or the window) on the station laid out in the
# folder STATION, taking its devices from STATION/ports, plugs DEVICE into
# port 0 and waits until the device's road ends; then CHECK (default: built)
# judges the road while the station still runs. The device is pulled, the
# station stopped and the device exported into STATION/export. WHAT names the
# run in failures; the station's output is in STATION/out and STATION/err.
# Needs `usbsim`, the device tool.
build_one() {
  local what=$1 tool=$2 station=$3 device=$4 check=${5:-built}
  (cd "$station" && TAVAL_PORTS="$station/ports" TESSOR_MESSAGE_BOX=log QT_QPA_PLATFORM=offscreen \
    exec "$tool" -f tessor.cfg >out 2>err) &
  station_pid=$!
  if ! await "$station/ports/port-count" .; then
    fail "$what: the station did not start: $(cat "$station/err")"
  else
    "$usbsim" plug "$station/ports" 0 "$device" >/dev/null
    if ! await "$station/tessor.log" "Next State is 'State(BuildOk|Error)'"; then
      fail "$what: the device's road did not end"
    else
      "$check"
    fi
    "$usbsim" unplug "$station/ports" 0 >/dev/null
  fi
  kill -TERM "$station_pid" 2>/dev/null || true
  wait "$station_pid" || true
  station_pid=
  if grep -qE 'Sanitizer|runtime error' "$station/err"; then
    fail "$what: its standard error:"
    cat "$station/err" >&2
  fi
  "$usbsim" export "$device" "$station/export" >/dev/null
}
