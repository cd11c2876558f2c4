# Sourced by the Wine test scripts: the environment of one test session.
# PELLION_WINE_STATE is the session's state folder inside the build folder.
: "${PELLION_WINE_STATE:?PELLION_WINE_STATE must name the Wine state folder}"
export WINEPREFIX="$PELLION_WINE_STATE/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: their install prompts would wait on the display forever.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -f "$PELLION_WINE_STATE/display" ]; then
    DISPLAY=$(cat "$PELLION_WINE_STATE/display")
    export DISPLAY
else
    unset DISPLAY
fi
# The loader of the build under test (PELLION_WINE_BITS, set by CTest): the
# 32-bit one runs the shipped i686 programs in the 64-bit prefix as Windows
# runs them, under WOW64; the 64-bit one runs the x86-64 build of the same
# sources on machines that cannot run 32-bit code.
if [ "${PELLION_WINE_BITS:-64}" = 32 ]; then
    PELLION_WINE=/usr/lib/wine/wine
    [ -x "$PELLION_WINE" ] || PELLION_WINE=$(command -v wine)
else
    PELLION_WINE=/usr/lib/wine/wine64
    [ -x "$PELLION_WINE" ] || PELLION_WINE=$(command -v wine64 || command -v wine)
fi
export PELLION_WINE
# The registry view the engine under test reads without asking for one: the
# 32-bit view for the shipped i686 build (WOW64 redirects HKLM\Software), the
# 64-bit view for the x86-64 build. "reg ... $PELLION_REG_VIEW" writes where it looks.
PELLION_REG_VIEW=/reg:${PELLION_WINE_BITS:-64}
export PELLION_REG_VIEW
