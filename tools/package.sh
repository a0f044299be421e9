#!/usr/bin/env bash
# Builds the Debian package of the editor from the tree:
# build-package/ostrel_VERSION_ARCH.deb, with the editor in /usr/games, its
# data in /usr/share/games/ostrel, the manual page, the desktop entry, the
# icons, the copyright file and the changelog. Depends is worked out by
# dpkg-shlibdeps from the libraries the binary links. lintian checks the
# package when it is installed; an error fails the build.
#
# Usage: tools/package.sh [--install | --remove]
#   --install  also installs the package (with apt-get, through sudo when
#              not root, as the set-up does)
#   --remove   removes the installed package and builds nothing
# OSTREL_PACKAGE_BUILD names another build folder than build-package/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${OSTREL_PACKAGE_BUILD:-$top/build-package}")
action=${1:-}
case "$action" in
"" | --install | --remove) ;;
*)
    echo "usage: $0 [--install | --remove]" >&2
    exit 2
    ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
apt_get() {
    # Waits for another package manager to finish rather than failing.
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@" </dev/null
}

if [ "$action" = --remove ]; then
    apt_get purge ostrel
    exit 0
fi

bash "$top/tools/setup.sh"
umask 022
version=$(dpkg-parsechangelog -l "$top/dist/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb="$build/ostrel_${version}_${arch}.deb"

# Built as Debian builds its packages: the distribution's compiler and
# linker flags (hardening included), for the installed data folder.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_SYSTEM_INSTALL=ON \
    -DCMAKE_INSTALL_PREFIX=/usr -DOSTREL_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"${OSTREL_JOBS:-$(nproc)}" --target ostrel >/dev/null
built=$("$build/ostrel" --version)
if [ "$built" != "Ostrel ver. $version " ]; then
    echo "the editor says '$built', but dist/changelog is at $version" >&2
    exit 1
fi

# Laid out as a Debian source tree would have it after its build, so that
# dpkg-shlibdeps finds the binary in its package's folder.
tree="$build/pkg"
stage="$tree/debian/ostrel"
rm -rf "$tree"
DESTDIR="$stage" cmake --install "$build" >/dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/games/ostrel"
gzip -9n "$stage/usr/share/man/man6/ostrel.6"
doc="$stage/usr/share/doc/ostrel"
install -d "$doc"
install -m 644 "$top/dist/copyright" "$doc/copyright"
gzip -9nc "$top/dist/changelog" >"$doc/changelog.gz"

install -d "$stage/DEBIAN"
# dpkg-shlibdeps reads the package's name from the source tree's control
# file; a short one stands in for it.
printf 'Source: ostrel\n\nPackage: ostrel\nArchitecture: any\n' >"$tree/debian/control"
depends=$(cd "$tree" && dpkg-shlibdeps -O debian/ostrel/usr/games/ostrel | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }

{
    cat "$top/dist/control"
    echo "Version: $version"
    echo "Architecture: $arch"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
    echo "Depends: $depends"
} | awk '/^Description:/ { held = 1 } held { tail = tail $0 "\n"; next } { print } END { printf "%s", tail }' \
    >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
# Every file's time is the changelog's, so a rebuild makes the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$top/dist/changelog" -S Timestamp) \
    dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null

if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$deb"
fi
echo "$deb"

if [ "$action" = --install ]; then
    apt_get install --no-install-recommends "$deb"
fi
