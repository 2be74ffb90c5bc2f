#!/usr/bin/env bash
# Builds the Debian package from the working tree and checks it with lintian (no error,
# no warning):
#
#   scripts/package.sh [--arch ARCH] [--rebuild]
#
# --arch cross-builds it for ARCH (arm64), --rebuild builds it once more with a higher
# version (VERSION+rebuild1), to which the installed package upgrades. The tree is copied
# to build-deb/ (build-deb-ARCH/, build-deb-rebuild/) and built there, so that
# dpkg-buildpackage writes nothing beside the tree; the package's path goes to standard
# output, everything else to standard error. DEB_BUILD_OPTIONS is passed on (default parallel=4; nocheck leaves the
# unit tests out of the build).
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2
arch=""
rebuild=""
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) arch=${2:?--arch needs an architecture}; shift 2 ;;
    --rebuild) rebuild=1; shift ;;
    *) echo "usage: scripts/package.sh [--arch ARCH] [--rebuild]" >&2; exit 2 ;;
  esac
done
[ "$arch" = "$(dpkg --print-architecture)" ] && arch=""
if [ -n "$arch" ] && [ "$arch" != arm64 ]; then
  echo "scripts/package.sh: a cross build is set up for arm64 only" >&2
  exit 2
fi
# What the build needs, installed with apt-get where it is missing (root or sudo).
. scripts/deps.sh
if [ -n "$arch" ]; then
  add_arm64
  install_missing "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${ARM64_PACKAGES[@]}"
else
  install_missing "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" libgtest-dev
fi
out="build-deb${arch:+-$arch}${rebuild:+-rebuild}"
version=$(dpkg-parsechangelog -S Version)
source="$out/melodarc-$version"
rm -rf "$out"
mkdir -p "$source"
# What git tracks and what it would add: the tree as it is, committed or not.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$source"
# The unit tests read the sample drop files of ../shared beside the tree.
[ -d ../shared ] && ln -s "$(cd ../shared && pwd)" "$out/shared"
if [ -n "$rebuild" ]; then
  version="$version+rebuild1"
  {
    printf 'melodarc (%s) unstable; urgency=medium\n\n  * Rebuilt.\n\n' "$version"
    printf ' -- %s  %s\n\n' "$(dpkg-parsechangelog -l "$source/debian/changelog" -S Maintainer)" \
      "$(date -R)"
    cat "$source/debian/changelog"
  } > "$source/debian/changelog.new"
  mv "$source/debian/changelog.new" "$source/debian/changelog"
fi
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=4}"
(
  cd "$source"
  if [ -n "$arch" ]; then
    # A cross build runs no unit test (scripts/arm64.sh runs them under qemu).
    DEB_BUILD_OPTIONS="nocheck $DEB_BUILD_OPTIONS" dpkg-buildpackage -us -uc -b -a "$arch" -Pcross,nocheck
  else
    dpkg-buildpackage -us -uc -b
  fi
)
changes=$(ls "$out"/melodarc_"$version"_*.changes)
lintian --fail-on error,warning "$changes"
ls "$out"/melodarc_"$version"_*.deb >&3
