# Shared set-up of the two README commands: packages, builds, the display and Wine.
# Sourced by scripts/test and scripts/run; expects $ROOT (the checkout).

QUILLON_PACKAGES="cmake ninja-build g++ gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine wine64 xvfb xauth fonts-wine zlib1g-dev
 libz-mingw-w64-dev googletest clang clang-format libclang-rt-14-dev libbenchmark-dev lrzsz"

say() { printf '\033[1m==> %s\033[0m\n' "$*"; }

# Installs the Debian packages that are missing (nothing when all are there).
ensure_packages() {
    missing=""
    for p in $QUILLON_PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    say "installing:$missing"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
}

# configure_and_build <preset> [targets...]: configures a new build folder, and again whenever
# $QUILLON_CMAKE_ARGS holds cache settings (-DQUILLON_WERROR=ON); builds with $QUILLON_JOBS jobs
# when that is set.
configure_and_build() {
    preset=$1
    shift
    if [ ! -f "$ROOT/build/$preset/build.ninja" ] || [ -n "${QUILLON_CMAKE_ARGS:-}" ]; then
        # shellcheck disable=SC2086 # the settings are separate words
        cmake --preset "$preset" -S "$ROOT" ${QUILLON_CMAKE_ARGS:-} \
            >"$ROOT/build/$preset.configure.log" 2>&1 ||
            { cat "$ROOT/build/$preset.configure.log"; return 1; }
    fi
    parallel=""
    [ -n "${QUILLON_JOBS:-}" ] && parallel="--parallel $QUILLON_JOBS"
    # shellcheck disable=SC2086 # empty or two words
    if [ $# -gt 0 ]; then
        cmake --build "$ROOT/build/$preset" $parallel --target "$@"
    else
        cmake --build "$ROOT/build/$preset" $parallel
    fi
}

# Starts Xvfb on a free display unless one is set; exports DISPLAY. Must run before Wine starts,
# because the wineserver keeps the display it was started with.
QUILLON_XVFB_PID=""
start_xvfb() {
    n=91
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    QUILLON_XVFB_PID=$!
    i=0
    while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    export DISPLAY=":$n"
}

# Keeps one wineserver for the whole run: programs then start in a fraction of a second, and
# Wine's helpers do not hold ctest's output pipe open.
start_wine() {
    build=$1
    export WINEPREFIX="$build/wineprefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv=d"
    "$build/wine-run" cmd /c exit >/dev/null 2>&1 # makes the prefix once
    map_memory_cards "$build"
    # The server prints its objects whenever a terminal it opened for a COM port hangs up (each
    # pseudo-terminal port at its end): that goes to a log, not into the run's output.
    wineserver -p >"$build/wineserver.log" 2>&1
    "$build/wine-run" wineboot >/dev/null 2>&1
}

# Two removable drives for the memory-card pages: M: on memory-cards/card-m (labelled CARD) and N:
# on memory-cards/card-n (no label). Wine takes a drive's type when the server starts and sees the
# link, so the server is restarted after the links and types are set.
map_memory_cards() {
    build=$(cd "$1" && pwd)
    export QUILLON_MEMORY_CARDS="$build/memory-cards"
    mkdir -p "$QUILLON_MEMORY_CARDS/card-m"
    printf 'CARD' >"$QUILLON_MEMORY_CARDS/card-m/.windows-label"
    ln -sfn "$QUILLON_MEMORY_CARDS/card-m" "$WINEPREFIX/dosdevices/m:"
    mkdir -p "$QUILLON_MEMORY_CARDS/card-n"
    ln -sfn "$QUILLON_MEMORY_CARDS/card-n" "$WINEPREFIX/dosdevices/n:"
    if ! grep -q '^"n:"="floppy"' "$WINEPREFIX/system.reg" 2>/dev/null; then
        for letter in m: n:; do
            "$build/wine-run" reg add 'HKLM\Software\Wine\Drives' /v $letter /d floppy /f \
                >/dev/null 2>&1
        done
    fi
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
}

stop_all() {
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
    if [ -n "$QUILLON_XVFB_PID" ]; then
        kill "$QUILLON_XVFB_PID" >/dev/null 2>&1 || true
        wait "$QUILLON_XVFB_PID" 2>/dev/null || true
    fi
}
