#!/usr/bin/env bash
# Set-up, build and start Kivaro. The program runs in a working folder outside the build
# folder (default ~/Kivaro, or $KIVARO_HOME), so a clean rebuild loses no data.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build-run" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_BENCH=OFF
cmake --build "$here/build-run" --target kivaro
work="${KIVARO_HOME:-$HOME/Kivaro}"
bash "$here/scripts/lay_out_resources.sh" "$here/build-run" "$work"
cd "$work"
exec "$here/build-run/src/kivaro" "$@"
