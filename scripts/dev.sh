#!/usr/bin/env bash
# Sets up a Debian 12 machine for Lettrova, builds it, and then opens the window ("run") or runs
# every test ("test"). Installs only what is missing, so a second call is quick.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

action=${1:-run}
build_dir=${LETTROVA_BUILD_DIR:-build}

packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev fonts-liberation
          xvfb xauth xdotool python3 clang libclang-rt-14-dev time parallel)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B "$build_dir" -DLETTROVA_WERROR=$werror >/dev/null
cmake --build "$build_dir" -j"$(nproc)"

case "$action" in
  run)
    exec "$build_dir/bin/lettrova"
    ;;
  test)
    ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
    # The same tests again with AddressSanitizer and UndefinedBehaviorSanitizer, plus the
    # bounded fuzzing, in a clang build of the core and the tests (no window).
    asan_dir=${build_dir}-asan
    CXX=clang++ cmake -S . -B "$asan_dir" -DLETTROVA_WERROR=$werror -DLETTROVA_SANITIZE=ON \
      -DLETTROVA_FUZZ=ON -DLETTROVA_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build "$asan_dir" -j"$(nproc)"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir "$asan_dir" --output-on-failure -j"$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
