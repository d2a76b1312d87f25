# Shared by scripts/run and scripts/test.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

PACKAGES=(
  clang-19 libclang-rt-19-dev cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-positioning-dev libqt6positioning6-plugins qt6-multimedia-dev tzdata
  fonts-inter fonts-dejavu-core
  libicu-dev nlohmann-json3-dev libcpp-httplib-dev libsystemd-dev
  dbus-daemon dbus-session-bus-common
  gnome-keyring
  libxcb-xinput-dev libx11-dev xvfb xauth libxcb-xtest0-dev libxcb-shape0-dev libxcb-xfixes0-dev libxcb-randr0-dev
  xdotool tesseract-ocr tesseract-ocr-eng
  libsecret-1-dev qt6-websockets-dev
  libqrencode-dev libzxing-dev locales libavutil-dev desktop-file-utils
  xfwm4 mutter xwayland qt6-wayland x11-xserver-utils
)

# Installs the Debian packages that are missing; a no-op when all are present.
ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure <build dir> <cmake args...>
# Every tree is built with Clang: GCC 12 destroys temporaries of co_await operands twice.
configure() {
  local dir=$1; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-19 "$@"
}

# configure_and_build <build dir> <cmake args...>: the whole tree, tests and benchmarks included.
configure_and_build() {
  configure "$@"
  cmake --build "$ROOT/$1" --parallel "$(nproc)"
}
