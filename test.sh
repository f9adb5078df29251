#!/usr/bin/env bash
# Builds everything and runs every test through CTest on the offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build"
export QT_QPA_PLATFORM=offscreen
# The tests must not find a running copy of the program.
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
# Every test runs once per engine; the server's runs use a throwaway PostgreSQL cluster.
pgdir="$(mktemp -d /tmp/carwash-pg.XXXXXX)"
trap '"$root/scripts/pg-test-cluster" stop "$pgdir"' EXIT
CARWASH_TEST_PG="$("$root/scripts/pg-test-cluster" start "$pgdir")"
export CARWASH_TEST_PG
cd "$root/build"
ctest --output-on-failure "$@"
