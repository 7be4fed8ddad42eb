#!/usr/bin/env bash
# The operator's mouse on the real window: mavik runs on a virtual X screen
# (Xvfb) and xdotool clicks where a person would, in English and in
# Chinese. On the production page a left click on a ready port starts it,
# a right click asks once whether to eject it (No keeps it, Yes ejects it),
# a right click on a progress bar shows the build information, and Exit
# ends the window; the user page's port button and progress and the login
# wizard's progress do the same for the disk produced there. The folder
# choice of the settings page and of the photo-frame Advance page closes on
# Escape as a cancel and on Enter as its Apply button. Boxes are the
# screen's own; the window's pictures go to the artifacts folder.
# Usage: OperatorClicks.sh MAVIK USBSIM CODETREE DPFTREE SAMPLES ARTIFACTS
set -eu
mavik=$(realpath "$1") usbsim=$(realpath "$2") codetree=$(realpath "$3") dpftree=$(realpath "$4")
samples=$(realpath "$5") artifacts=$(realpath -m "$6")
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "operator clicks: Xvfb and xdotool are not installed (scripts/setup installs them)" >&2
  exit 77
fi
# Generous, for a loaded machine: only a fault waits this long, for a road
# and for a window.
limit=60 window_limit=15
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-clicks-XXXXXX")
. "$(dirname "$0")/../support/station.sh"
. "$(dirname "$0")/../support/window.sh"

cleanup() {
  stop_screen
  remove_work "operator clicks"
}
trap cleanup EXIT
start_screen

# Answers the box W with Yes or No: its buttons stand at its lower right.
answer() {
  local w=$1 choice=$2
  read -r wx wy ww wh < <(geometry "$w")
  if [ "$choice" = yes ]; then
    click $((wx + ww - 134)) $((wy + wh - 22)) 1
  else
    click $((wx + ww - 47)) $((wy + wh - 22)) 1
  fi
}

# The eject question a right click at X Y brings: once, answered CHOICE.
ask_to_eject() {
  local x=$1 y=$2 choice=$3
  click "$x" "$y" 3
  if ! opened; then
    fail "$what: no eject question"
    return
  fi
  picture "clicks-$what-eject-question"
  answer "$window" "$choice"
  none_opens || true
}

# The build information a right click at X Y brings, closed with OK.
build_information() {
  local x=$1 y=$2
  click "$x" "$y" 3
  if ! opened; then
    fail "$what: no build information"
    return
  fi
  picture "clicks-$what-build-information"
  # OK stands at the dialog's lower left.
  click_in "$window" 47 257
  none_opens || true
}

# The folder choice the button at X Y opens, left with KEY: it closes.
folder_choice() {
  local x=$1 y=$2 key=$3
  click "$x" "$y" 1
  if ! opened || [ "$(xdotool getwindowname "$window")" != "Select Directory" ]; then
    fail "$what: no folder choice at $x $y"
    return
  fi
  [ -e "$artifacts/clicks-folder-choice.png" ] || picture clicks-folder-choice
  xdotool key "$key"
  none_opens || fail "$what: $key left the folder choice open"
}

for lang in C zh_CN.UTF-8; do
  tag=${lang%%.*}
  for i in 0 1; do
    "$usbsim" create "$work/$tag-disk$i" --drive "DISK$i" --id ECD35195 --blocks 1024 --pages 64 --sectors 4 \
      --seed $((i + 1)) >/dev/null
  done

  # The production page: the port buttons stand at the left of their bars.
  what=factory-$tag
  start_station UDiskFactory "$lang" "$what"
  plug 0 "$work/$tag-disk0"
  plug 1 "$work/$tag-disk1"
  await "$log" "UDISK-0 has been ready" && await "$log" "UDISK-1 has been ready" ||
    fail "$what: the devices are not ready"
  sleep 0.5
  picture "clicks-$what-ready"
  ask_to_eject 56 197 no
  grep -q "DISK1': HW_EVT_EJECTED" "$log" && fail "$what: No ejected the device"
  ask_to_eject 56 197 yes
  await "$log" "DISK1': HW_EVT_EJECTED" || fail "$what: Yes did not eject the device"
  click 56 177 1
  await "$log" "'UDISK-0' Next State is 'StateBuildOk'" || fail "$what: a left click did not build the device"
  build_information 366 177
  # Exit, once no port is busy.
  sleep 0.5
  click 674 476 1
  for _ in $(seq 50); do kill -0 "$station_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$station_pid" 2>/dev/null && fail "$what: Exit did not end the window"
  stop_station

  # The user page: the port button above the partitions, the bar beside it.
  what=user-$tag
  start_station UDiskUser "$lang" "$what"
  plug 0 "$work/$tag-disk0"
  await "$log" "UDISK-0 has been ready" || fail "$what: the device is not ready"
  sleep 0.5
  ask_to_eject 112 96 no
  click 112 96 1
  await "$log" "'UDISK-0' Next State is 'StateBuildOk'" || fail "$what: a left click did not build the device"
  build_information 418 96
  stop_station

  # The login wizard: the disk has no hidden unit, the wizard can only end.
  what=login-$tag
  start_station Kelvo "$lang" "$what"
  plug 0 "$work/$tag-disk0"
  await "$log" "Error Code 803d" || fail "$what: the device was not refused"
  sleep 0.5
  picture "clicks-$what-refused"
  build_information 200 60
  stop_station
done

# The folder choice stands over a page of the main window, which keeps
# Escape and Enter from its pages.
what=folder-choice
rm -f "$artifacts/clicks-folder-choice.png"
start_station UDiskFactory C "$what" dpf
profile=$station/releases/usr/etc/UserSetting.ini
# The settings page: Partition1's "..." opens at the station's folder,
# which Save (it shows the production page then) keeps as the partition's
# copy folder.
for choice in Escape: "Return:$station"; do
  click 214 19 1
  folder_choice 815 569 "${choice%%:*}"
  click 1006 855 1
  sleep 1
  grep -qx "CopyPath0=${choice#*:}" "$profile" || fail "$what: ${choice%%:*} left $(grep CopyPath0 "$profile")"
done
# The Advance page, as wide as the settings page made the window: the
# start movie's "..." opens with "/" current, whose pictures (none) then
# take the place of the movie's.
click 433 19 1
folder_choice 1080 637 Escape
[ -n "$(ls "$station/releases/dpf/movie")" ] || fail "$what: Escape took a movie folder"
folder_choice 1080 637 KP_Enter
[ -z "$(ls "$station/releases/dpf/movie")" ] || fail "$what: Enter did not take the folder"
stop_station
exit $((failures > 0))
