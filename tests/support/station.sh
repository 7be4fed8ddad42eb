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
