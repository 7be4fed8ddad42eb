#!/usr/bin/env bash
# Copy folders as operators fill them, through the real binaries, each built
# on a device and read back by fsck.fat and mtools, or refused at once with
# its real cause:
#  - folders of 1,200 and 2,600 long names alike, links that lead out of the
#    folder (a file and a folder), a long name beside a name that is its
#    alias (at the top and in a folder) are built name- and byte-exact;
#  - names mtools or Windows takes for one (the dotted capital I beside i,
#    the Kelvin sign beside k; both small sigmas) are refused naming both;
#  - a file larger than a FAT file can be or than the unit, a file that grows
#    during the copy and a copy folder removed during it are named so;
#  - a copy tool stopped (SIGSTOP) is ended with its cause while another port
#    builds its device, and leaves nothing running;
#  - a file swapped for a FIFO after the walk (as the copy's read-back starts)
#    fails its device at once, and the station ends on SIGTERM within seconds.
# Usage: StationCopies.sh TESSOR USBSIM CODETREE SAMPLES
set -eu
tessor=$1 usbsim=$2 codetree=$3 samples=$4
# Generous, for a loaded machine: only a fault waits this long.
limit=180
work=$(mktemp -d "${TMPDIR:-/tmp}/tessor-copies-XXXXXX")
station=$work/station
copy=$station/copy
station_pid=
. "$(dirname "$0")/../support/station.sh"

cleanup() {
  local pid
  for pid in "$station_pid" $(cat "$work/stopped" 2>/dev/null); do
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  done
  remove_work StationCopies
}
trap cleanup EXIT

# The copy tool as found on the path, but for the read-back of some devices:
# that of Stopped stops itself, that of Growing first adds to a file of the
# copy folder, that of Vanish first removes the folder, that of Fifo first
# puts a FIFO in the place of a file of it and notes when.
mkdir -p "$work/bin"
cat >"$work/bin/mcopy" <<EOF
#!/bin/sh
case "\$*" in
  */devices/Stopped/*) echo \$\$ >"$work/stopped"; kill -STOP \$\$ ;;
  */devices/Growing/*) echo more >>"$copy/grow.txt" ;;
  */devices/Vanish/*) rm -rf "$copy" ;;
  */devices/Fifo/*) mkfifo "$work/b.fifo" && mv -f "$work/b.fifo" "$copy/z/b.txt" && date +%s >"$work/swapped" ;;
esac
exec $(command -v mcopy) "\$@"
EOF
chmod +x "$work/bin/mcopy"

mkdir -p "$station/ports" "$station/devices" "$copy"
cp -r "$samples/." "$station/"
"$codetree" "$station" >/dev/null
sed -i "s#^CopyPath0=.*#CopyPath0=$copy#; s/^autoStart=0/autoStart=1/" "$station/releases/usr/etc/UserSetting.ini"
sed -i 's/^Device_Count .*/Device_Count     int     2/' "$station/tessor.cfg"

# A device of 128 MiB named NAME.
device() {
  "$usbsim" create "$station/devices/$1" --drive "$1" --id ECD351C0 --blocks 1024 --pages 64 --sectors 4 >/dev/null
  local section table=$station/releases/usr/etc/FlashChip.ini
  section=$("$usbsim" ini-section "$station/devices/$1")
  grep -qxF "$(head -n 1 <<<"$section")" "$table" || printf '\n%s\n' "$section" >>"$table"
}

(cd "$station" && TAVAL_PORTS="$station/ports" PATH="$work/bin:$PATH" exec setsid "$tessor" -f tessor.cfg \
  >"$station/out" 2>"$station/err") &
station_pid=$!
await "$station/out" '^- LAYER_READY$' || { fail "the station did not start: $(cat "$station/err")"; exit 1; }

# Plugs device NAME into PORT and waits for the end of its road: its report
# line in `line`; false when none came.
run_device() {
  local name=$1 port=$2 before
  device "$name"
  before=$(grep -cE "^UDISK-$port (STATUS|BUILD_OK)" "$station/out" || true)
  "$usbsim" plug "$station/ports" "$port" "$station/devices/$name" >/dev/null
  local end=$((SECONDS + limit))
  until (($(grep -cE "^UDISK-$port (STATUS|BUILD_OK)" "$station/out" || true) > before)); do
    if ! kill -0 "$station_pid" 2>/dev/null || ((SECONDS >= end)); then
      fail "$name: its road did not end"
      return 1
    fi
    sleep 0.05
  done
  line=$(grep -E "^UDISK-$port (STATUS|BUILD_OK)" "$station/out" | tail -n 1)
  "$usbsim" unplug "$station/ports" "$port" >/dev/null
}

# Device NAME is built, and its unit reads back as the copy folder, by fsck.fat
# and mtools.
built() {
  local name=$1 out=$work/export-$1
  run_device "$name" 0 || return 0
  [[ $line == "UDISK-0 BUILD_OK"* ]] || { fail "$name: ${line:0:300}"; return 0; }
  "$usbsim" export "$station/devices/$name" "$out" >/dev/null
  fsck.fat -n "$out/lun0.img" >"$out/fsck" 2>&1 || fail "$name: fsck.fat: $(cat "$out/fsck")"
  if MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 mcopy -s -n -i "$out/lun0.img" :: "$out/tree" 2>"$out/mtools"; then
    diff -r "$copy" "$out/tree" >"$out/diff" 2>&1 || fail "$name: reads back otherwise: $(head -n 5 "$out/diff")"
  else
    fail "$name: mtools cannot read the unit: $(cat "$out/mtools")"
  fi
  rm -rf "$out"
}

# Device NAME fails its copy with a cause that starts with CAUSE (a fixed text).
refused() {
  local name=$1 cause=$2
  run_device "$name" 0 || return 0
  [[ $line == "UDISK-0 STATUS: "*"(0x8015) Copy directory of '$copy' on disk '$name' failed: $cause"* ]] ||
    fail "$name: not refused with '$cause': ${line:0:300}"
}

fresh() {
  rm -rf "$copy"
  mkdir -p "$copy"
}

# A player's folder of tracks: a FAT16 unit's root holds fewer.
fresh
mkdir "$copy/album"
for ((i = 1; i <= 2600; i++)); do
  echo "$i" >"$copy/album/file number $i with a long name.txt"
  ((i == 1200)) && built Alike1200
done
built Alike2600

fresh
echo outside >"$station/outside.txt"
mkdir -p "$work/outside/inner"
echo inner >"$work/outside/inner/deep.txt"
ln -s ../outside.txt "$copy/linked.txt"
ln -s "$work/outside" "$copy/linked"
echo own >"$copy/own.txt"
built Links

fresh
mkdir "$copy/sub"
echo long >"$copy/1234567890.txt"
echo short >"$copy/123456~1.TXT"
echo short >"$copy/sub/LONGNA~1.TXT"
echo long >"$copy/sub/longname1.txt"
built Aliases

folds="the volume would keep these names as one, as it drops trailing dots and blanks and does not tell letter case apart"
fresh
dotted_i=$'\xc4\xb0' kelvin=$'\xe2\x84\xaa'
touch "$copy/i.txt" "$copy/$dotted_i.txt"
refused DottedI "'i.txt' and '$dotted_i.txt': $folds"
fresh
mkdir "$copy/sub"
touch "$copy/sub/k.txt" "$copy/sub/$kelvin.txt"
refused Kelvin "'sub/k.txt' and 'sub/$kelvin.txt': $folds"
fresh
final_sigma=$'\xcf\x82' sigma=$'\xcf\x83'
touch "$copy/$sigma.txt" "$copy/$final_sigma.txt"
refused Sigma "'$final_sigma.txt' and '$sigma.txt': $folds"

fresh
truncate -s 64G "$copy/huge.bin"
refused Huge "huge.bin: its 68719476736 bytes are more than a FAT file can hold (4294967295 bytes)"
fresh
truncate -s 1G "$copy/big.bin"
refused Big "big.bin: its 1073741824 bytes are more than the volume of unit 0 holds ("
fresh
echo grows >"$copy/grow.txt"
refused Growing "grow.txt: it changed while it was copied"
fresh
echo gone >"$copy/gone.txt"
refused Vanish "$copy: the copy folder was removed while it was copied"

# A stopped copy tool on port 0 while port 1 builds its device.
fresh
echo stopped >"$copy/stopped.txt"
device Stopped
before=$(grep -c "^UDISK-0 STATUS" "$station/out" || true)
"$usbsim" plug "$station/ports" 0 "$station/devices/Stopped" >/dev/null
await "$work/stopped" . || fail "the copy tool of Stopped never ran"
run_device Beside 1 && [[ $line == "UDISK-1 BUILD_OK"* ]] || fail "the port beside the stopped tool: ${line:0:300}"
await "$station/out" "^UDISK-0 STATUS: .*\(0x8015\) Copy directory of '$copy' on disk 'Stopped' failed: the volume cannot be read back: the copy tool wrote nothing for 30 s, and was ended," ||
  fail "the stopped tool: $(grep '^UDISK-0 STATUS' "$station/out" | tail -n 1)"
stopped=$(cat "$work/stopped")
[ ! -r "/proc/$stopped/stat" ] || [ "$(sed 's/.*) //' "/proc/$stopped/stat" | cut -c1)" = Z ] ||
  fail "the stopped copy tool was left running"
"$usbsim" unplug "$station/ports" 0 >/dev/null

# A file swapped for a FIFO after the walk, which opens none: the swap comes
# as the copy's read-back starts, a point of the road itself, so it is never
# too late on a loaded machine. The read-back's look at the file fails the
# device at once, waiting on nothing.
fresh
echo a >"$copy/a.txt"
mkdir "$copy/z"
echo b >"$copy/z/b.txt"
device Fifo
"$usbsim" plug "$station/ports" 0 "$station/devices/Fifo" >/dev/null
await "$station/out" "^UDISK-0 STATUS: .*\(0x8015\) Copy directory of '$copy' on disk 'Fifo' failed: z/b.txt: it changed while it was copied" ||
  fail "the swapped FIFO: $(grep '^UDISK-0 STATUS' "$station/out" | tail -n 1)"
if [ -s "$work/swapped" ]; then
  (($(date +%s) - $(cat "$work/swapped") <= 30)) ||
    fail "the swapped FIFO failed its device $(($(date +%s) - $(cat "$work/swapped"))) s after the swap"
else
  fail "the copy onto Fifo was never read back"
fi

if grep -q 'Copy files retry' "$station/tessor.log"; then
  fail "a copy was tried again: $(grep -m 3 'Copy files retry' "$station/tessor.log")"
fi
# The station ends within seconds, whatever its copies waited on.
kill -TERM "$station_pid"
end=$((SECONDS + 30))
while kill -0 "$station_pid" 2>/dev/null && ((SECONDS < end)); do
  sleep 0.1
done
if kill -0 "$station_pid" 2>/dev/null; then
  fail "the station did not end within 30 s of SIGTERM"
else
  wait "$station_pid" || fail "the station ended with status $?"
  station_pid=
fi
exit $((failures > 0))
