#!/usr/bin/env bash
# What a station keeps in its folders, through the real binaries of either
# front end:
# - a configuration comment longer than 1,023 bytes that ends in a setting
#   changes nothing, and a line after a long one is told by its own number;
# - a station killed amid a whole-file write (by the file-size limit, as a
#   kill would) leaves a temporary file that its next start removes, and no
#   other file: not a user's file named alike, nor one a running write holds;
# - a ports folder removed and made again under a running station is taken
#   again by it, or given up when another station took it first; a further
#   station on it is refused either way, and the first one's end leaves the
#   other's port count.
# Usage: StationFolders.sh STATION CODETREE SAMPLES
set -eu
tool=$1 codetree=$2 samples=$3
# Generous, for a loaded machine: only a fault waits this long.
limit=120
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-folders-XXXXXX")
station=$work/station
ports=$station/ports
etc=$station/releases/usr/etc
pids=()

cleanup() {
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
    { wait "$pid"; } 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts the tool in the station on its configuration CFG; its output goes
# to $work/NAME.out and .err, its process id to $started.
start() {
  local name=$1 cfg=${2:-tessor.cfg}
  (cd "$station" && TAVAL_PORTS="$ports" TESSOR_MESSAGE_BOX=log QT_QPA_PLATFORM=offscreen \
    exec "$tool" -f "$cfg" >"$work/$name.out" 2>"$work/$name.err" 9>&-) &
  started=$!
  pids+=("$started")
}

# Waits until FILE holds a line matching REGEX while the process PID runs.
await() {
  local pid=$1 file=$2 regex=$3 end=$((SECONDS + limit))
  until grep -qE "$regex" "$file" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null || ((SECONDS >= end)); then
      return 1
    fi
    sleep 0.05
  done
}

# The status a station NAME started on CFG ends with by itself.
refused() {
  local name=$1 cfg=${2:-tessor.cfg} status=0
  start "$name" "$cfg"
  wait "$started" || status=$?
  echo "$status"
}

# Ends the station PID: the console ends cleanly, the window dies by it.
stop() {
  local pid=$1
  kill -TERM "$pid"
  wait "$pid" || true
}

mkdir -p "$ports"
cp -r "$samples/." "$station/"
"$codetree" "$station" >/dev/null
grep -q '^Device_Count  *int  *4$' "$station/tessor.cfg" || fail "the sample station has no 4 ports"
# A reader of 1,023-byte pieces takes the comment's tail for a line of its own.
printf '#%1022s%s\n' '' 'Device_Count int 7' >>"$station/tessor.cfg"
{
  cat "$station/tessor.cfg"
  printf '#%3000s\n' ''
  echo 'CfgTableCount int 0'
} >"$station/long.cfg"
line=$(wc -l <"$station/long.cfg")
# The stations beside the first share its ports folder alone: each hands out
# serial numbers from a user profile of its own.
cp "$etc/UserSetting.ini" "$etc/Other.ini"
sed 's#^UserProfile .*#UserProfile      string  ./releases/usr/etc/Other.ini#' "$station/tessor.cfg" >"$station/other.cfg"

status=$(refused long long.cfg)
[ "$status" = 3 ] || fail "a refused value after a long line ended the station with $status"
grep -q "long.cfg line $line: value '0' of tag CfgTableCount is outside 1..16" "$work/long.err" ||
  fail "the refused value is not told by its line $line: $(cat "$work/long.err")"

# Killed by the kernel amid writing its scan sample file.
(ulimit -c 0 && ulimit -f 100 && exec 2>/dev/null && start killed && wait "$started") || true
leftover=$(cd "$etc" && ls ScanSample.dat.tessor-* 2>/dev/null) || true
[ -n "$leftover" ] || fail "the killed write left no temporary file: $(ls "$etc")"
touch "$etc/notes.abc123" "$etc/ScanSample.dat.Ab12Cd"
# Held as a running write holds its temporary file.
exec 9>>"$etc/held.tessor-Held01"
flock 9

start first
first=$started
await "$first" "$ports/port-count" '^4$' || fail "the station does not watch its 4 ports: $(cat "$work/first.err")"
await "$first" "$station/tessor.log" 'removed 1 unfinished files' ||
  fail "the start removed no leftover: $(grep -i unfinished "$station/tessor.log")"
[ ! -e "$etc/$leftover" ] || fail "the killed write's $leftover is still there"
for kept in notes.abc123 ScanSample.dat.Ab12Cd held.tessor-Held01 ScanSample.dat; do
  [ -e "$etc/$kept" ] || fail "the start removed $kept"
done
grep -q Device_Count "$work/first.err" && fail "the long comment was taken as a setting: $(cat "$work/first.err")"

# Made again while the station runs and no other has it: taken again.
rm -rf "$ports"
mkdir "$ports"
await "$first" "$ports/port-count" '^4$' || fail "the station did not take its folder made again"
grep -q "was made again; this station watches the new one" "$work/first.err" ||
  fail "the station did not say it took its folder again: $(cat "$work/first.err")"
status=$(refused beside other.cfg)
[ "$status" = 3 ] || fail "a second station beside the first ended with $status"
grep -q "is watched by another running station" "$work/beside.err" || fail "the second station was not told why"

# Made again while the station is stopped, and taken by another first.
kill -STOP "$first"
rm -rf "$ports"
mkdir "$ports"
start second other.cfg
second=$started
await "$second" "$ports/port-count" '^4$' || fail "the second station does not watch the folder made again"
kill -CONT "$first"
await "$first" "$work/first.err" 'another running station watches it; this station watches no ports folder now' ||
  fail "the first station did not give up the folder: $(cat "$work/first.err")"
stop "$first"
[ "$(cat "$ports/port-count" 2>/dev/null)" = 4 ] || fail "the first station's end took the second's port count"
status=$(refused third)
[ "$status" = 3 ] || fail "a third station beside the second ended with $status"
grep -q "is watched by another running station" "$work/third.err" || fail "the third station was not told why"
status=0
kill -TERM "$second"
wait "$second" || status=$?
if [ "$status" = 0 ] && [ -e "$ports/port-count" ]; then
  fail "the second station left its own port count"
fi
echo "station folders: all checks passed"
