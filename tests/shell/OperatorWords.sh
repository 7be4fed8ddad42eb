#!/usr/bin/env bash
# The operator's words on the real window, typed with xdotool and pasted
# through the clipboard with xclip on a virtual X screen, in English,
# simplified and traditional Chinese:
# - the serial label, vendor and product information and the first volume
#   label refuse "äb", a pasted "LA<LF>B" and "PR<TAB>Y" at Save with a box
#   naming the field, the profile untouched; a 300-character paste is cut
#   where each field ends, and what the fields then show is saved, shown
#   again after a restart and written on the devices built before and after
#   it (their raw flash and volume read back), nothing else of the
#   operator's files changed;
# - the flash-chip page's fields follow the row the arrow keys, Home and End
#   choose; Modify with nothing changed changes no section, and Delete takes
#   that row's section of the flash-chip table alone (the table compared
#   section by section);
# - a partition that does not fit beside the login unit fails its device
#   with 0x8020, the whole cause in the build information and the log;
# - an eject asked with the eject question while a device is scanned: the
#   port says the device leaves when its run ends, then that the eject
#   stopped the run, and the device leaves.
# The window's pictures go to the artifacts folder.
# Usage: OperatorWords.sh MAVIK USBSIM CODETREE SAMPLES ARTIFACTS
set -eu
mavik=$(realpath "$1") usbsim=$(realpath "$2") codetree=$(realpath "$3") samples=$(realpath "$4")
artifacts=$(realpath -m "$5") dpftree=
for tool in Xvfb xdotool xclip; do
  if ! command -v "$tool" >/dev/null; then
    echo "operator words: $tool is not installed (scripts/setup installs it)" >&2
    exit 77
  fi
done
# Generous, for a loaded machine: only a fault waits this long.
limit=90
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-words-XXXXXX")
clipboard_pid=
. "$(dirname "$0")/../support/station.sh"
. "$(dirname "$0")/../support/window.sh"

cleanup() {
  [ -z "$clipboard_pid" ] || kill "$clipboard_pid" 2>/dev/null || true
  stop_screen
  remove_work "operator words"
}
trap cleanup EXIT
start_screen
keyboard_with adiaeresis
export MTOOLS_SKIP_CHECK=1

# Where the controls stand, by language: the settings page's tab, its label,
# vendor and product information, first volume label and Save; the
# flash-chip page's tab, its first row, its id edit, Modify and Delete.
declare -A at_C=(
  [progress]="79 19" [settings]="214 19" [label]="1035 253" [vendor]="1053 142" [product]="1053 170" [volume]="815 541"
  [save]="1006 855" [flash]="318 19" [row]="100 73" [id]="949 57" [modify]="821 855" [delete]="612 855"
)
declare -A at_zh=(
  [progress]="42 19" [settings]="113 19" [label]="855 254" [vendor]="848 142" [product]="848 170" [volume]="669 543"
  [save]="832 863" [flash]="186 19" [row]="100 73" [id]="818 57" [modify]="713 863" [delete]="547 863"
)
# The production page's first two ports and their bars.
port1="56 177" port2="56 197" bar1="366 177"

# Clicks the control KEY of the language's table.
press() {
  local -n places=at_$place_set
  # shellcheck disable=SC2086
  click ${places[$1]} 1
}

# Waits until SELECTION holds TEXT; false after the window limit.
holds() {
  local end=$((SECONDS + window_limit))
  until [ "$(xclip -o -selection "$1" 2>/dev/null)" = "$2" ]; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# Puts TEXT on the clipboard, as another program holds it.
to_clipboard() {
  [ -z "$clipboard_pid" ] || kill "$clipboard_pid" 2>/dev/null || true
  printf '%s' "$1" | xclip -selection clipboard -quiet 2>/dev/null &
  clipboard_pid=$!
  holds clipboard "$1" || fail "$what: the clipboard does not take '$1'"
}

# Replaces the text of edit KEY of the settings page: "type WORDS" types
# them, "paste" pastes the clipboard. Each try starts from the settings page
# alone, whatever the step before left (a Save taken shows the production
# page). Typed words the window shows otherwise are typed again: what Save
# is asked about is what the field shows.
enter() {
  local key=$1 how=$2 words=${2#type } try shown
  for try in 1 2 3; do
    settled || true
    press settings
    sleep 0.3
    press "$key"
    xdotool key ctrl+a
    if [ "$how" = paste ]; then
      xdotool key ctrl+v
      sleep 0.3
      return
    fi
    xdotool key BackSpace
    xdotool type --delay 50 "$words"
    sleep 0.3
    shown=$(shown_in "$key")
    [ "$shown" != "$words" ] || return 0
    echo "$what: $key shows '$shown' after '$words' was typed, try $try" >&2
  done
  fail "$what: $key does not show '$words'"
}

# The text of edit KEY, as a double click selects it: the primary selection
# is taken from the window, not left from before.
unselected="(nothing selected)"
shown_in() {
  local -n places=at_$place_set
  # Held from the background, away from the caller's output.
  printf '%s' "$unselected" | xclip -selection primary >/dev/null 2>&1
  holds primary "$unselected" || true
  # shellcheck disable=SC2086
  xdotool mousemove ${places[$1]} click --repeat 2 --delay 80 1
  local end=$((SECONDS + 5)) text=$unselected
  while [ "$text" = "$unselected" ] && ((SECONDS < end)); do
    sleep 0.1
    text=$(xclip -o -selection primary 2>/dev/null || true)
  done
  [ "$text" = "$unselected" ] || echo "$text"
}

# The station's log, whose texts are in the code page, in UTF-8.
logged() { iconv -f GBK -t UTF-8 -c "$log"; }

boxes() { grep -c "Message box" "$log" || true; }

# The box a click on KEY opens is answered with Return; the last box's text
# in the log is echoed.
box_of() {
  local key=$1 before
  before=$(boxes)
  press "$key"
  if ! opened; then
    fail "$what: no box"
    return
  fi
  xdotool key Return
  none_opens || true
  [ "$(boxes)" -gt "$before" ] || fail "$what: the box is not in the log"
  logged | grep "Message box" | tail -1 | sed 's/.*Message box [^:]*: //'
}

# The sections of an INI file, one file each in DIR.
sections() {
  rm -rf "$2"
  mkdir -p "$2"
  awk -v dir="$2" '/^\[/ { name = substr($0, 2, index($0, "]") - 2) } name != "" { print > (dir "/" name) }' "$1"
}

# The locale text of KEY in the station's language.
text_of() {
  local file
  case $lang in
    zh_CN*) file=$station/releases/usr/etc/locale_sc.ini ;;
    zh_TW*) file=$station/releases/usr/etc/locale_tc.ini ;;
    *) echo "$1"; return ;;
  esac
  iconv -f GBK -t UTF-8 "$file" | tr -d '\r' | grep -F -m 1 "$1=" | cut -d= -f2-
}

long=$(printf 'W%.0s' $(seq 300))

for lang in C zh_CN.UTF-8 zh_TW.UTF-8; do
  tag=${lang%%.*}
  place_set=C
  [ "$tag" = C ] || place_set=zh
  for i in 0 1; do
    "$usbsim" create "$work/$tag-disk$i" --drive "DISK$i" --id ECD35195 --blocks 1024 --pages 64 --sectors 4 \
      --seed $((i + 1)) >/dev/null
  done

  # The settings page: each field refuses each of the three, naming itself.
  what=words-$tag
  lay_out_station UDiskFactory "$what"
  cp -r "$station/releases/usr/etc" "$work/$tag-etc"
  cp "$station/tessor.cfg" "$work/$tag-etc/"
  profile=$station/releases/usr/etc/UserSetting.ini
  run_station "$lang"
  plug 0 "$work/$tag-disk0"
  await "$log" "UDISK-0 has been ready" || fail "$what: the device is not ready"
  press settings
  sleep 1
  unwritable=$(text_of "The text holds a character the code page cannot write!")
  control=$(text_of "The text can not hold a control character!")
  for field in label vendor product volume; do
    case $field in
      label) name=$(text_of Lable) ;;
      vendor) name=$(text_of "Vendor Information:") ;;
      product) name=$(text_of "Product Information:") ;;
      volume) name="$(text_of Partition1) $(text_of Volume:)" ;;
    esac
    for words in "type äb" "LA
B" "PR	Y"; do
      if [[ $words == type* ]]; then
        enter "$field" "$words"
        why=$unwritable
      else
        to_clipboard "$words"
        enter "$field" paste
        why=$control
      fi
      [ "$field/$words" != "label/type äb" ] || picture "words-$tag-typed"
      cp "$profile" "$work/profile-before"
      said=$(box_of save)
      case $said in
        "$name"*"$why") ;;
        *) fail "$what: $field ${words//$'\n'/<LF>}: the box says '$said', not '$name … $why'" ;;
      esac
      cmp -s "$profile" "$work/profile-before" || fail "$what: $field ${words//$'\n'/<LF>} was saved"
    done
    # Taken again, so the next field is the one refused.
    enter "$field" "type DEMO"
  done
  # A long paste is cut where each field ends; Save keeps what is shown.
  to_clipboard "$long"
  for field in label vendor product volume; do
    enter "$field" paste
  done
  picture "words-$tag-long-paste"
  before=$(boxes)
  press save
  none_opens || true
  [ "$(boxes)" = "$before" ] || fail "$what: Save of the long paste was refused: $(grep 'Message box' "$log" | tail -1)"
  # The plugged device's size the page shows as the disk's is no change of
  # the operator's: the profile keeps its real capacity and partition size.
  changed=$(diff "$work/$tag-etc/UserSetting.ini" "$profile" | sed -n 's/^> //p' | LC_ALL=C sort | tr '\n' ' ')
  expected="ProductString=WWWWWWWW SerialNoLabel=WWWWWWWW VendorString=WWWWWWWW VolumeLabel0=WWWWWWWWWWW "
  [ "$changed" = "$expected" ] || fail "$what: Save changed '$changed'"
  for file in DpfConfig.ini Mp3Config.ini FlashChip.ini LCD.INI; do
    cmp -s "$station/releases/usr/etc/$file" "$work/$tag-etc/$file" || fail "$what: Save changed $file"
  done
  cmp -s "$station/tessor.cfg" "$work/$tag-etc/tessor.cfg" || fail "$what: Save changed tessor.cfg"

  # A device built with them, and after a restart the fields show them and
  # the next device gets them.
  # shellcheck disable=SC2086
  click $port1 1
  await "$log" "'UDISK-0' Next State is 'StateBuildOk'" || fail "$what: the first device was not built"
  stop_station
  run_station "$lang"
  press settings
  sleep 1
  for field in label vendor product volume; do
    wanted=WWWWWWWW
    [ "$field" != volume ] || wanted=WWWWWWWWWWW
    [ "$(shown_in $field)" = "$wanted" ] || fail "$what: after a restart $field shows '$(shown_in $field)'"
  done
  picture "words-$tag-restarted"
  "$usbsim" unplug "$station/ports" 0 >/dev/null
  plug 1 "$work/$tag-disk1"
  await "$log" "UDISK-1 has been ready" || fail "$what: the second device is not ready"
  press progress
  sleep 0.5
  # shellcheck disable=SC2086
  click $port2 1
  await "$log" "'UDISK-1' Next State is 'StateBuildOk'" || fail "$what: the second device was not built"
  for i in 0 1; do
    rm -rf "$work/export"
    [ "$i" = 0 ] || { "$usbsim" unplug "$station/ports" 1 >/dev/null; }
    "$usbsim" export "$work/$tag-disk$i" "$work/export" >/dev/null
    copies=$(grep -a -c -o "WWWWWWWW0000000$((i + 1))" "$work/export/flash.raw" || true)
    [ "$copies" = 2 ] || fail "$what: device $i carries its serial number in $copies copies of its table"
    label=$(mlabel -s -i "$work/export/lun0.img" :: 2>&1)
    [ "$label" = " Volume label is WWWWWWWWWWW" ] || fail "$what: device $i: $label"
  done

  # The flash-chip page: the arrow keys choose the row whose fields show and
  # whose section Modify and Delete change.
  press settings
  sleep 0.5
  press label
  xdotool key ctrl+x
  sleep 1
  press flash
  sleep 1
  table=$station/releases/usr/etc/FlashChip.ini
  sections "$table" "$work/sections-before"
  press row
  # Rows by model: (TLC)VF-TOSHIBA, VF-LEADING-ZERO, VF-LEADING-ZERO-DD,
  # VF16G-HYNIX-DEMO-QD, VF1G-SAMSUNG, VF2G-SAMSUNG-DD, VF4G-HYNIX.
  for key in Down Down Down; do
    xdotool key "$key"
    sleep 0.2
  done
  [ "$(shown_in id)" = ADD7949AQD ] || fail "$what: after three Downs the fields show $(shown_in id)"
  picture "words-$tag-flash-chip-keys"
  said=$(box_of modify)
  [ "$said" = "$(text_of "Message:FLASH Information Update Success!")" ] || fail "$what: Modify said '$said'"
  sections "$table" "$work/sections-modified"
  changed=$(diff -rq "$work/sections-before" "$work/sections-modified" | awk '{print $2}' | xargs -rn1 basename)
  [ -z "$changed" ] || fail "$what: Modify with nothing changed changed the sections '$changed'"
  # The list takes the keys again once it is clicked.
  press row
  for key in End Home Down; do
    xdotool key "$key"
    sleep 0.2
  done
  [ "$(shown_in id)" = 7D35195 ] || fail "$what: after End, Home and Down the fields show $(shown_in id)"
  before=$(boxes)
  press delete
  if opened; then
    xdotool key Return
    opened && xdotool key Return
  fi
  none_opens || true
  sections "$table" "$work/sections-deleted"
  changed=$(diff -rq "$work/sections-modified" "$work/sections-deleted" | sed 's/.*: //')
  [ "$changed" = 7D35195 ] || fail "$what: Delete changed the sections '$changed'"
  [ "$(ls "$work/sections-deleted" | wc -l)" = $(($(ls "$work/sections-before" | wc -l) - 1)) ] ||
    fail "$what: Delete left $(ls "$work/sections-deleted" | wc -l) sections"
  stop_station

  # A partition that does not fit beside the login unit: the bar shows the
  # code, the build information and the log the whole cause. A device
  # ejected while it is scanned says so until it leaves.
  what=cause-$tag
  lay_out_station UDiskFactory "$what"
  sed -i -e 's/^capacityPolicy=.*/capacityPolicy=1/' -e 's/^PtnEncrypt0=.*/PtnEncrypt0=1/' \
    -e 's/^Password=.*/Password=sesame/' -e 's/^PtnCapacity0=.*/PtnCapacity0=20000/' \
    -e 's/^PtnCapacity1=.*/PtnCapacity1=212448/' "$station/releases/usr/etc/UserSetting.ini"
  run_station "$lang"
  plug 0 "$work/$tag-disk0"
  await "$log" "UDISK-0 has been ready" || fail "$what: the device is not ready"
  # shellcheck disable=SC2086
  click $port1 1
  cause="partition 1 of 212448 sectors does not fit beside the login unit's 24576 sectors: 207872 of the 232448 sectors are left for it"
  await "$log" "UDISK-0 fails with 0x8020: $cause\$" || fail "$what: the log lacks the whole cause"
  sleep 1
  picture "words-$tag-cause"
  # shellcheck disable=SC2086
  click $bar1 3
  if opened; then
    read -r wx wy _ wh < <(geometry "$window")
    xdotool mousemove $((wx + 300)) $((wy + wh - 45)) click --repeat 3 --delay 80 1
    sleep 0.3
    case $(xclip -o -selection primary 2>/dev/null) in
      *"(0x8020) $cause,"*) ;;
      *) fail "$what: the build information shows '$(xclip -o -selection primary 2>/dev/null)'" ;;
    esac
    picture "words-$tag-build-information"
    xdotool key Return
    none_opens || true
  else
    fail "$what: no build information"
  fi

  "$usbsim" create "$work/$tag-slow" --drive SLOW --id ECD35195 --blocks 1024 --pages 64 --sectors 4 --seed 3 \
    --timing realistic >/dev/null
  plug 1 "$work/$tag-slow"
  await "$log" "UDISK-1 has been ready" || fail "$what: the slow device is not ready"
  sleep 0.5
  # shellcheck disable=SC2086
  click $port2 1
  await "$log" "'UDISK-1' Next State is 'StateScan'" || fail "$what: the slow device was not started"
  sleep 1
  # shellcheck disable=SC2086
  click $port2 3
  if opened; then
    xdotool key Return
  else
    fail "$what: no eject question"
  fi
  await "$log" "event of 'SLOW': HW_EVT_EJECTED" || fail "$what: the device was not ejected"
  await "$log" "Port 2 line: \$" || fail "$what: the port was not cleared"
  # What the port said from the eject on: that the device leaves at the
  # run's end, that the eject ended the run, and nothing once it left.
  said=$(logged | sed -n 's/.*Port 2 line: //p' | tail -3 | paste -sd'|')
  note=$(text_of "The device will be ejected when its run ends!")
  ended=$(text_of "The run was stopped and the device is ejected!")
  [ "$said" = "'SLOW' $note|'SLOW' $ended|" ] || fail "$what: the port said '$said'"
  stop_station
done
exit $((failures > 0))
