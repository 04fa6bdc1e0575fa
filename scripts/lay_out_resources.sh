#!/usr/bin/env bash
# Copies the program's resources (ico/, manual_img/) into a working folder, keeping
# whatever the user already has there.
set -euo pipefail
build="$1"
work="$2"
mkdir -p "$work"
for d in ico manual_img; do
  if [[ -d "$build/resources/$d" ]]; then
    mkdir -p "$work/$d"
    cp -rn "$build/resources/$d/." "$work/$d/"
  fi
done
