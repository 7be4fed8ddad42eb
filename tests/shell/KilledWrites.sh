#!/usr/bin/env bash
# The real window killed in the middle of writing an operator's file, on a
# virtual X screen driven with xdotool: a Save of the settings page (the
# user profile) and Add, Modify and Delete of the flash-chip page (the
# flash-chip table) are each run once whole, counting the steps of the
# file's write (each write, sync and rename, kill_after_preload), then once
# killed after each step in turn. The file found at the next start is the
# old one or the one the whole run wrote, every time, and the station
# started again leaves no temporary file of the killed write behind.
# Usage: KilledWrites.sh MAVIK CODETREE SAMPLES PRELOAD
set -eu
mavik=$(realpath "$1") codetree=$(realpath "$2") samples=$(realpath "$3") preload=$(realpath "$4")
usbsim= dpftree= artifacts=
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "killed writes: $tool is not installed (scripts/setup installs it)" >&2
    exit 77
  fi
done
# Generous, for a loaded machine: only a fault waits this long.
limit=90
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-killed-XXXXXX")
. "$(dirname "$0")/../support/station.sh"
. "$(dirname "$0")/../support/window.sh"

cleanup() {
  stop_screen
  remove_work "killed writes"
}
trap cleanup EXIT
start_screen

# Where the controls stand in English: the settings page's tab, its serial
# label, vendor information and Save; the flash-chip page's tab, its first
# row, its id edit and its buttons.
declare -A at=(
  [settings]="214 19" [label]="1035 253" [vendor]="1053 142" [save]="1006 855"
  [flash]="318 19" [row]="100 73" [id]="949 57" [add]="403 855" [delete]="612 855" [modify]="821 855"
)
press() {
  # shellcheck disable=SC2086
  click ${at[$1]} 1
}

# Replaces the text of edit KEY by WORDS.
retype() {
  press "$1"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 "$2"
}

# Answers the box the station opens, when it opens one, with Return.
answer() {
  if opened; then
    xdotool key Return
  fi
}

# Two keys changed: each written alone would leave a file holding one of them.
save() {
  press settings
  sleep 0.3
  retype label KILLED
  retype vendor KILLER
  press save
}

# The flash-chip page, its first row chosen.
flash_page() {
  press settings
  sleep 0.3
  press label
  xdotool key ctrl+x
  sleep 0.5
  press flash
  sleep 0.5
  press row
  sleep 0.3
}

add() {
  flash_page
  retype id ECDA1096
  press add
}

modify() {
  flash_page
  retype id ECDA1095
  press modify
}

delete() {
  flash_page
  press delete
  answer
}

# Runs mavik with the kill layer on FILE, killed after step STEP (0: never).
run_killed() {
  (cd "$station" && exec env LANG=C LC_ALL=C TAVAL_PORTS="$station/ports" LD_PRELOAD="$preload" \
    KILL_AFTER_FILE="$1" KILL_AFTER_STEP="$2" KILL_AFTER_LOG="$work/steps" "$mavik" -f tessor.cfg >>out 2>>err) &
  station_pid=$!
  await_main_window "$what"
}

# Waits until the station ends; false after the limit.
ended() {
  local end=$((SECONDS + limit))
  while kill -0 "$station_pid" 2>/dev/null; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# ACTION on FILE (of the station's etc folder): once whole, then killed
# after each of its steps.
killed_action() {
  local action=$1 file=$station/releases/usr/etc/$2 steps step found
  what="$action whole"
  cp "$file" "$work/old"
  rm -f "$work/steps"
  run_killed "$file" 0
  "$action"
  answer
  none_opens || true
  stop_station
  cp "$file" "$work/new"
  steps=$( (wc -l <"$work/steps") 2>/dev/null || echo 0)
  cmp -s "$work/old" "$work/new" && fail "$what: the file did not change"
  ((steps >= 3)) || fail "$what: the write took $steps steps"
  for step in $(seq "$steps"); do
    what="$action killed after step $step of $steps"
    cp "$work/old" "$file"
    rm -f "$work/steps"
    run_killed "$file" "$step"
    "$action"
    if ! ended; then
      fail "$what: the window was not killed"
      kill -KILL "$station_pid" 2>/dev/null || true
    fi
    wait "$station_pid" 2>/dev/null || true
    station_pid=
    [ "$(wc -l <"$work/steps")" = "$step" ] || fail "$what: killed after $(wc -l <"$work/steps") steps"
    # The next start.
    cp "$file" "$work/found"
    run_station C
    stop_station
    if cmp -s "$file" "$work/old"; then
      found=old
    elif cmp -s "$file" "$work/new"; then
      found=new
    else
      found=neither
      fail "$what: the file is neither the old one nor the new one"
      diff "$work/old" "$file" >&2 || true
    fi
    cmp -s "$file" "$work/found" || fail "$what: the next start changed the file"
    leftovers=$(find "$(dirname "$file")" -name "$(basename "$file").tessor-*")
    [ -z "$leftovers" ] || fail "$what: the next start left $leftovers"
    echo "$what: $found"
  done
  cp "$work/old" "$file"
}

lay_out_station UDiskFactory killed
killed_action save UserSetting.ini
for action in add modify delete; do
  killed_action "$action" FlashChip.ini
done
exit $((failures > 0))
