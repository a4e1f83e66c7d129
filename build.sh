#!/usr/bin/env bash
# Set-up, build, test and demo for QUIRNO on Debian 12.
#   ./build.sh demo    install what is missing, build, start the terminal against quirno-sim
#   ./build.sh test    install what is missing, build (normal and sanitizer builds), run every test
#                      and every fuzz target for a few seconds
#   ./build.sh build   build only (build/)
#   ./build.sh deps    install the Debian packages the project needs
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux lrzsz python3 procps ser2net socat xvfb xterm xdotool
  dpkg-dev file man-db lintian
)

deps() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

configure() { # folder, extra cmake arguments
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

build() {
  configure build
  cmake --build build
}

run_tests() {
  local jobs
  jobs=$(nproc)
  tools/check_structure.sh
  configure build -DQUIRNO_WERROR=ON
  cmake --build build
  (cd build && ctest --output-on-failure -j "$jobs")
  configure build-asan -DQUIRNO_WERROR=ON -DQUIRNO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-asan
  (cd build-asan && ctest --output-on-failure -j "$jobs")
  # Every fuzz target for a few seconds over its seed corpus; fuzz/run_all.sh 600 runs longer.
  fuzz/run_all.sh 5
}

demo() {
  build
  exec tools/demo.sh build
}

case "${1:-}" in
  deps) deps ;;
  build) deps && build ;;
  test) deps && run_tests ;;
  demo) deps && demo ;;
  *)
    sed -n '2,7p' "$0"
    exit 2
    ;;
esac
