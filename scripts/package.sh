#!/usr/bin/env bash
# Builds the Debian package of the program, palumeno_<version>_<arch>.deb, from a build folder.
# The last line of stdout is the package's path; everything else goes to stderr.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: scripts/package.sh [--build-dir DIR] [--version V] [--out DIR] [--fast]
  --build-dir DIR  build folder to take the programs from (default build/release,
                   configured and built first when it holds no program)
  --version V      package version (default: the project version in CMakeLists.txt)
  --out DIR        where the .deb goes (default dist/)
  --fast           the quickest compression (gzip -1): for tests packaging a debug build
EOF
}

die() { echo "package.sh: $*" >&2; exit 1; }

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
build_dir="" version="" out="" fast=false
while (($#)); do
  case "$1" in
    --build-dir | --version | --out)
      (($# >= 2)) || die "$1 needs a value"
      case "$1" in
        --build-dir) build_dir=$(realpath -m -- "$2") ;;
        --version) version=$2 ;;
        --out) out=$(realpath -m -- "$2") ;;
      esac
      shift 2 ;;
    --fast) fast=true; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
# Given paths were taken relative to the caller's folder; the defaults are the repository's.
cd -- "$root"
out=${out:-$root/dist}

if [ -z "$build_dir" ]; then
  build_dir=$root/build/release
  if [ ! -e "$build_dir/host/app/palumeno" ]; then
    { cmake --preset release && cmake --build --preset release; } >&2
  fi
fi
program=$build_dir/host/app/palumeno
step=$build_dir/host/platform/linux/update_step/palumeno-update-step
[ -f "$program" ] || die "no program at $program: build it first"
[ -f "$step" ] || die "no update step at $step: build the palumeno-update-step target first"
# A sample build trusts the loopback sample service; no package may carry that trust.
if grep -Eq '^PALUMENO_SAMPLE_TRUST_(SPKI|CA):[A-Z]+=.' "$build_dir/CMakeCache.txt" 2>/dev/null; then
  die "$build_dir is a sample build (PALUMENO_SAMPLE_TRUST_* set): package a release build"
fi

if [ -z "$version" ]; then
  version=$(sed -nE 's/^project\(palumeno VERSION ([0-9][0-9.]*).*/\1/p' CMakeLists.txt)
  [ -n "$version" ] || die "no project version found in CMakeLists.txt"
fi
[[ $version =~ ^[0-9][A-Za-z0-9.+~-]*$ ]] || die "not a Debian version: $version"
arch=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
umask 022
# dpkg-shlibdeps looks for debian/control and wants the files under debian/<package>.
pkg=$work/debian/palumeno
lib=$pkg/usr/lib/palumeno
doc=$pkg/usr/share/doc/palumeno
install -d "$pkg/DEBIAN" "$lib" "$pkg/usr/bin" "$doc" "$pkg/usr/share/applications" "$pkg/usr/share/man/man1"
printf 'Source: palumeno\n\nPackage: palumeno\nArchitecture: any\n' > "$work/debian/control"

install -m 0755 "$program" "$lib/palumeno"
install -m 0755 "$step" "$lib/palumeno-update-step"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$lib/palumeno" "$lib/palumeno-update-step"
# The staged copy only: the build output stays unmarked.
tools/set-installer-kind "$lib/palumeno" deb >&2
ln -s ../lib/palumeno/palumeno "$pkg/usr/bin/palumeno"

install -m 0644 packaging/linux/com.palumeno.pos.desktop "$pkg/usr/share/applications/"
# The committed renders of tools/render-artwork.sh; a size it lacks is scaled down from the largest.
for size in 32x32:32x32.png 128x128:128x128.png 256x256:128x128@2x.png; do
  dir=$pkg/usr/share/icons/hicolor/${size%%:*}/apps
  install -d "$dir"
  if [ -f "host/icons/${size#*:}" ]; then
    install -m 0644 "host/icons/${size#*:}" "$dir/com.palumeno.pos.png"
  else
    convert src/icon.png -strip -resize "${size%%:*}" "PNG32:$dir/com.palumeno.pos.png"
  fi
done

gzip -9n < packaging/linux/palumeno.1 > "$pkg/usr/share/man/man1/palumeno.1.gz"
install -m 0644 packaging/linux/copyright "$doc/copyright"
# The last commit's time dates the changelog and the archive entries (dpkg-deb reads it too), so the
# same sources give the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
{
  printf 'palumeno (%s) unstable; urgency=medium\n\n  * Release %s.\n\n' "$version" "$version"
  printf ' -- Palumeno <support@palumeno.com>  %s\n' "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$doc/changelog.gz"
chmod 0644 "$pkg/usr/share/man/man1/palumeno.1.gz" "$doc/changelog.gz"

# Lets debsums check the installed files.
(cd -- "$pkg" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) > "$pkg/DEBIAN/md5sums"
shlibs=$(cd -- "$work" && dpkg-shlibdeps -O -e"$lib/palumeno" -e"$lib/palumeno-update-step" |
  sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN -- "$pkg" | cut -f1)
cat > "$pkg/DEBIAN/control" <<EOF
Package: palumeno
Version: $version
Architecture: $arch
Maintainer: Palumeno <support@palumeno.com>
Installed-Size: $size
Depends: ${shlibs:+$shlibs, }chromium
Section: misc
Priority: optional
Description: desktop client of the Palumeno point-of-sale service
 Palumeno shows the hosted Palumeno point-of-sale application (the cash
 register) in a window of its own, drawn by Chromium, and offers it a small
 set of native services: updates, file dialogs, link opening, exit and
 restart.
EOF

mkdir -p -- "$out"
deb=$out/palumeno_${version}_${arch}.deb
compress=()
if $fast; then compress=(-Zgzip -z1); fi
dpkg-deb --root-owner-group "${compress[@]}" --build "$pkg" "$deb" >&2
echo "$deb"
