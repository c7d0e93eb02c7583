#!/usr/bin/env bash
# Saves PNGs of the main window on the demo show for reviewing the look: one
# per colour scheme (Light, Dark, Black) and one per run mode (0..5). Builds
# nothing: give it a build folder in which the tessaly and demo_show targets
# are built. Runs under Xvfb (xvfb-run), so it needs no display of its own.
#
# usage: scripts/screenshots.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: BUILD_DIR/screenshots)
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
out=${2:-$build/screenshots}
bin=$build/app/tessaly
demo=$build/demo

[ -x "$bin" ] || { echo "$0: no $bin (build the tessaly target)" >&2; exit 1; }
[ -f "$demo/demo.cue" ] || { echo "$0: no $demo/demo.cue (build the demo_show target)" >&2; exit 1; }

# One virtual screen for every shot.
if [ -z "${TESSALY_SCREENSHOTS_XVFB:-}" ]; then
    command -v xvfb-run >/dev/null ||
        { echo "$0: xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }
    export TESSALY_SCREENSHOTS_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x900x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The demo show in a scratch folder: opening a show writes backups beside it.
cp "$demo"/*.cue "$demo"/*.wav "$work"/ 2>/dev/null || cp "$demo"/* "$work"/
rm -f "$work"/demo[0-9]*.cue

# shot NAME KEY=VALUE...: a fresh settings file with these keys, one PNG.
shot() {
    local name=$1
    shift
    local ini=$work/$name.ini
    {
        echo "[Settings]"
        echo "Top=0"
        echo "Left=0"
        echo "Width=1100"
        echo "Height=720"
        for kv in "$@"; do echo "$kv"; done
    } >"$ini"
    rm -f "$out/$name.png"
    if ! timeout 60 "$bin" --settings "$ini" --audio null --batch --screenshot "$out/$name.png" \
        "$work/demo.cue" >"$work/$name.log" 2>&1 || [ ! -s "$out/$name.png" ]; then
        echo "$0: no picture for $name:" >&2
        cat "$work/$name.log" >&2
        return 1
    fi
    echo "$out/$name.png"
}

status=0
shot scheme-light DarkColor=0 || status=1
shot scheme-dark DarkColor=1 || status=1
shot scheme-black DarkColor=2 || status=1
for mode in 0 1 2 3 4 5; do
    shot runmode-$mode Runmode=$mode || status=1
done
exit $status
