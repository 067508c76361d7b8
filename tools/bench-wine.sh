#!/usr/bin/env bash
# Measures what vkgate's hooks add to a window activation under Wine:
# builds the mingw preset's benchmark (bench/wine) and runs it on a private
# display (tools/wine-env.sh). Arguments go to the program, e.g.
#   tools/bench-wine.sh --rounds 9 --activations 4000
#   tools/bench-wine.sh --32 --rounds 9      (32-bit programs, vkgate32.dll)
#   tools/bench-wine.sh --hosts --rounds 15  (both real hook hosts against both
#                                             hosts with empty libraries)
#   tools/bench-wine.sh --storm --seconds 20 (an activation storm over several
#                                             programs, per set of hosts)
#   tools/bench-wine.sh --storm32 ...         (the same with 32-bit programs)
# --hosts and --storm first fill bench/wine/hosts/ with the host folders the
# programs start their hosts from: vkgate (both hosts, vkgate.dll and
# vkgate32.dll), empty (both hosts, the empty hook libraries under vkgate's
# names), only64 and only32 (one host with its vkgate library).
# The build directory can be changed with VK_BENCH_BUILD (default build/mingw,
# configured with the mingw preset when it is not there yet).
set -u -o pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VK_BENCH_BUILD:-$ROOT/build/mingw}"
JOBS="$(nproc 2>/dev/null || echo 2)"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
fi
# The host folders of --hosts and --storm (see above), and the 32-bit storm
# beside the 64-bit one.
stage_hosts() {
  local hosts="$BUILD/bench/wine/hosts" h64="$BUILD/hookhost/win32/vkhook64.exe"
  local h32="$BUILD/win32/hookhost/win32/vkhook32.exe" g64="$BUILD/gate/win32/vkgate.dll"
  local g32="$BUILD/win32/gate/win32/vkgate32.dll" e64="$BUILD/bench/wine/empty_hooks.dll"
  local e32="$BUILD/win32/bench/wine/empty_hooks32.dll"
  rm -rf "$hosts" && mkdir -p "$hosts/vkgate" "$hosts/empty" "$hosts/only64" "$hosts/only32" || return 1
  cp "$h64" "$h32" "$g64" "$g32" "$hosts/vkgate/" &&
    cp "$h64" "$h32" "$hosts/empty/" && cp "$e64" "$hosts/empty/vkgate.dll" &&
    cp "$e32" "$hosts/empty/vkgate32.dll" &&
    cp "$h64" "$g64" "$hosts/only64/" && cp "$h32" "$g32" "$hosts/only32/" &&
    cp "$BUILD/win32/bench/wine/vk_storm_bench32.exe" "$BUILD/bench/wine/"
}

# --32 first: the 32-bit program, vkgate32.dll against a 32-bit empty hook
# library, built by the 32-bit half of the build (target vk32).
if [ "${1:-}" = "--32" ]; then
  shift
  cmake --build "$BUILD" -j "$JOBS" --target vk32 || exit 1
  DIR="$BUILD/win32/bench/wine"
  PROGRAM=vk_activation_bench32.exe
elif [ "${1:-}" = "--hosts" ] || [ "${1:-}" = "--storm" ] || [ "${1:-}" = "--storm32" ]; then
  # The 32-bit storm runs beside the 64-bit one, where the host folders are.
  case "$1" in
    --hosts) PROGRAM=vk_hosts_bench.exe ;;
    --storm) PROGRAM=vk_storm_bench.exe ;;
    *) PROGRAM=vk_storm_bench32.exe ;;
  esac
  shift
  cmake --build "$BUILD" -j "$JOBS" --target vk_hosts_bench vk_storm_bench vkhook64 vkgate vk32 ||
    exit 1
  stage_hosts || exit 1
  DIR="$BUILD/bench/wine"
else
  cmake --build "$BUILD" -j "$JOBS" --target vk_activation_bench || exit 1
  DIR="$BUILD/bench/wine"
  PROGRAM=vk_activation_bench.exe
fi

# shellcheck source=tools/wine-env.sh
source "$ROOT/tools/wine-env.sh" || exit 1
cd "$DIR" || exit 1
"$WINE" "$PROGRAM" "$@" </dev/null
rc=$?
vk_wine_cleanup
exit $rc
