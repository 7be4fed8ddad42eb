#!/usr/bin/env bash
# One profile makes one device, whichever front end runs the station: the
# console tool and the window each run a station laid out from the samples,
# with automatic start, and build a device of the same make from the sample
# profile, then from one whose CD-ROM partition comes before a local and a
# removable disk, then from one whose last partition fits exactly, then from
# one whose encrypted first partition's login unit has a partition fit
# exactly beside it. Both devices must hold the same units, every one of them
# read back by fsck.fat, mtools, sfdisk or xorriso. A profile whose open
# partition does not fit beside the login unit fails the device on both, a
# plain device and a photo frame, with 0x8020 naming that partition.
# Usage: FrontEndsAgree.sh TESSOR MAVIK USBSIM CODETREE DPFTREE SAMPLES
set -eu
tessor=$1 mavik=$2 usbsim=$3 codetree=$4 dpftree=$5 samples=$6
# Generous, for the sanitizer builds on a loaded machine: only a fault waits this long.
limit=240
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-front-XXXXXX")
station_pid=
. "$(dirname "$0")/../support/station.sh"

cleanup() {
  if [ -n "$station_pid" ]; then
    kill -KILL "$station_pid" 2>/dev/null || true
  fi
  remove_work "front ends"
}
trap cleanup EXIT

mkdir -p "$work/copy/docs" "$work/isosource"
echo "copied by either front end" >"$work/copy/readme.txt"
head -c 200000 /dev/urandom >"$work/copy/docs/data.bin"
echo "on the CD-ROM unit" >"$work/isosource/readme.txt"
xorriso -as mkisofs -quiet -V UNITISO -o "$work/unit.iso" "$work/isosource" 2>/dev/null

# The profiles, as changes to the sample's user profile, and the units each
# must give in order: removable, local or cdrom, with ":copy" when the copy
# folder is on it.
profile_sample() { :; }
units_sample="removable"
profile_cdrom_first() {
  sed -i -e 's/^PtnCapacity0=.*/PtnCapacity0=4096/' -e 's/^PtnType0=.*/PtnType0=2/' \
    -e "s#^CopyPath0=.*#CopyPath0=$work/unit.iso#" \
    -e 's/^PtnCapacity1=.*/PtnCapacity1=40000/' -e 's/^PtnType1=.*/PtnType1=1/' \
    -e "s#^CopyPath1=.*#CopyPath1=$work/copy#" \
    -e 's/^PtnCapacity2=.*/PtnCapacity2=20000/' -e "s#^CopyPath2=.*#CopyPath2=$work/copy#" "$1"
}
units_cdrom_first="cdrom local:copy removable:copy"
# "Last takes the rest" where the last partition asks for exactly the
# sectors the first leaves of the device's 232,448 usable ones, fewer than
# a cut partition must keep.
profile_exact_fit() {
  sed -i -e 's/^capacityPolicy=.*/capacityPolicy=1/' -e 's/^PtnCapacity0=.*/PtnCapacity0=222448/' \
    -e 's/^PtnCapacity1=.*/PtnCapacity1=10000/' -e 's/^PtnType1=.*/PtnType1=1/' "$1"
}
units_exact_fit="removable local"
# An encrypted first partition of 100,000 sectors is the login unit, with the
# login image's content, and the hidden unit behind the second, which takes
# exactly the 132,448 sectors it leaves.
profile_login_fit() {
  sed -i -e 's/^capacityPolicy=.*/capacityPolicy=1/' -e 's/^PtnEncrypt0=.*/PtnEncrypt0=1/' \
    -e 's/^Password=.*/Password=sesame/' -e 's/^PtnCapacity0=.*/PtnCapacity0=100000/' \
    -e 's/^PtnCapacity1=.*/PtnCapacity1=132448/' -e "s#^CopyPath1=.*#CopyPath1=$work/copy#" "$1"
}
units_login_fit="removable removable:copy removable"
# Beside the login unit the second partition, which asks for what the first
# leaves, does not fit: the first is smaller than the login unit.
profile_login_refused() {
  profile_login_fit "$1"
  sed -i -e 's/^PtnCapacity0=.*/PtnCapacity0=20000/' -e 's/^PtnCapacity1=.*/PtnCapacity1=212448/' "$1"
}
refused_login_refused="partition 1 of 212448 sectors does not fit beside the login unit's 24576 sectors: 207872 of the 232448 sectors are left for it"
# A photo frame of 64 photos, whose areas leave it fewer sectors: the second
# is cut to what the first leaves.
profile_frame_login_refused() {
  profile_login_fit "$1"
  sed -i -e 's/^PtnCapacity0=.*/PtnCapacity0=20000/' -e 's/^PtnCapacity1=.*/PtnCapacity1=200000/' "$1"
}
frame_frame_login_refused=1
refused_frame_login_refused="partition 1 of [0-9]+ sectors does not fit beside the login unit's 24576 sectors: [0-9]+ of the [0-9]+ sectors are left for it"


# Judges the road of the device build_one ran: a profile with a refusal
# fails the device with 0x8020 and that cause, any other builds it.
judge_road() {
  if [ -z "${!refused:-}" ]; then
    built
    return
  fi
  await "$station/tessor.log" "0x8020" || true
  grep -qE "usable sectors: ${!refused}$" "$station/tessor.log" ||
    fail "$what: the device was not refused naming the partition: $(grep -m 3 ' ERR ' "$station/tessor.log")"
  # The console prints the report whole; the window logs its code.
  grep -qE "\(0x8020\) ${!refused}|Error Code 8020\(0x8020\)" "$station/out" "$station/tessor.log" ||
    fail "$what: no report of 0x8020"
}

# Builds a device with TOOL (tessor or mavik) from PROFILE on a station of
# its own and exports its units into the station's folder "export"; a
# profile with a refusal fails the device with 0x8020 and that cause.
produce() {
  local tool=$1 profile=$2 station=$work/$1-$2
  local frame=frame_$profile refused=refused_$profile
  mkdir -p "$station/ports"
  cp -r "$samples/." "$station/"
  "$codetree" "$station" >/dev/null
  if [ -n "${!frame:-}" ]; then
    "$dpftree" "$station" >/dev/null
    sed -i 's/^DpfSupport .*/DpfSupport       bool    True/' "$station/tessor.cfg"
    sed -i 's/^MaxPhotoCount=.*/MaxPhotoCount=64/' "$station/releases/usr/etc/DpfConfig.ini"
  fi
  local settings=$station/releases/usr/etc/UserSetting.ini
  sed -i 's/^autoStart=0/autoStart=1/' "$settings"
  "profile_$profile" "$settings"
  "$usbsim" create "$station/device" --drive DISK --id ECD35195 --blocks 1024 --pages 64 --sectors 4 --seed 1 \
    >/dev/null
  build_one "$tool, $profile" "${!tool}" "$station" "$station/device" judge_road
  rm -f "$station/export/flash.raw" "$station/export/logical.img"
}

# The FAT volume in IMAGE (at OFFSET bytes) passes fsck.fat and holds the
# copy folder when WANTED is "copy".
check_fat() {
  local what=$1 image=$2 offset=$3 wanted=$4 out=$work/check
  rm -rf "$out"
  mkdir -p "$out"
  local volume=$image
  if ((offset)); then
    volume=$out/volume.img
    dd if="$image" of="$volume" bs=512 skip=$((offset / 512)) conv=sparse status=none
  fi
  fsck.fat -n "$volume" >"$out/fsck" 2>&1 || fail "$what: fsck.fat: $(cat "$out/fsck")"
  if [ "$wanted" = copy ]; then
    if MTOOLS_SKIP_CHECK=1 mcopy -s -n -i "$volume" :: "$out/tree" 2>"$out/mtools"; then
      diff -r "$work/copy" "$out/tree" >&2 || fail "$what: the copy folder is not on it"
    else
      fail "$what: mtools cannot read it: $(cat "$out/mtools")"
    fi
  fi
}

check_units() {
  local what=$1 folder=$2 expected=$3 slot=0 unit kind content
  for unit in $expected; do
    kind=${unit%%:*} content=${unit#*:}
    local image=$folder/lun$slot.img
    slot=$((slot + 1))
    if [ ! -e "$image" ]; then
      fail "$what: no unit $((slot - 1)) ($kind)"
      continue
    fi
    case $kind in
      removable) check_fat "$what unit $((slot - 1))" "$image" 0 "$content" ;;
      local)
        sfdisk -V "$image" >"$work/sfdisk" 2>&1 || fail "$what: sfdisk: $(cat "$work/sfdisk")"
        check_fat "$what unit $((slot - 1))" "$image" $((63 * 512)) "$content" ;;
      cdrom)
        cmp -n "$(stat -c %s "$work/unit.iso")" "$image" "$work/unit.iso" >&2 || fail "$what: not the CD-ROM image"
        xorriso -indev "$image" -find / -type f 2>/dev/null | grep -q readme.txt ||
          fail "$what: xorriso finds no readme.txt" ;;
    esac
  done
  [ ! -e "$folder/lun$slot.img" ] || fail "$what: more units than $expected"
}

for profile in login_refused frame_login_refused; do
  for tool in tessor mavik; do
    produce "$tool" "$profile"
  done
done
for profile in sample cdrom_first exact_fit login_fit; do
  units=units_$profile
  for tool in tessor mavik; do
    produce "$tool" "$profile"
    check_units "$tool, $profile" "$work/$tool-$profile/export" "${!units}"
  done
  console=$(cd "$work/tessor-$profile/export" && stat -c '%n %s' lun*.img 2>/dev/null || true)
  window=$(cd "$work/mavik-$profile/export" && stat -c '%n %s' lun*.img 2>/dev/null || true)
  echo "front ends, $profile: console" $console "; window" $window
  [ "$console" = "$window" ] || fail "$profile: the console's units differ from the window's"
done
if ((failures)); then
  echo "front ends: $failures failures" >&2
  exit 1
fi
