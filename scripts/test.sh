#!/usr/bin/env bash
# Set-up, build and run every test headless: the normal build, its Windows-only branches
# compiled by the MinGW-w64 cross compiler, the run command started offscreen, the sanitizer
# build, a short bounded run of each fuzz target, with a CUPS queue for the print tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
bash "$here/scripts/setup.sh" --test
export QT_QPA_PLATFORM=offscreen

bash "$here/scripts/cups_setup.sh" || { echo "CUPS set-up failed"; exit 1; }

echo "== build and test"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$here/build" -j "$jobs"

echo "== Windows branches (MinGW-w64, syntax only)"
bash "$here/scripts/check_windows_build.sh" "$here/build"

ctest --test-dir "$here/build" -j "$jobs" --output-on-failure

# A test that depends on the day, the locale or the time zone fails here on any day of the
# year: once more on 1 January just after midnight with the clock running (libfaketime does
# not mix with the sanitizer build), and once under a decimal-comma locale at UTC+10:30.
echo "== the same tests on 1 January"
faketime_lib=$(dpkg -L libfaketime | grep -m1 '/libfaketime\.so\.1$')
FAKETIME="@$(date +%Y)-01-01 00:00:30" LD_PRELOAD="$faketime_lib" \
  ctest --test-dir "$here/build" -j "$jobs" --output-on-failure --schedule-random
echo "== the same tests under de_DE.UTF-8 at UTC+10:30"
LC_ALL=de_DE.UTF-8 TZ=Australia/Adelaide \
  ctest --test-dir "$here/build" -j "$jobs" --output-on-failure --schedule-random

echo "== run command"
bash "$here/scripts/check_run.sh"

echo "== sanitizer build and test"
# Qt's platform plugin keeps a few objects until exit; leaks are not what this build hunts.
# Test discovery runs the binaries at build time, so the options hold for the build too.
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON -DKIV_BUILD_BENCH=OFF
cmake --build "$here/build-asan" -j "$jobs"
ctest --test-dir "$here/build-asan" -j "$jobs" --output-on-failure

echo "== fuzz targets (bounded)"
CC=clang CXX=clang++ cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIV_BUILD_FUZZ=ON -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_BENCH=OFF
cmake --build "$here/build-fuzz" -j "$jobs"
for f in "$here"/build-fuzz/fuzz/fuzz_*; do
  [[ -f "$f" && -x "$f" ]] || continue
  name=$(basename "$f")
  corpus="$here/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [[ -d "$corpus" ]] && cp -r "$corpus/." "$work/"
  echo "-- $name"
  "$f" -max_total_time="${KIV_FUZZ_SECONDS:-30}" -rss_limit_mb=2048 -print_final_stats=1 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done
echo "all tests passed"
