#!/usr/bin/env bash
# Prints which Windows build the Windows-side tests run against: "win32" (the
# shipped i686 programs) where this machine runs 32-bit code, "wine" (the
# x86-64 build of the same sources) where it does not. Wine's 32-bit loader is
# itself an i386 program, so whether it starts answers the question; a kernel
# without 32-bit support refuses it with "Exec format error".
# WINDOWS_TESTS=win32|wine in the environment overrides the answer.
case "${WINDOWS_TESTS:-}" in
    win32|wine) echo "$WINDOWS_TESTS"; exit 0 ;;
esac
loader=/usr/lib/wine/wine
if [ -x "$loader" ] && "$loader" --version >/dev/null 2>&1; then
    echo win32
else
    echo wine
fi
