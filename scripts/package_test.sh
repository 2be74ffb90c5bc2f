#!/usr/bin/env bash
# Builds the Debian package and its rebuild (scripts/package.sh), then proves them on this
# machine (tests/package): install with apt-get, a new door with its check and a local
# call, the upgrade, remove and purge, and the install on a minimal Debian made with
# debootstrap in a chroot. Installs into /usr and purges it at the end: run
# it on a machine where melodarc is not installed from elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
# The unit tests ran on this tree already (scripts/test.sh) unless DEB_BUILD_OPTIONS says.
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=4 nocheck}"
first=$(scripts/package.sh)
rebuilt=$(scripts/package.sh --rebuild)
# apt-get, dpkg and chroot need root: as another user the tests run under sudo.
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo --preserve-env=MELODARC_DEBS,MELODARC_DEBIAN_MIRROR
  PYTHONDONTWRITEBYTECODE=1)
MELODARC_DEBS="$first $rebuilt" "${sudo[@]}" /usr/bin/python3 -m pytest tests/package -q \
  -p no:cacheprovider
