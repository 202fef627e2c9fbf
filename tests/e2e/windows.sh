#!/usr/bin/env bash
# End-to-end tests of the Windows launcher: quorvane.exe under Wine with its X11 driver under
# Xvfb, in a Wine prefix of its own, driven with xdotool, looked at in screenshots, on the demo
# disc as Windows sees it (no shell stand-ins; the Windows stand-ins of the definitions' .NT
# sections instead).
# Usage: windows.sh <Windows build folder> <source folder>
set -uo pipefail
build=$(cd "$1" && pwd)
src=$2
work=$(mktemp -d)

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
export QV_WINE_GRAPHICS=x11
# shellcheck source=scripts/wine-env.sh
source "$src/scripts/wine-env.sh" "$build/e2e" >/dev/null

# Runs quorvane.exe in a folder, in the background, its output in program.log; $pid is Wine's.
start() {
  local folder=$1
  shift
  (cd "$folder" && exec wine quorvane.exe "$@" >"$work/program.log" 2>&1) &
  pid=$!
}
# What a folder holds: names, sizes and times of change, for "nothing was written".
snapshot() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }

# 1. Windowless run without any configuration: the fatal failure report, exit code 1, no window.
mkdir -p "$work/empty"
cp "$build/quorvane.exe" "$work/empty/"
start "$work/empty" /NOGUI
check_unconfigured_windowless

# The demo disc as Windows reads it (no shell stand-ins, the Windows programs), in a folder and at
# a drive of its own, as a disc has: on Wine's Z: (the Linux root) "\usr\bin\xdg-open", the Linux
# player of the demo's definitions, would be found before its Windows twin.
drives=()
make_disc() {
  local folder=$1 drive=$2
  cp -r "$src/examples/demo-disc" "$folder"
  find "$folder" -name '*.sh' -delete
  cp -r "$build/demo-programs/." "$folder/"
  cp "$build/quorvane.exe" "$folder/"
  rm -f "$WINEPREFIX/dosdevices/$drive:"
  ln -s "$folder" "$WINEPREFIX/dosdevices/$drive:"
  drives+=("$drive")
}

# 2. The demo disc.
disc="$work/disc"
make_disc "$disc" m
winlog=$(winepath -w "$work/demo.log")
export QUORVANE_DEMO_LOG="$winlog"
windisc='M:\'
snapshot "$disc" >"$work/before"

start "$disc"
if win=$(wait_window '^Quorvane \+ v' 600); then
  sleep 1.5
  title=$(xdotool getwindowname "$win")
  if [[ "$title" =~ ^Quorvane\ \+\ v1\.[0-9]+\.[0-9]+\.[0-9]+\ by\ Velk$ ]]; then
    pass "caption carries the version of quorvane.exe's version resource ($title)"
  else fail "caption: $title"; fi
  eval "$(xdotool getwindowgeometry --shell "$win")"
  # Wine's X11 driver without a window manager: the X window is the client area.
  if [[ "${WIDTH}x${HEIGHT}" == 700x473 ]]; then pass "the window's client area is 700x473"
  else fail "client area ${WIDTH}x${HEIGHT}, expected 700x473"; fi
  import -window root "$work/demo.png"
  cp "$work/demo.png" "${QV_E2E_SHOTS:-/tmp}/quorvane-e2e-windows.png" 2>/dev/null
  check_demo_window

  # A double click on the first menu line: the codec is missing, Yes runs its installer and waits
  # for it, then the player starts on the main file, the window still open.
  xdotool mousemove $((inside + 14 + 160)) $((Y + 2 + 60 + 16)) click --repeat 2 --delay 80 1
  if box=$(wait_window '^Quorvane \+$' 100); then
    press "$box" Return
    for _ in $(seq 100); do grep -q "player ran" "$work/demo.log" 2>/dev/null && break; sleep 0.1; done
    log=$(tr -d '\r' <"$work/demo.log" 2>/dev/null)
    if [[ "$log" == *"codec installer ran: --quiet"*"codec installer finished"*"player ran in $windisc"*"arg: --play"*"arg: "*"Video\\feature.avi"* ]]; then
      pass "a double click on a menu line installs the codec and starts the player on the main file"
    else fail "double click on a menu line: run log: $log"; fi
    if xdotool search --onlyvisible --name '^Quorvane \+ v' >/dev/null 2>&1; then pass "the window stays open after the run"
    else fail "the window closed after the feature ran"; fi
  else
    fail "no install question after a double click on a menu line"
  fi
  # "Feature in your player": the video goes to the program its file type is associated with,
  # here the demo player, registered for .avi in this test's prefix. (Wine's HKEY_CLASSES_ROOT is
  # the machine's classes; Windows would merge in the user's own.)
  rm -f "$work/demo.log"
  wine reg add 'HKLM\Software\Classes\.avi' /ve /d QuorvaneTests.Video /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Classes\QuorvaneTests.Video\shell\open\command' /ve \
    /d "\"${windisc}Players\\demoplayer.exe\" --associated \"%1\"" /f >/dev/null 2>&1
  xdotool mousemove $((inside + 14 + 160)) $((Y + 2 + 180 + 16)) click --repeat 2 --delay 80 1
  for _ in $(seq 100); do grep -q "player ran" "$work/demo.log" 2>/dev/null && break; sleep 0.1; done
  log=$(tr -d '\r' <"$work/demo.log" 2>/dev/null)
  if [[ "$log" == *"player ran in $windisc"*"arg: --associated"*"arg: "*"Video\\feature.avi"* ]]; then
    pass "a feature in your player opens the video with the program associated with its type"
  else fail "feature in your player: run log: $log"; fi
  wine reg delete 'HKLM\Software\Classes\QuorvaneTests.Video' /f >/dev/null 2>&1
  wine reg delete 'HKLM\Software\Classes\.avi' /f >/dev/null 2>&1

  # Closed as the system closes a program's windows (taskkill without /f posts WM_CLOSE to them).
  # Alt+F4 is proven with real input in the toolkit's tests; under Wine's X11 driver without a
  # window manager, xdotool's keys do not make it a close.
  wine taskkill /im quorvane.exe >/dev/null 2>&1
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "the window did not close"; kill "$pid" 2>/dev/null
  elif wait "$pid"; rc=$?; [[ $rc -eq 0 ]]; then pass "closing the window ends the program with exit code 0"
  else fail "the program closed with exit code $rc"; fi
else
  fail "the demo window did not appear"
  kill "$pid" 2>/dev/null
fi

# 3. Windowless runs: Yes installs, waits, plays (exit 0); closing the question any other way
#    refuses (exit 1) and starts nothing.
# A windowless run on a disc whose question is answered Yes: $rc its exit code, $log what the
# demo programs wrote. False when no question came.
windowless_yes() {
  rm -f "$work/demo.log"
  start "$1" /NOGUI
  answer_yes "$work/demo.log"
}
if windowless_yes "$disc"; then
  if [[ $rc -eq 0 && "$log" == *"codec installer finished"*"player ran in $windisc"*"arg: --play"* ]]; then
    pass "windowless run with Yes installs, waits and plays, exit code 0"
  else fail "windowless run with Yes: exit code $rc, run log: $log"; fi
else
  fail "no install question in the windowless run"
fi
rm -f "$work/demo.log"
start "$disc" /nogui
if box=$(wait_window '^Quorvane \+$' 600); then
  press "$box" Escape  # closing the question any way but Yes refuses
  if report=$(wait_window '^Application Error$' 600); then
    press "$report" Return
    wait "$pid"; rc=$?
    if [[ $rc -eq 1 && ! -e "$work/demo.log" ]]; then pass "a refused installation ends the windowless run with exit code 1, nothing started"
    else fail "windowless run refused: exit code $rc, run log: $(cat "$work/demo.log" 2>/dev/null)"; fi
  else
    fail "no failure report after the refused installation"
    kill "$pid" 2>/dev/null
  fi
else
  fail "no install question in the refused windowless run"
  kill "$pid" 2>/dev/null
fi

# 4. A main file whose name is shell syntax of both systems' interpreters reaches the player as
#    the one name it is, and nothing of it runs.
odd="$work/odd"
make_disc "$odd" n
name='a&b ^c %PATH% ;$(touch y)`touch z`'"'"'.avi'
cp "$odd/Video/feature.avi" "$odd/Video/$name"
awk -v n="$name" '!done && /^MainFile=Video.feature\.avi/ { print "MainFile=Video\\" n; done = 1; next } { print }' \
  "$src/examples/demo-disc/quorvane.ini" >"$odd/quorvane.ini"
if windowless_yes "$odd"; then
  if [[ $rc -eq 0 ]] && grep -qxF "arg: N:Video\\$name" <<<"$log" &&
    [[ -z "$(find "$odd" "$work" -maxdepth 1 \( -name y -o -name z -o -name b \) -print -quit)" ]]; then
    pass "a main file named with shell syntax reaches the player as one name, and nothing of it runs"
  else fail "main file with shell syntax: exit code $rc, run log: $(cat "$work/demo.log" 2>/dev/null)"; fi
else
  fail "no install question in the windowless run with a main file named with shell syntax"
fi

# 5. An installer that never ends: the window is waited with, goes on lighting its lines under
#    the pointer, and closes; the player is not started afterwards.
hang="$work/hang"
make_disc "$hang" o
cp "$build/tests/launcher_recorder.exe" "$hang/Installers/never-ends.exe"
printf '%s\n%s\n' "$(winepath -w "$work/never-ends.log")" 3600000 >"$hang/Installers/never-ends.exe.txt"
sed -i 's/^File=install-democodec.exe/File=never-ends.exe/' "$hang/Definitions/democodec.ini"
rm -f "$work/demo.log"
start "$hang"
if win=$(wait_window '^Quorvane \+ v' 600); then
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$win")"
  inside=$((X + 362))
  xdotool mousemove $((inside + 14 + 160)) $((Y + 2 + 60 + 16)) click --repeat 2 --delay 80 1
  if box=$(wait_window '^Quorvane \+$' 100); then
    # Yes by a click: here Wine's X11 driver without a window manager at times leaves Return
    # unanswered though the box shows the focus on its Yes button.
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/BOX_/')"
    xdotool mousemove $((BOX_X + BOX_WIDTH * 102 / 270)) $((BOX_Y + BOX_HEIGHT * 94 / 114)) click 1
    # Under Wine's X11 driver the window paints again only some seconds after a console program
    # started (about 2.5 s here, while Wine brings up the program's console window), so the line
    # is given up to 10 s to light.
    xdotool mousemove $((inside + 14 + 160)) $((Y + 2 + 100 + 16))
    for _ in $(seq 20); do
      sleep 0.5
      white=$(count_colour '#FFFFFF' "320x32+$((inside + 14))+$((Y + 102))")
      [[ ${white:-0} -gt 50 ]] && break
    done
    if [[ ${white:-0} -gt 50 ]] && pgrep -f 'never-ends\.exe' >/dev/null; then
      pass "while an installer that never ends is waited for, a menu line lights under the pointer"
    else
      fail "during the installer's wait: ${white:-0} white pixels, installer running: $(pgrep -f 'never-ends\.exe')"
      import -window root "${QV_E2E_SHOTS:-/tmp}/quorvane-e2e-windows-wait.png" 2>/dev/null
    fi
    # Asked again if the window is still shown after 5 s: once, on a loaded machine, the program
    # was still there after the first request, and the log says so when a second was needed.
    closing=$(wine taskkill /im quorvane.exe 2>&1)
    for tenth in $(seq 150); do
      kill -0 "$pid" 2>/dev/null || break
      if [[ $tenth -eq 50 ]] && xdotool search --onlyvisible --name '^Quorvane \+ v' >/dev/null 2>&1; then
        echo "NOTE: the window was still shown 5 s after the first close request ($closing); asked again"
        closing=$(wine taskkill /im quorvane.exe 2>&1)
      fi
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      shown=$(xdotool search --onlyvisible --name '^Quorvane \+ v' 2>/dev/null | wc -l)
      fail "the program did not end during the installer's wait ($shown windows shown); taskkill: $closing"
      kill "$pid" 2>/dev/null
    elif wait "$pid"; rc=$?; [[ $rc -eq 0 && ! -e "$work/demo.log" ]]; then
      pass "the window closes during the wait with exit code 0, and the player is not started"
    else fail "closed during the installer's wait: exit code $rc, run log: $(cat "$work/demo.log" 2>/dev/null)"; fi
  else
    fail "no install question on the disc whose installer never ends"
  fi
  wine taskkill /f /im never-ends.exe >/dev/null 2>&1
else
  fail "the window of the disc whose installer never ends did not appear"
  kill "$pid" 2>/dev/null
fi

# 6. quorvane-check.exe, started elsewhere, reads the disc as the launcher started in its root
#    does: everything found, the player of the .NT twin.
(cd "$work" && exec wine "$build/quorvane-check.exe" "$windisc" >"$work/check.raw" 2>/dev/null)
rc=$?
tr -d '\r' <"$work/check.raw" >"$work/check.log"
if [[ $rc -eq 0 ]] && grep -qF 'program Players\demoplayer.exe, folder Players\' "$work/check.log" && ! grep -q '^error' "$work/check.log"; then
  pass "quorvane-check.exe from another folder finds the whole disc and the Windows player"
else fail "quorvane-check.exe (exit code $rc): $(cat "$work/check.log")"; fi

# 7. Nothing was written in the disc's folder.
snapshot "$disc" >"$work/after"
if cmp -s "$work/before" "$work/after"; then pass "nothing was written on the disc"
else fail "the disc changed: $(diff "$work/before" "$work/after" | head -n5)"; fi

for drive in "${drives[@]}"; do rm -f "$WINEPREFIX/dosdevices/$drive:"; done
echo "$passes passed, $failures failed"
[[ $failures -eq 0 ]]
