# Installs the Debian packages named, those that are missing only, with one
# apt-get update first. Sourced by play.sh and test.sh.
install_missing() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libasound2-dev console-setup-linux zlib1g-dev)
TEST_PACKAGES=(libgtest-dev clang clang-format python3 python3-pytest python3-pexpect python3-pyte faketime tmux
  groff-base man-db logrotate hjson-go)
