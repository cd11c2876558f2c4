# Sourced by the Windows-side benchmarks after setting `build` and `here`:
# picks the Windows build this machine runs (the shipped i686 programs where it
# runs 32-bit code, else the x86-64 build) and a Wine session. Under CTest (a
# smoke run) the test session is used as it is; otherwise the benchmark starts
# its own (BENCH_OWN_STATE, default build/bench-wine) and stops it on exit
# (bench_stop).
# Under CTest the build under test is given (PELLION_BIN, PELLION_WINE_BITS).
if [ -n "${PELLION_BIN:-}" ]; then
    bin=$PELLION_BIN
    windows_build=$(basename "$(dirname "$bin")")
else
    windows_build=$("$here/tools/windows_tests_build.sh")
    bin=$build/$windows_build/bin
    if [ "$windows_build" = win32 ]; then
        export PELLION_WINE_BITS=32
    else
        export PELLION_WINE_BITS=64
    fi
fi
own_session=false
if [ -z "${PELLION_WINE_STATE:-}" ]; then
    export PELLION_WINE_STATE=${BENCH_OWN_STATE:-$build/bench-wine}
    "$here/tests/wine/session" start "$PELLION_WINE_STATE" >/dev/null
    own_session=true
fi
. "$here/tests/wine/env.sh"
echo "Windows build: $windows_build ($bin)"

bench_stop() {
    if $own_session; then
        "$here/tests/wine/session" stop "$PELLION_WINE_STATE" >/dev/null
    fi
}

windows_path() {
    "$PELLION_WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'
}
