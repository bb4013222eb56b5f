#!/usr/bin/env bash
# Builds the Debian package in its own build folder (Release, Debian's
# compiler flags, no tests or benchmarks) and checks what is in it: the
# programs, the desktop entry, the icon, the metainfo and the manual pages,
# each valid; the control fields; and that every program says the package's
# version.
#
#   scripts/check-package.sh [BUILD-FOLDER]     (default: build-package)
#
# The package is left in the build folder: corvane_VERSION_ARCH.deb. Installs
# what is missing first (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${1:-build-package}
id=org.corvane.Corvane

failures=0
fail() {
  echo "check-package: $1" >&2
  failures=$((failures + 1))
}

# Debian's flags: -O2, the stack protector, fortified functions, full RELRO.
# Without -g: the package's programs are stripped anyway.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g DEB_CPPFLAGS_MAINT_STRIP=-g
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCORVANE_WARNINGS_AS_ERRORS=ON -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF \
  -DCORVANE_MAN_PAGES=ON >/dev/null
cmake --build "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$build"/corvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/corvane_"$version"_*.deb)

# The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = corvane ] || fail "the package is named \"$(field Package)\", not corvane"
[ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version), the project's $version"
[ "$(field Section)" = science ] || fail "the package's section is \"$(field Section)\""
for name in Maintainer Homepage Description; do
  [ -n "$(field "$name")" ] || fail "the package has no $name"
done
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for dependency in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins; do
  grep -Fxq "$dependency" <<<"$depends" || fail "the package does not depend on $dependency"
done

# The files, installed under /usr.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
usr=$root/usr
expected=(
  bin/corvane bin/corvane-cli bin/corvane-sim
  "share/applications/$id.desktop"
  "share/icons/hicolor/scalable/apps/$id.svg"
  "share/metainfo/$id.metainfo.xml"
  share/man/man1/corvane.1.gz share/man/man1/corvane-cli.1.gz share/man/man1/corvane-sim.1.gz
  share/doc/corvane/copyright share/doc/corvane/changelog.gz
)
for file in "${expected[@]}"; do
  [ -s "$usr/$file" ] || fail "the package lacks /usr/$file"
done
unexpected=$(dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v -e '^\./usr/' -e '^\./$' || true)
[ -z "$unexpected" ] || fail "the package installs outside /usr: $unexpected"

# The desktop entry, the metainfo, and the two with the icon as one tree.
desktop-file-validate "$usr/share/applications/$id.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "the metainfo is not valid: appstreamcli validate --no-net $usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate-tree --no-net "$root" >/dev/null || fail "the installed tree is not valid (appstreamcli validate-tree)"
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo names no release $version"

# The manual pages: each renders, and corvane-cli's names every subcommand.
for program in corvane corvane-cli corvane-sim; do
  page=$usr/share/man/man1/$program.1.gz
  man -l "$page" >/dev/null || fail "man -l cannot render $program.1.gz"
  [ "$(zcat "$page" | sed -n 's/^\.TH [^ ]* "1" "[^"]*" "\([^"]*\)".*/\1/p')" = "$program $version" ] ||
    fail "$program.1.gz is not the page of $program $version"
done
rendered=$(MANWIDTH=200 man -l "$usr/share/man/man1/corvane-cli.1.gz" 2>/dev/null)
subcommands=$("$usr/bin/corvane-cli" --help | awk '/^Subcommands:$/ {inside = 1; next}
                                                  inside && /^$/ {exit}
                                                  inside && NF {print $1}')
[ -n "$subcommands" ] || fail "corvane-cli --help lists no subcommands"
for subcommand in $subcommands; do
  grep -q "corvane-cli $subcommand " <<<"$rendered" || fail "man corvane-cli does not describe \"$subcommand\""
done

# Every program says the package's version.
for program in corvane corvane-cli corvane-sim; do
  said=$("$usr/bin/$program" --version 2>&1) || fail "$program --version failed"
  [ "$said" = "$program $version" ] || fail "$program --version says \"$said\", not \"$program $version\""
done

# The desktop program's --help answers without a display, as --version does.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/corvane" --help 2>&1) ||
  fail "corvane --help failed without a display: $help"
grep -q -- '--simulate' <<<"$help" || fail "corvane --help does not describe --simulate"

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures check(s) failed on $deb" >&2
  exit 1
fi
echo "check-package: $deb ($(du -k "$deb" | cut -f1) KiB) holds what it should"
