# Sourced by the tests that drive the real window on a virtual X screen
# (Xvfb) with xdotool, as an operator's mouse and keys would. The script
# sets `mavik`, `codetree`, `dpftree`, `usbsim`, `samples`, `artifacts`,
# `work` and `limit`, and sources station.sh first; `window_limit` (seconds
# a window may take to open) defaults to 15.
window_limit=${window_limit:-15}
xvfb_pid= station_pid=

# Starts the virtual screen and points DISPLAY at it. The screen keeps its
# keyboard between the stations' windows: a screen that resets when its
# last window leaves takes the keyboard back to its first keys.
start_screen() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  export DISPLAY=:$(cat "$work/display")
  unset QT_QPA_PLATFORM TESSOR_MESSAGE_BOX WAYLAND_DISPLAY
}

# Puts the keys named (X keysyms, as "adiaeresis") on spare keys of the
# screen's keyboard, before a window starts. xdotool types a letter the
# keyboard lacks by mapping it onto a spare key for the moment of the press
# alone: a window that reads the new map later (a busy machine) takes the
# key for nothing, and the letter is lost.
keyboard_with() {
  local code=255 key keys= map
  for key in "$@"; do
    keys+=" replace key <I$code> { [ $key ] };"
    code=$((code - 1))
  done
  setxkbmap -print | sed "s/xkb_symbols[[:space:]]*{[[:space:]]*include \"[^\"]*\"/&$keys/" |
    xkbcomp -w 0 - "$DISPLAY"
  map=$(xkbcomp -xkb "$DISPLAY" - 2>/dev/null)
  for key in "$@"; do
    grep -q "\[ *$key *\]" <<<"$map" || fail "the screen's keyboard lacks $key"
  done
}

# Ends the station and the screen (for the script's exit trap).
stop_screen() {
  for pid in $station_pid $xvfb_pid; do
    kill -KILL "$pid" 2>/dev/null || true
  done
}

# The station's visible windows other than its main window, newest last.
others() {
  xdotool search --onlyvisible --pid "$station_pid" --name . 2>/dev/null | grep -vx "$main_window" || true
}

# Waits until the station shows a window besides the main one, in $window;
# only one may open.
opened() {
  local end=$((SECONDS + window_limit)) shown
  window=
  while ((SECONDS < end)); do
    if [ -n "$(others)" ]; then
      sleep 0.5
      shown=$(others)
      if [ "$(echo "$shown" | wc -l)" -ne 1 ]; then
        fail "$what: $(echo "$shown" | wc -l) windows opened at once"
      fi
      window=$(echo "$shown" | tail -1)
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Nothing but the main window is shown a while after the last click.
none_opens() {
  sleep 1.5
  settled
}

# Nothing but the main window is shown. A window still open (one that
# opened after its step stopped waiting for it) is a fault: it is named and
# answered with Return, or Escape, so that the next step starts from the
# main window alone and its keys go where they are meant.
settled() {
  [ -n "$(others)" ] || return 0
  fail "$what: a window is open: $(others | xargs -r -n1 xdotool getwindowname)"
  for key in Return Escape; do
    xdotool key "$key"
    sleep 1
    [ -n "$(others)" ] || break
  done
  return 1
}

# X Y and WIDTH HEIGHT of window W.
geometry() {
  xwininfo -id "$1" | sed -n 's/.*-geometry \([0-9]*\)x\([0-9]*\)+\([0-9-]*\)+\([0-9-]*\).*/\3 \4 \1 \2/p'
}

click() {
  xdotool mousemove "$1" "$2" click "$3"
}

# Clicks at X Y inside window W.
click_in() {
  local w=$1 x=$2 y=$3
  read -r wx wy _ _ < <(geometry "$w")
  click $((wx + x)) $((wy + y)) 1
}

# The screen as the operator sees it, in ARTIFACTS/NAME.png: each window is
# taken from its own picture, pasted bottom first.
picture() {
  local shot=$work/shot
  mkdir -p "$artifacts"
  xwd -root -silent | xwdtopnm 2>/dev/null >"$shot.ppm"
  for w in $(xwininfo -root -children | awk '/^ +0x/ {print $1}' | tac); do
    xwininfo -id "$w" | grep -q IsViewable || continue
    read -r wx wy ww _ < <(geometry "$w")
    ((ww > 10)) || continue
    xwd -id "$w" -silent | xwdtopnm 2>/dev/null >"$shot.window.ppm"
    pnmpaste "$shot.window.ppm" "$wx" "$wy" "$shot.ppm" >"$shot.next.ppm" && mv "$shot.next.ppm" "$shot.ppm"
  done
  pnmtopng "$shot.ppm" >"$artifacts/$1.png"
}

# Lays out a station NAME from the samples for FUNCTION, with photo-frame
# support when a third word says "dpf"; in $station, its log in $log.
lay_out_station() {
  local function=$1 name=$2 support=${3:-}
  station=$work/$name
  mkdir -p "$station/ports"
  cp -r "$samples/." "$station/"
  "$codetree" "$station" >/dev/null
  sed -i "s/^CurrentFunction .*/CurrentFunction  string  $function/" "$station/tessor.cfg"
  if [ "$support" = dpf ]; then
    "$dpftree" "$station" >/dev/null
    sed -i "s/^DpfSupport .*/DpfSupport       bool    True/" "$station/tessor.cfg"
  fi
  log=$station/tessor.log
}

# Runs mavik in LANG on the station laid out last, until its window shows.
run_station() {
  local lang=$1
  (cd "$station" && exec env -u LC_ALL -u LC_MESSAGES LANG="$lang" TAVAL_PORTS="$station/ports" "$mavik" \
    -f tessor.cfg >>out 2>>err) &
  station_pid=$!
  await_main_window "$station"
}

# Waits until the window of station_pid shows and keeps it in main_window;
# fails naming WHAT when the station ends or the limit passes first.
await_main_window() {
  main_window=
  local end=$((SECONDS + limit))
  while [ -z "$main_window" ] && ((SECONDS < end)) && kill -0 "$station_pid" 2>/dev/null; do
    main_window=$(xdotool search --onlyvisible --pid "$station_pid" --name . 2>/dev/null | head -1 || true)
    sleep 0.1
  done
  [ -n "$main_window" ] || fail "$1: no window: $(cat "$station/err")"
  sleep 0.5
}

# Lays out and runs a station: FUNCTION, LANG, NAME and, optionally, "dpf".
start_station() {
  lay_out_station "$1" "$3" "${4:-}"
  run_station "$2"
}

stop_station() {
  if kill -0 "$station_pid" 2>/dev/null; then
    kill -TERM "$station_pid" 2>/dev/null || true
  fi
  wait "$station_pid" 2>/dev/null || true
  station_pid=
}

plug() {
  "$usbsim" plug "$station/ports" "$1" "$2" >/dev/null
}
