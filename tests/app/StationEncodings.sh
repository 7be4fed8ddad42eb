#!/usr/bin/env bash
# A station laid out from the samples whose configuration file, user profile
# and flash-chip table are saved in UTF-8 or UTF-16 with their byte-order
# mark builds a device as its profile asks, with the console tool and with
# the window: the serial number (incrementing, its label beyond ASCII) read
# from the device's raw flash, its partitions read back by fsck.fat; and the
# profile, into which the station writes the next serial number, keeps its
# encoding and every other byte.
# Usage: StationEncodings.sh TESSOR MAVIK USBSIM CODETREE SAMPLES
set -eu
tessor=$1 mavik=$2 usbsim=$3 codetree=$4 samples=$5
# Generous, for the sanitizer builds on a loaded machine: only a fault waits this long.
limit=240
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-encodings-XXXXXX")
station_pid=
. "$(dirname "$0")/../support/station.sh"

cleanup() {
  if [ -n "$station_pid" ]; then
    kill -KILL "$station_pid" 2>/dev/null || true
  fi
  remove_work "station encodings"
}
trap cleanup EXIT

# Rewrites FILE, UTF-8 text, as an editor saves it in ENCODING: with its
# mark, and with Windows line ends in UTF-16.
save() {
  local file=$1 encoding=$2
  case $encoding in
    UTF-8) { printf '\357\273\277'; cat "$file"; } >"$file.saved" ;;
    UTF-16LE) { printf '\377\376'; sed 's/$/\r/' "$file" | iconv -f UTF-8 -t UTF-16LE; } >"$file.saved" ;;
    UTF-16BE) { printf '\376\377'; sed 's/$/\r/' "$file" | iconv -f UTF-8 -t UTF-16BE; } >"$file.saved" ;;
  esac
  mv "$file.saved" "$file"
}

# The serial text the profile asks for first: "Jü" in GBK, then the number.
serial=$(printf 'J\250\27100000001')

# Builds a device with TOOL from a station saved in ENCODING, reads it back
# and checks what the station wrote into the profile.
produce() {
  local tool=$1 encoding=$2 station=$work/$1-$2
  mkdir -p "$station/ports"
  cp -r "$samples/." "$station/"
  "$codetree" "$station" >/dev/null
  local etc=$station/releases/usr/etc settings=$station/releases/usr/etc/UserSetting.ini
  sed -i -e '1i ; 工位的设置' -e 's/^autoStart=.*/autoStart=1/' -e 's/^SNGenMode=.*/SNGenMode=2/' \
    -e 's/^SerialNoLabel=.*/SerialNoLabel=Jü/' -e 's/^SerialNumber=.*/SerialNumber=16777216/' \
    -e 's/^capacityPolicy=.*/capacityPolicy=1/' -e 's/^PtnCapacity0=.*/PtnCapacity0=40000/' \
    -e 's/^PtnCapacity1=.*/PtnCapacity1=10000/' "$settings"
  sed -i 's/^Display_Name .*/Display_Name     string  工位 1/' "$station/tessor.cfg"
  # What the profile must hold after the run: the next number, 2, packed.
  sed 's/^SerialNumber=.*/SerialNumber=33554432/' "$settings" >"$station/expected.ini"
  for file in "$settings" "$etc/FlashChip.ini" "$station/tessor.cfg" "$station/expected.ini"; do
    save "$file" "$encoding"
  done
  "$usbsim" create "$station/device" --drive DISK --id ECD35195 --blocks 1024 --pages 64 --sectors 4 --seed 1 \
    >/dev/null
  build_one "$tool, $encoding" "${!tool}" "$station" "$station/device"
  # Every copy of the configuration table holds the serial number.
  local copies
  copies=$(grep -a -o -F "$serial" "$station/export/flash.raw" | wc -l)
  ((copies == 2)) || fail "$tool, $encoding: $copies copies of the serial number asked on the flash, not 2"
  # The first partition keeps its 40,000 sectors, the last takes the rest
  # of the device's 232,448.
  local slot sectors
  for slot in 0:40000 1:192448; do
    local unit=$station/export/lun${slot%:*}.img
    sectors=$(($(stat -c %s "$unit" 2>/dev/null || echo 0) / 512))
    ((sectors == ${slot#*:})) || fail "$tool, $encoding: unit ${slot%:*} has $sectors sectors, not ${slot#*:}"
    fsck.fat -n "$unit" >"$station/fsck" 2>&1 || fail "$tool, $encoding: unit ${slot%:*}: $(cat "$station/fsck")"
  done
  [ ! -e "$station/export/lun2.img" ] || fail "$tool, $encoding: more units than the two asked"
  cmp "$station/expected.ini" "$settings" >&2 ||
    fail "$tool, $encoding: the profile is not the one saved with the next serial number in it"
  echo "station encodings, $tool, $encoding: serial and units as asked, profile kept in its encoding"
}

# A start refused names what the station read in GBK in the terminal's
# encoding, here UTF-8: a profile path, and a flash-chip table's part number
# past its field, whose value is cut after 64 bytes at a character's end.
refused_start() {
  local station=$work/refused
  mkdir -p "$station"
  cp -r "$samples/." "$station/"
  "$codetree" "$station" >/dev/null
  local name=$(printf 'releases/usr/etc/\323\303\273\247.ini')  # 用户.ini in GBK
  LC_ALL=C sed "s|^UserProfile .*|UserProfile string $name|" "$station/tessor.cfg" >"$station/gbk.cfg"
  local status=0
  # A station that is not refused runs on: ended after a while, it fails.
  (cd "$station" && LC_ALL=C.UTF-8 timeout "$limit" "$tessor" -f gbk.cfg) >/dev/null 2>"$station/err" || status=$?
  ((status == 3)) || fail "refused start: the missing profile ended the station with $status, not 3"
  grep -q -F "releases/usr/etc/用户.ini" "$station/err" ||
    fail "refused start: the profile is not named in UTF-8: $(cat -v "$station/err")"
  local part
  part=$(printf 'P%.0s' $(seq 63))
  LC_ALL=C sed -i "0,/^PartNumber=.*/s//PartNumber=$part$(printf '\276\355')$(printf 'Q%.0s' $(seq 200))/" \
    "$station/releases/usr/etc/FlashChip.ini"
  status=0
  (cd "$station" && LC_ALL=C.UTF-8 timeout "$limit" "$tessor" -f tessor.cfg) >/dev/null 2>"$station/err" || status=$?
  ((status == 3)) || fail "refused start: the long part number ended the station with $status, not 3"
  grep -q -F "PartNumber=$part... is longer than the 259 bytes its field holds" "$station/err" ||
    fail "refused start: the part number is not refused, cut at a character's end: $(cat -v "$station/err")"
  echo "station encodings, refused start: the profile path in UTF-8, the part number cut at a character's end"
}

refused_start
for encoding in UTF-16LE UTF-8 UTF-16BE; do
  for tool in tessor mavik; do
    produce "$tool" "$encoding"
  done
done
if ((failures)); then
  echo "station encodings: $failures failures" >&2
  exit 1
fi
