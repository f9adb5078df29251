#!/usr/bin/env bash
# Builds the program, creates Database/data.mdb here on first run (unless Database/server.conf
# names a server), and starts it on the shop in this folder (the installed program keeps its shop
# in the user's data folder instead).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target carwash carwash-initdb
# A desk of a server shop (Database/server.conf) needs no file of its own.
if [ ! -f Database/data.mdb ] && [ ! -f Database/server.conf ]; then
  "$root/build/bin/carwash-initdb" "$PWD"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "没有图形显示。请在桌面中运行，或者：xvfb-run -a ./run.sh" >&2
  echo "No display. Run it on a desktop, or: xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec "$root/build/bin/carwash" --shop "$PWD" "$@"
