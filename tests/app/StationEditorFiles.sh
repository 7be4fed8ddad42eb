#!/usr/bin/env bash
# A station's files as editors leave them, through the real console station:
# classic Mac CR line ends, line ends mixed, UTF-16LE with its mark and CR
# alone build the device the profile asks for (its serial text read from the
# raw flash), and the profile comes back from the serial write with the next
# number and every other byte, each line end its own. A mark written twice,
# files joined, a lost section header, a profile without its section or bytes
# that are no GBK in a label stop the station with status 3 naming the file
# and line, the file's bytes unchanged.
# Usage: StationEditorFiles.sh TESSOR USBSIM CODETREE SAMPLES
set -eu
tessor=$1 usbsim=$2 codetree=$3 samples=$4
limit=240
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-editor-files-XXXXXX")
station_pid=
. "$(dirname "$0")/../support/station.sh"
trap 'end_station "station editor files"' EXIT

# Lays out a station in DIR whose profile asks for serial texts EDIT00000001
# on, and scan mode 1.
layout() {
  local station=$1
  mkdir -p "$station/ports"
  cp -r "$samples/." "$station/"
  "$codetree" "$station" >/dev/null
  sed -i -e 's/^autoStart=.*/autoStart=1/' -e 's/^SerialNoLabel=.*/SerialNoLabel=EDIT/' \
    -e 's/^ScanMode=.*/ScanMode=1/' "$station/releases/usr/etc/UserSetting.ini"
}

# Gives the lines of FILE the ends ENDS names: cr, crlf, or mixed (CRLF, LF
# and CR in turn).
line_ends() {
  local file=$1 ends=$2
  case $ends in
    cr) perl -pi -e 's/\n/\r/' "$file" ;;
    crlf) perl -pi -e 's/\n/\r\n/' "$file" ;;
    mixed) perl -pi -e 's/\n/\r\n/ if $. % 3 == 1; s/(?<!\r)\n/\r/ if $. % 3 == 0' "$file" ;;
  esac
}

# Writes the profile of STATION as it must be after one serial number, the
# next one, 2, packed, into STATION/expected.ini, before its file is saved
# as an editor would.
expect_next_serial() {
  sed 's/^SerialNumber=16777216$/SerialNumber=33554432/' "$1/releases/usr/etc/UserSetting.ini" >"$1/expected.ini"
}

# Saves FILE in UTF-16LE with its mark.
wide() {
  { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE "$1"; } >"$1.saved"
  mv "$1.saved" "$1"
}

# Builds a device on STATION and checks the serial text on its flash and the
# profile written back; WHAT names the run.
build_checked() {
  local what=$1 station=$2 before=$failures
  "$usbsim" create "$station/device" --drive DISK --id ECD35195 --blocks 1024 --pages 64 --sectors 4 --seed 1 \
    >/dev/null
  build_one "$what" "$tessor" "$station" "$station/device"
  local copies
  copies=$(grep -a -o -F EDIT00000001 "$station/export/flash.raw" | wc -l)
  ((copies == 2)) || fail "$what: $copies copies of the serial text asked on the flash, not 2"
  cmp "$station/expected.ini" "$station/releases/usr/etc/UserSetting.ini" >&2 ||
    fail "$what: the profile is not the one laid out with the next serial number in it"
  ((failures > before)) || echo "station editor files, $what: serial text as asked, profile kept with its line ends"
}

station=$work/mac
layout "$station"
expect_next_serial "$station"
for file in releases/usr/etc/UserSetting.ini expected.ini; do
  line_ends "$station/$file" mixed
done
line_ends "$station/releases/usr/etc/FlashChip.ini" cr
line_ends "$station/tessor.cfg" cr
build_checked "CR table and configuration, mixed profile" "$station"

station=$work/wide
layout "$station"
expect_next_serial "$station"
for file in releases/usr/etc/UserSetting.ini expected.ini; do
  line_ends "$station/$file" cr
  wide "$station/$file"
done
build_checked "UTF-16LE profile with CR alone" "$station"

# Lays out a station, lets EDIT (a command given the station's folder) spoil
# one file and checks that the station refuses to start with status 3 and
# CAUSE on standard error, the file unchanged.
refused() {
  local what=$1 file=$2 cause=$3 edit=$4 station=$work/refused
  rm -rf "$station"
  layout "$station"
  "$edit" "$station"
  cp "$station/$file" "$work/before"
  local status=0 before=$failures
  (cd "$station" && TAVAL_PORTS="$station/ports" timeout "$limit" "$tessor" -f tessor.cfg >out 2>err) || status=$?
  ((status == 3)) || fail "$what: status $status, not 3: $(cat "$station/err")"
  grep -q -F -- "$cause" "$station/err" || fail "$what: standard error does not say '$cause': $(cat "$station/err")"
  cmp -s "$work/before" "$station/$file" || fail "$what: $file was changed"
  ((failures > before)) || echo "station editor files, $what: refused with status 3, the file unchanged"
}

profile=releases/usr/etc/UserSetting.ini
table=releases/usr/etc/FlashChip.ini
# Each puts a mark or bytes into a file of the station.
mark_twice() { perl -0777 -pi -e 's/^/\xEF\xBB\xBF\xEF\xBB\xBF/' "$1/$profile"; }
wide_mark_twice() {
  { printf '\377\376\377\376'; sed 's/$/\r/' "$1/$profile" | iconv -f UTF-8 -t UTF-16LE; } >"$1/joined"
  mv "$1/joined" "$1/$profile"
}
joined() { { printf '; \271\244\316\273 2\r\n\357\273\277'; cat "$1/$profile"; } >"$1/joined"; mv "$1/joined" "$1/$profile"; }
header_lost() { sed -i '/^\[SettingInformation\]/d' "$1/$profile"; }
other_section() { sed -i 's/^\[SettingInformation\]/[Settings]/' "$1/$profile"; }
stray_byte() { sed -i 's/^SerialNoLabel=.*/SerialNoLabel=ED\xFFIT/' "$1/$profile"; }
lead_byte_last() { sed -i 's/^VendorString=.*/VendorString=V\xD6/' "$1/$profile"; }
config_mark_twice() { perl -0777 -pi -e 's/^/\xEF\xBB\xBF\xEF\xBB\xBF/' "$1/tessor.cfg"; }
table_joined() { { printf '; chips\n\357\273\277'; cat "$1/$table"; } >"$1/joined"; mv "$1/joined" "$1/$table"; }

refused "profile, UTF-8 mark twice" "$profile" "UserSetting.ini: line 1 holds a byte-order mark" mark_twice
refused "profile, UTF-16LE mark twice" "$profile" "UserSetting.ini: line 1 holds a byte-order mark" wide_mark_twice
refused "profile, GBK comment joined to a UTF-8 file" "$profile" "UserSetting.ini: line 2 holds a byte-order mark" joined
refused "profile, header lost" "$profile" "UserSetting.ini: line 1: key 'autoStart' stands above" header_lost
refused "profile, section renamed" "$profile" "UserSetting.ini: no section [SettingInformation]" other_section
refused "profile, 0xFF in a label" "$profile" "([SettingInformation] SerialNoLabel) is no GBK text" stray_byte
refused "profile, lead byte at a line's end" "$profile" "([SettingInformation] VendorString) is no GBK text" \
  lead_byte_last
refused "configuration, UTF-8 mark twice" tessor.cfg "tessor.cfg line 1: the line holds a byte-order mark" \
  config_mark_twice
refused "flash-chip table, joined to a UTF-8 file" "$table" "FlashChip.ini: line 2 holds a byte-order mark" \
  table_joined

if ((failures)); then
  echo "station editor files: $failures failures" >&2
  exit 1
fi
