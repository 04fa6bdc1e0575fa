#!/usr/bin/env bash
# Compiles every file of src/ that holds Windows-only code (Q_OS_WIN or _WIN32 branches) with
# the MinGW-w64 cross compiler, syntax only, so that a Windows branch that no longer compiles
# fails here although this machine never builds for Windows. Uses the normal build's flags and
# generated headers: run it after that build.
#   bash scripts/check_windows_build.sh [build folder, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
# The POSIX thread model, as Qt's own MinGW builds: std::async and std::future need it.
cxx=${KIV_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}

command -v "$cxx" >/dev/null || { echo "$cxx is missing: run scripts/setup.sh --test"; exit 1; }
[[ -f "$build/compile_commands.json" ]] || { echo "no $build/compile_commands.json: build first"; exit 1; }

mapfile -t files < <(cd "$here" && grep -rlE '\bQ_OS_WIN|\b_WIN32\b' src --include='*.cpp' --include='*.h' | sort)
if ((${#files[@]} == 0)); then
  echo "no Windows branches in src/"
  exit 0
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One command line a file: its own include folders and defines from the build (a header
# borrows those of a source file beside it), Qt's Windows platform spec in place of Linux's,
# and the defines Qt's Windows builds carry. The compiler itself defines _WIN32, so Qt sees
# Windows.
python3 - "$build/compile_commands.json" "$here" "$logs" "${files[@]}" <<'PY'
import json, os, shlex, sys
db, root, logs, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
entries = {}
for e in json.load(open(db)):
    args = e.get("arguments") or shlex.split(e["command"])
    entries.setdefault(os.path.realpath(os.path.join(e["directory"], e["file"])), args)

def flags(args):
    out, it = [], iter(args[1:])
    for a in it:
        for opt in ("-isystem", "-iquote", "-I", "-D"):
            if a == opt:
                out.append((opt, next(it)))
                break
            if a.startswith(opt):
                out.append((opt, a[len(opt):]))
                break
    kept = []
    for opt, value in out:
        if opt != "-D":
            # Linux's own system headers and platform spec must not stand in for Windows'.
            if value.rstrip("/") in ("/usr/include", "/usr/local/include"):
                continue
            if value.endswith("/mkspecs/linux-g++"):
                value = value[: -len("linux-g++")] + "win32-g++"
        kept += [opt, value]
    return kept

missing = []
for n, rel in enumerate(files):
    path = os.path.realpath(os.path.join(root, rel))
    args = entries.get(path)
    if args is None and path.endswith(".h"):
        folder = os.path.dirname(path)
        args = next((v for k, v in sorted(entries.items()) if os.path.dirname(k) == folder), None)
    if args is None:
        missing.append(rel)
        continue
    # Libraries' own headers (quazip5/, zlib.h...) are found in Linux's folder, but only
    # after every folder of the cross compiler's own, so no Linux system header stands in.
    cmd = flags(args) + ["-idirafter", "/usr/include",
                         "-DUNICODE", "-D_UNICODE", "-DWIN32", "-DMINGW_HAS_SECURE_API=1",
                         "-std=c++17", "-fsyntax-only"]
    if path.endswith(".h"):
        cmd += ["-x", "c++"]
    cmd.append(path)
    with open(os.path.join(logs, "%03d.args" % n), "w") as f:
        f.write(rel + "\n" + "\n".join(cmd) + "\n")
if missing:
    print("no compile command in the build for: " + " ".join(missing))
    sys.exit(1)
PY

compile_one() {
  local args=$1 rel
  local log=${args%.args}.log
  rel=$(head -n 1 "$args")
  mapfile -t cmd < <(tail -n +2 "$args")
  if "$cxx" "${cmd[@]}" >"$log" 2>&1; then
    echo "ok      $rel"
  else
    echo "FAILED  $rel"
    touch "${args%.args}.failed"
  fi
}
export -f compile_one
export cxx
printf '%s\n' "$logs"/*.args | xargs -P "$(nproc)" -I{} bash -c 'compile_one "$1"' _ {}

if compgen -G "$logs/*.failed" >/dev/null; then
  for f in "$logs"/*.failed; do
    echo "== $(head -n 1 "${f%.failed}.args")"
    cat "${f%.failed}.log"
  done
  echo "a Windows branch no longer compiles"
  exit 1
fi
echo "Windows branches compile (${#files[@]} files)"
