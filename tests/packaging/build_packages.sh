#!/usr/bin/env bash
# build_packages.sh <build folder> <output folder>: the Debian package of the build's programs,
# made by cpack as scripts/make-deb.sh makes it (with faster compression), into <output>/current;
# and the same package with the next version in its control file, into <output>/next, for the
# update's package check.
set -euo pipefail
build=$1
out=$2
rm -rf "$out"
mkdir -p "$out/current" "$out/next"
cpack --config "$build/CPackConfig.cmake" -B "$out/current" -D CPACK_DEBIAN_COMPRESSION_TYPE=zstd
rm -rf "$out/current/_CPack_Packages"
package=$(ls "$out"/current/pellwick_*.deb)
version=$(dpkg-deb -f "$package" Version)
next=$((version + 1))
tree="$out/next/tree"
dpkg-deb -R "$package" "$tree"
sed -i "s/^Version: .*/Version: $next/" "$tree/DEBIAN/control"
dpkg-deb --root-owner-group -Znone -b "$tree" "$out/next/pellwick_${next}_$(dpkg-deb -f "$package" Architecture).deb"
rm -rf "$tree"
ls "$out"/current/pellwick_*.deb "$out"/next/pellwick_*.deb
