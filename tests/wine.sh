# shellcheck shell=bash
# Sourced by the scripts that run the Windows build under wine.
#
# wine's helper processes would keep the standard streams of the first wine call open and hang
# whatever captures them: wine_start starts a persistent wineserver and boots the prefix first,
# with every stream sent elsewhere, in a throw-away prefix with no display. wine_stop ends that
# server and removes that prefix (and only that one: a WINEPREFIX of the caller's is left alone).
d88cut_wine_prefix=""

wine_start() {
    d88cut_wine_prefix=$(mktemp -d /tmp/d88cut-wine-XXXXXX)
    export WINEPREFIX=$d88cut_wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot -i </dev/null >/dev/null 2>&1
}

wine_stop() {
    if [ -n "$d88cut_wine_prefix" ]; then
        WINEPREFIX=$d88cut_wine_prefix wineserver -k >/dev/null 2>&1 || true
        rm -rf "$d88cut_wine_prefix"
        d88cut_wine_prefix=""
    fi
}
