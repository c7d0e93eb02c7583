#!/usr/bin/env bash
# Installs every Debian package Tessaly needs to build, run and test.
# Safe to run any number of times: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-serialport-dev qt6-httpserver-dev
  libqt6opengl6-dev qt6-qpa-plugins libmpv-dev libgl1-mesa-dri
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev ffmpeg
  libsoundtouch-dev portaudio19-dev libasound2-dev
  libfluidsynth-dev timgm6mb-soundfont
  libcdio-paranoia-dev librtmidi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-xserver-utils libxcb1-dev jackd2 fonts-dejavu-core
  chromium
  # make package: CPack's Debian packages (dpkg-shlibdeps), and their checks
  dpkg-dev lintian appstream
)
# Node.js: some machines carry a Node.js build that bundles npm and conflicts
# with Debian's npm package; take Debian's only when no npm is on the PATH.
command -v npm >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks about real-time priority; answer "no" ahead of time.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections || true
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web remote's browser tests drive Chromium with playwright-core (npm),
# pinned in the lock file; installed again only when the lock file changed.
WEB_E2E="$(cd "$(dirname "$0")/.." && pwd)/tests/webremote/e2e"
if [ -f "$WEB_E2E/package-lock.json" ] &&
   [ "$WEB_E2E/package-lock.json" -nt "$WEB_E2E/node_modules/.package-lock.json" ]; then
  (cd "$WEB_E2E" && npm ci --no-audit --no-fund --loglevel=error)
fi
