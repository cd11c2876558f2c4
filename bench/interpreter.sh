#!/usr/bin/env bash
# Script interpreter throughput: statements per second of a loop over
# Mathematics, If and Set Variable, beside the cost of one variable lookup, and
# the expansion of a text with 100 references. It builds its own optimized
# program (the host build carries the sanitizers) from the source lists the
# host build writes (build/host/sources), so it follows the libraries as they
# grow: natively with g++, and, when mingw-w64 and Wine are there, the Windows
# build (x86-64) run under Wine, which also times the loop with the real
# system facts.
#
#   bench/interpreter.sh [BUILD_FOLDER] [ITERATIONS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
iterations=${2:-1000000}
case "$build" in /*) ;; *) build=$root/$build ;; esac
out=$build/bench/interpreter
mkdir -p "$out"
lists=$build/host/sources
[ -f "$lists/engine_script.txt" ] || { echo "configure the host build first (make build)"; exit 1; }
libraries=(common engine_startup engine_script)
extras=(tests/engine/script/script_builder.cpp tests/engine/script/script_fixture.cpp)

# sources KIND...: the listed sources of those kinds in the libraries above.
sources() {
    local kinds="$*"
    for library in "${libraries[@]}"; do
        while read -r kind path; do
            case " $kinds " in *" $kind "*) echo "$path" ;; esac
        done <"$lists/$library.txt"
    done
}

# build COMPILER OUTPUT FLAGS... -- SOURCES...: every source compiled on its own
# (in parallel, through ccache when there is one) into an archive, which the
# benchmark's main file is linked against: only what it uses is pulled in.
build() {
    local compiler=$1 output=$2
    shift 2
    local flags=()
    while [ "$1" != -- ]; do flags+=("$1"); shift; done
    shift
    local objects=$out/$(basename "$output").objects
    rm -rf "$objects" && mkdir -p "$objects"
    local launcher=
    command -v ccache >/dev/null && launcher=ccache
    printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} sh -c \
        'exec '"$launcher"' "$0" "$@" -c "{}" -o "'"$objects"'/$(echo "{}" | tr / _).o"' "$compiler" "${flags[@]}"
    local archiver=ar
    case "$compiler" in *mingw32*) archiver=${compiler%%-g++*}-ar ;; esac
    "$archiver" rcs "$objects/library.a" "$objects"/*.o
    echo "$objects/library.a"
}

flags=(-std=c++20 -O2 -DNDEBUG -I"$root" -I"$root/tests/engine/script")
native_sources=($(sources portable) "${extras[@]/#/$root/}")
library=$(build g++ "$out/interpreter_bench" "${flags[@]}" -- "${native_sources[@]}")
g++ "${flags[@]}" "$root/bench/interpreter_bench.cpp" "$library" -pthread -o "$out/interpreter_bench"
echo "== native"
"$out/interpreter_bench" "$iterations"

mingw=x86_64-w64-mingw32-g++-posix
if command -v "$mingw" >/dev/null && { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null; }; then
    windows_flags=("${flags[@]}" -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0601)
    windows_sources=($(sources portable windows) "${extras[@]/#/$root/}")
    library=$(build "$mingw" "$out/interpreter_bench.exe" "${windows_flags[@]}" -- "${windows_sources[@]}")
    "$mingw" "${windows_flags[@]}" "$root/bench/interpreter_bench.cpp" "$library" -static \
        -lshell32 -lole32 -luuid -lcomctl32 -ladvapi32 -luser32 -lgdi32 -o "$out/interpreter_bench.exe"
    # This program is an x86-64 build: the 64-bit loader, in the test
    # session's prefix when one is running (a smoke run), else in our own.
    export PELLION_WINE_BITS=64
    if [ -z "${PELLION_WINE_STATE:-}" ]; then
        PELLION_WINE_STATE=$out/wine
        mkdir -p "$PELLION_WINE_STATE"
    fi
    . "$root/tests/wine/env.sh"
    unset DISPLAY
    echo "== wine"
    "$PELLION_WINE" "$out/interpreter_bench.exe" "$iterations" | tr -d '\r'
fi
