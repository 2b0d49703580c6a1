#!/usr/bin/env bash
# Sets up the machine for Lettrova, builds it, and then opens the window ("run") or runs every
# test and checks the Debian package ("test"). Installs only what is missing, so a second call is
# quick. Knows apt (Debian, Ubuntu), dnf (Fedora), pacman (Arch) and zypper (openSUSE); elsewhere
# it prints what is needed and the plain CMake commands.
#
# "run" installs and builds only what the window needs: no sanitizer toolchain, no tests, no man
# pages, only the lettrova target.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

action=${1:-run}
build_dir=${LETTROVA_BUILD_DIR:-build}
case "$action" in
  run | test) ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

if command -v apt-get >/dev/null && command -v dpkg-query >/dev/null; then
  manager=apt
  run_packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
                fonts-liberation python3)
  test_packages=(xvfb xauth xdotool clang libclang-rt-14-dev time scdoc man-db
                 desktop-file-utils appstream dpkg-dev file parallel)
elif command -v dnf >/dev/null; then
  manager=dnf
  run_packages=(cmake gcc-c++ make pkgconf-pkg-config qt6-qtbase-devel mesa-libGL-devel
                liberation-sans-fonts python3)
  test_packages=(xorg-x11-server-Xvfb xorg-x11-xauth xdotool clang compiler-rt time scdoc
                 man-db desktop-file-utils appstream parallel)
elif command -v pacman >/dev/null; then
  manager=pacman
  run_packages=(cmake gcc make pkgconf qt6-base ttf-liberation python)
  test_packages=(xorg-server-xvfb xorg-xauth xdotool clang compiler-rt time scdoc man-db
                 desktop-file-utils appstream parallel)
elif command -v zypper >/dev/null; then
  manager=zypper
  run_packages=(cmake gcc-c++ make pkgconf qt6-core-devel qt6-gui-devel qt6-widgets-devel
                qt6-test-devel Mesa-libGL-devel liberation-fonts python3)
  test_packages=(xorg-x11-server-Xvfb xauth xdotool clang time scdoc man desktop-file-utils
                 AppStream gnu_parallel)
else
  manager=none
fi

if [ "$manager" = none ]; then
  cat <<'EOF'
No known package manager (apt, dnf, pacman, zypper). Lettrova needs:
  CMake 3.25 or later, a C++20 compiler (GCC 12 or Clang 14), make, pkg-config,
  Qt 6.4 or later (Core, Gui, Widgets, Test) with its development files, OpenGL headers,
  Python 3, and the Liberation fonts.
The tests also need: Xvfb, xauth, xdotool, clang with its sanitizer runtimes, GNU time,
  scdoc, man, desktop-file-utils (desktop-file-validate), AppStream (appstreamcli) and
  GNU parallel.
Then build and run with plain CMake:
  cmake -S . -B build -DLETTROVA_MAN_PAGES=OFF -DBUILD_TESTING=OFF
  cmake --build build --target lettrova
  build/bin/lettrova
EOF
  command -v cmake >/dev/null && command -v c++ >/dev/null || exit 1
  echo "Trying with what is there."
else
  wanted=("${run_packages[@]}")
  [ "$action" = test ] && wanted+=("${test_packages[@]}")
  installed() {
    case "$manager" in
      apt) dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' ;;
      dnf | zypper) rpm -q "$1" >/dev/null 2>&1 ;;
      pacman) pacman -Q "$1" >/dev/null 2>&1 ;;
    esac
  }
  missing=()
  for package in "${wanted[@]}"; do
    installed "$package" || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing with $manager: ${missing[*]}"
    case "$manager" in
      apt)
        "${sudo[@]}" apt-get update -qq
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
          apt-get install -y -qq --no-install-recommends "${missing[@]}"
        ;;
      dnf) "${sudo[@]}" dnf install -y "${missing[@]}" ;;
      pacman) "${sudo[@]}" pacman -S --needed --noconfirm "${missing[@]}" ;;
      zypper) "${sudo[@]}" zypper --non-interactive install "${missing[@]}" ;;
    esac
  fi
fi

werror=OFF
[ "${CI:-}" = true ] && werror=ON
jobs=$(nproc 2>/dev/null || echo 2)

case "$action" in
  run)
    # One build folder for both commands: switching only adds or drops the test targets.
    cmake -S . -B "$build_dir" -DLETTROVA_WERROR=$werror -DBUILD_TESTING=OFF \
      -DLETTROVA_MAN_PAGES=OFF >/dev/null
    cmake --build "$build_dir" -j"$jobs" --target lettrova
    exec "$build_dir/bin/lettrova"
    ;;
  test)
    cmake -S . -B "$build_dir" -DLETTROVA_WERROR=$werror -DBUILD_TESTING=ON \
      -DLETTROVA_MAN_PAGES=ON >/dev/null
    cmake --build "$build_dir" -j"$jobs"
    ctest --test-dir "$build_dir" --output-on-failure -j"$jobs"
    # The Debian package, made and checked as an installing system would see it.
    if command -v dpkg-deb >/dev/null; then
      bash packaging/check_deb.sh "$build_dir"
    else
      echo "No dpkg-deb here: the Debian package check is left out."
    fi
    # The same tests again with AddressSanitizer and UndefinedBehaviorSanitizer, plus the
    # bounded fuzzing, in a clang build of the core and the tests (no window).
    asan_dir=${build_dir}-asan
    CXX=clang++ cmake -S . -B "$asan_dir" -DLETTROVA_WERROR=$werror -DLETTROVA_SANITIZE=ON \
      -DLETTROVA_FUZZ=ON -DLETTROVA_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build "$asan_dir" -j"$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir "$asan_dir" --output-on-failure -j"$jobs"
    ;;
esac
