#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/run builds the command line with the console and the simulator. Run with stand-ins for
# cmake (which notes its arguments), dpkg-query (every package installed) and the console.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build/app"
printf '#!/bin/sh\necho "$*" >>"%s/cmake.log"\n' "$work" >"$work/bin/cmake"
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$work/build/app/kvt7418-console"
chmod +x "$work/bin/cmake" "$work/bin/dpkg-query" "$work/build/app/kvt7418-console"

PATH="$work/bin:$PATH" KVT_BUILD_DIR="$work/build" "$root/scripts/run" --no-sim

build=$(grep -- "--build $work/build " "$work/cmake.log" || true)
for target in kvt7418-console kvt7418-sim kvt7418-cli; do
  if ! grep -Eq -- "--target( [^ ]+)* $target( |$)" <<<"$build"; then
    echo "scripts/run does not build $target; cmake was asked:" >&2
    cat "$work/cmake.log" >&2
    exit 1
  fi
done
