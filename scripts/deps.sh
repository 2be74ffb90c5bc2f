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
# The Debian package's build and its check (scripts/package.sh).
PACKAGE_PACKAGES=(dpkg-dev debhelper lintian debootstrap)
# The arm64 cross build and its runs under qemu (scripts/arm64.sh); the :arm64 libraries
# need the architecture added to dpkg first (add_arm64).
ARM64_PACKAGES=(g++-aarch64-linux-gnu qemu-user-static libasound2-dev:arm64 zlib1g-dev:arm64
  libgtest-dev:arm64 libstdc++6:arm64 libfaketime:arm64)

# Lets apt install arm64 packages beside the machine's own (a multiarch dpkg).
add_arm64() {
  dpkg --print-foreign-architectures | grep -qx arm64 && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture arm64
  $sudo apt-get update
}
