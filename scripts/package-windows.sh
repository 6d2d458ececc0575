#!/usr/bin/env bash
# Builds the Windows installers of the program from a Windows build: an NSIS installer (makensis, 64-bit) and an
# MSI (wixl) of the program and the WebView2 loader beside it, both per-user, with a Start-menu entry and an
# uninstaller, each signed for the updater with minisign.
#
# Writes into the output folder:
#   Palumeno_<version>_x64-setup.exe      and .sig  the NSIS installer, its program marked "nsis"
#   Palumeno_<version>_x64_en-US.msi      and .sig  the MSI, its program marked "msi"
# A .sig is minisign's signature file; an update manifest's "signature" is the base64 of its whole text.
# The last two lines of stdout are the installers' paths; everything else goes to stderr.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: scripts/package-windows.sh --key FILE [--build-dir DIR] [--version V] [--out DIR] [--only nsis|msi]
  --key FILE       minisign secret key that signs the installers (minisign asks for its password, if it has one)
  --build-dir DIR  the Windows build to take the program from (default build/windows, configured and built first
                   by scripts/build-windows.sh when it holds no program)
  --version V      the installers' version, three numbers (default: the project version in CMakeLists.txt)
  --out DIR        where the installers go (default dist/)
  --only KIND      build only the NSIS installer or only the MSI
EOF
}

die() { echo "package-windows.sh: $*" >&2; exit 1; }

root=$(cd -- "$(dirname -- "$0")/.." && pwd)
build_dir="" version="" out="" key="" only=""
while (($#)); do
  case "$1" in
    --build-dir | --version | --out | --key | --only)
      (($# >= 2)) || die "$1 needs a value"
      case "$1" in
        --build-dir) build_dir=$(realpath -m -- "$2") ;;
        --version) version=$2 ;;
        --out) out=$(realpath -m -- "$2") ;;
        --key) key=$(realpath -m -- "$2") ;;
        --only) only=$2 ;;
      esac
      shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
# Given paths were taken relative to the caller's folder; the defaults are the repository's.
cd -- "$root"
out=${out:-$root/dist}
[ -n "$key" ] || die "no --key: the updater installs nothing unsigned, so neither is an installer made without one"
[ -f "$key" ] || die "no minisign secret key at $key"
case "$only" in "" | nsis | msi) ;; *) die "--only takes nsis or msi, not $only" ;; esac
for tool in makensis wixl minisign x86_64-w64-mingw32-strip; do
  command -v "$tool" > /dev/null || die "$tool is missing: run scripts/install-deps.sh"
done

if [ -z "$build_dir" ]; then
  build_dir=$root/build/windows
  if [ ! -e "$build_dir/host/app/palumeno.exe" ]; then
    "$root/scripts/build-windows.sh" >&2
  fi
fi
program=$build_dir/host/app/palumeno.exe
loader=$build_dir/host/app/WebView2Loader.dll
[ -f "$program" ] || die "no program at $program: build the Windows build first"
[ -f "$loader" ] || die "no WebView2 loader beside the program at $loader: build the Windows build first"
if grep -Eq '^PALUMENO_SAMPLE_TRUST_(SPKI|CA):[A-Z]+=.' "$build_dir/CMakeCache.txt" 2>/dev/null; then
  die "$build_dir is a sample build (PALUMENO_SAMPLE_TRUST_* set): package a release build"
fi

if [ -z "$version" ]; then
  version=$(sed -nE 's/^project\(palumeno VERSION ([0-9][0-9.]*).*/\1/p' CMakeLists.txt)
  [ -n "$version" ] || die "no project version found in CMakeLists.txt"
fi
# Windows keeps versions as numbers: an MSI's are at most 255.255.65535.
[[ $version =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,5})$ ]] || die "not a version of three numbers: $version"
((BASH_REMATCH[1] <= 255 && BASH_REMATCH[2] <= 255 && BASH_REMATCH[3] <= 65535)) ||
  die "the version $version is too large for an installer"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
mkdir -p -- "$out"
cp -- host/icons/icon.ico "$work/icon.ico"
# The loader as the SDK ships it (signed by its maker): it is neither stripped nor marked.
cp -- "$loader" "$work/WebView2Loader.dll"

# The program as it ships in an installer of the given kind: without debug information, marked with the kind
# (the updater reads it to ask for the same kind). The build's own program stays unmarked.
stage_program() {
  local kind=$1 staged=$work/$1/palumeno.exe
  mkdir -p -- "$work/$kind"
  x86_64-w64-mingw32-strip --strip-debug --strip-unneeded -o "$staged" -- "$program"
  tools/set-installer-kind "$staged" "$kind" >&2
  echo "$staged"
}

sign() {
  rm -f -- "$1.sig"
  minisign -S -s "$key" -m "$1" -x "$1.sig" -t "Palumeno $version $(basename -- "$1")" >&2
  minisign -V -p "$work/public.key" -m "$1" -x "$1.sig" -q >&2 || die "the signature of $1 does not verify"
}

# The public half, to check each signature as it is made: minisign -R derives it from the secret key.
minisign -R -s "$key" -p "$work/public.key" >&2

made=()
if [ "$only" != msi ]; then
  staged=$(stage_program nsis)
  setup=$out/Palumeno_${version}_x64-setup.exe
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version.0" -DPROGRAM="$staged" \
    -DLOADER="$work/WebView2Loader.dll" -DICON="$work/icon.ico" -DOUTFILE="$setup" packaging/windows/palumeno.nsi >&2
  sign "$setup"
  made+=("$setup")
fi
if [ "$only" != nsis ]; then
  stage_program msi > /dev/null
  msi=$out/Palumeno_${version}_x64_en-US.msi
  # wixl takes its sources relative to the folder it runs in.
  (cd -- "$work" && wixl -a x64 -D Version="$version" -D Icon=icon.ico -D Program=msi/palumeno.exe \
    -D Loader=WebView2Loader.dll \
    -o "$msi" "$root/packaging/windows/palumeno.wxs") >&2
  sign "$msi"
  made+=("$msi")
fi
printf '%s\n' "${made[@]}"
