#!/usr/bin/env bash
# Installs what is missing (Debian 12), configures and builds Scrivel.
#   setup.sh run   - build, then start Scrivel
#   setup.sh test  - build, run every test; then the same tests once more in a
#                    build with AddressSanitizer and UndefinedBehaviorSanitizer,
#                    and a short fuzz run of the store in that build
#   setup.sh build - build only
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-svg-dev libqscintilla2-qt6-dev
          ruby3.1-dev libruby3.1 ruby3.1 zlib1g-dev xvfb xauth clang-format-14
          dpkg-dev file desktop-file-utils appstream libxml2-utils shared-mime-info)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

mode=${1:-run}
build=${BUILD_DIR:-build}
jobs=$(nproc)
configure() {  # folder, then options (later ones win)
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
}

case "$mode" in
  run)
    configure "$build"
    exec "$build/bin/scrivel" ;;
  build)
    configure "$build" ;;
  test)
    configure "$build" -DSCRIVEL_WERROR=ON
    (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" -LE fuzz)
    # The same tests on code built to stop at the first memory or undefined-behaviour
    # fault. The interpreter and Qt keep memory to the end, so leaks are not counted;
    # the interpreter's threads bring their own signal stacks.
    sanitized=${SANITIZE_BUILD_DIR:-build-sanitize}
    # Light optimisation and line tables only: reports keep their lines, and the
    # build takes less than the normal one.
    configure "$sanitized" -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1" -DSCRIVEL_WERROR=ON \
      -DSCRIVEL_SANITIZE=ON -DSCRIVEL_BENCH=OFF
    sanitizers=(ASAN_OPTIONS=detect_leaks=0:use_sigaltstack=0:abort_on_error=1
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen)
    (cd "$sanitized" && env "${sanitizers[@]}" ctest --output-on-failure --parallel "$jobs" -LE fuzz)
    # Then the store, fed mutated and hand-made collections with a fixed seed (about a
    # minute on two cores): no crash, hang, memory past the cap, code run, library
    # looked for, changed resave or broken save.
    (cd "$sanitized" && env "${sanitizers[@]}" ctest --output-on-failure -C fuzz -L fuzz) ;;
  *) echo "usage: $0 [run|test|build]" >&2; exit 2 ;;
esac
