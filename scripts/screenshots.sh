#!/usr/bin/env bash
# Makes the user guide's pictures: the real program's windows on the demo
# show, on a virtual X screen (Xvfb), driven by keys through the X server
# (xdotool) and grabbed from the screen (ffmpeg's x11grab). Builds what it
# needs first (tessaly, VXPremote and the demo show; quick when up to date).
# Takes under a minute.
#
# usage: scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]   (build, docs/images)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/images}

# One virtual screen for every picture, without a window manager: windows sit
# where the program puts them and have no frames.
if [ -z "${TESSALY_SCREENSHOTS_XVFB:-}" ]; then
    for tool in xvfb-run xdotool ffmpeg; do
        command -v "$tool" >/dev/null ||
            { echo "$0: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
    done
    [ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] ||
        { echo "$0: $build is not a build folder (make build)" >&2; exit 1; }
    cmake --build "$build" --target tessaly VXPremote demo_show user_guide icons >/dev/null
    export TESSALY_SCREENSHOTS_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" "$0" "$build" "$out"
fi
export QT_QPA_PLATFORM=xcb
# No desktop settings of the machine's own change the look.
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
bin=$build/app/tessaly

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# The demo show in a scratch folder: opening a show writes backups beside it.
cp "$build"/demo/demo.cue "$build"/demo/*.wav "$work"/
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"

# settings KEY=VALUE...: a fresh settings file with the window in the
# screen's top-left corner and every listening port chosen by the system.
settings() {
    {
        echo "[Settings]"
        echo "Top=0"
        echo "Left=0"
        echo "Width=1100"
        echo "Height=720"
        echo "OSCListen=0"
        echo "NetPort=0"
        echo "NetVideo=0"
        echo "LightServerPort=0"
        echo "WebSocketPort=0"
        echo "Logging=1"
        echo "OutputMeters=1"
        for kv in "$@"; do echo "$kv"; done
    } >"$work/tessaly.ini"
}

# start: tessaly on the demo show; waits until its window is up with the
# first cue armed, and gives it the keyboard.
start() {
    rm -f "$work/LogFile.txt"
    "$bin" --batch --settings "$work/tessaly.ini" --audio null "$work/demo.cue" \
        >"$work/tessaly.out" 2>&1 &
    pid=$!
    window=$(timeout 30 xdotool search --sync --name "Tessaly Premium Plus - using" | head -1)
    for _ in $(seq 100); do
        grep -q "Parsing Cue 1" "$work/LogFile.txt" 2>/dev/null && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$window"
    # The pointer out of the pictures.
    xdotool mousemove 1279 899
    sleep 0.7
}

stop() {
    kill "$pid"
    wait "$pid" || true
    pid=
}

# shot NAME [WINDOW]: a PNG of the window (the main window when none is named).
shot() {
    local id=${2:-$window} geometry x y w h
    geometry=$(xdotool getwindowgeometry --shell "$id")
    x=$(sed -n 's/^X=//p' <<<"$geometry")
    y=$(sed -n 's/^Y=//p' <<<"$geometry")
    w=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    ffmpeg -loglevel error -y -f x11grab -video_size "${w}x${h}" -i "$DISPLAY+$x,$y" \
        -frames:v 1 "$out/$1.png"
    echo "$out/$1.png"
}

# A window of the program with this title, once it shows.
waitWindow() {
    timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -1
}

# The main window on the demo show, the first cue selected.
settings
start
shot main-window
# The show running: GO on the first cue, which fades in, and a second later
# GO on the wait cue the Play key moved to.
xdotool key Return
sleep 1
xdotool key Return
sleep 1
shot running
stop

# The cue edit dialog on the first cue, and the Defaults dialog.
settings
start
xdotool key ctrl+e
dialog=$(waitWindow "^Edit an existing Cue")
sleep 0.5
shot cue-edit "$dialog"
xdotool key Escape
sleep 0.3
stop

# The dark and black colour schemes.
for scheme in 1:dark 2:black; do
    settings "DarkColor=${scheme%%:*}"
    start
    shot "scheme-${scheme#*:}"
    stop
done

# The phone remote: the page VXPremote serves, in a phone-sized Chromium
# window on the same screen, connected to tessaly running the demo show. The page
# reaches tessaly on its fixed WebSocket port, 62002: skipped when another
# program holds it.
if ! command -v chromium >/dev/null; then
    echo "$0: no chromium: no picture of the phone remote" >&2
elif ss -ltn 2>/dev/null | grep -q ':62002 '; then
    echo "$0: port 62002 is taken: no picture of the phone remote" >&2
else
    settings "WebSocketPort=62002" "WebRemoteServerAtStart=1"
    start
    "$build/app/VXPremote" --settings "$work/VXPremote.ini" --port 0 >"$work/remote.out" 2>&1 &
    remote=$!
    url=
    for _ in $(seq 50); do
        url=$(grep -o 'http://[^ ]*' "$work/remote.out" || true)
        [ -n "$url" ] && break
        sleep 0.1
    done
    chromium --no-sandbox --test-type --disable-gpu --no-first-run --hide-scrollbars \
        --user-data-dir="$work/chromium" --window-position=0,0 --window-size=390,740 \
        --app="$url" >/dev/null 2>&1 &
    browser=$!
    # The page connects half a second after it loads, then asks for the list.
    for _ in $(seq 100); do
        grep -q "WSConnected" "$work/LogFile.txt" && break
        sleep 0.1
    done
    sleep 1.5
    ffmpeg -loglevel error -y -f x11grab -video_size 390x740 -i "$DISPLAY+0,0" \
        -frames:v 1 "$out/phone-remote.png" && echo "$out/phone-remote.png"
    kill "$browser" "$remote"
    wait "$browser" "$remote" || true
    stop
fi
