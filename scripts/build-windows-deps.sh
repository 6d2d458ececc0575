#!/usr/bin/env bash
# Cross-builds the static Windows (x86_64-w64-mingw32, posix threads) libraries the host links: libcurl
# (Schannel + zlib), libsodium, libarchive, PCRE2 (8-bit) and the Brotli decoder. Debian has no mingw builds
# of these (only zlib: libz-mingw-w64-dev), so they are built from Debian's own source packages with
# Debian's patches applied, into a prefix cached per source versions so that only the first run pays.
#
#   scripts/build-windows-deps.sh                builds if needed; the LAST line of stdout is the prefix
#   scripts/build-windows-deps.sh --print-prefix prints the prefix if it is built, else exits 1 (no build,
#                                                no download)
#   scripts/build-windows-deps.sh --update       refreshes the private source lists first (else once a day)
#
# Cache: ${PALUMENO_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/palumeno/windows-deps}/<key>, the key
# hashing the source versions, the mingw gcc and zlib versions and this script. The system's apt state is
# never touched: the source lists, apt's cache and the downloads live under the cache folder.
# See docs/windows-dependencies.md.
set -euo pipefail

# Everything but the prefix goes to stderr; fd 3 is the real stdout.
exec 3>&1 1>&2

host=x86_64-w64-mingw32
packages=(curl libsodium libarchive pcre2 brotli)
mode=build
force_update=0
for arg in "$@"; do
  case "$arg" in
    --print-prefix) mode=print ;;
    --update) force_update=1 ;;
    -h | --help)
      sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "build-windows-deps: unknown argument '$arg' (try --help)"
      exit 2
      ;;
  esac
done

log() { printf 'build-windows-deps: %s\n' "$*"; }
die() {
  log "error: $*"
  exit 1
}

# --- tools -------------------------------------------------------------------------------------------
# command -> Debian package that has it
tools=(
  "apt-get:apt" "apt-cache:apt" "dpkg-source:dpkg-dev" "dpkg-query:dpkg" "flock:util-linux"
  "sha256sum:coreutils" "patch:patch" "xz:xz-utils"
  "$host-gcc-posix:gcc-mingw-w64-x86-64-posix" "$host-g++-posix:g++-mingw-w64-x86-64-posix"
  "$host-ar:binutils-mingw-w64-x86-64" "$host-ranlib:binutils-mingw-w64-x86-64" "$host-nm:binutils-mingw-w64-x86-64"
  "make:make" "cmake:cmake" "ninja:ninja-build" "pkg-config:pkgconf"
  "autoreconf:autoconf" "automake:automake" "libtoolize:libtool" "renice:bsdutils" "nproc:coreutils"
)
[ "$mode" = build ] || tools=("apt-cache:apt" "dpkg:dpkg" "sha256sum:coreutils")
missing=()
for entry in "${tools[@]}"; do
  command -v "${entry%%:*}" >/dev/null 2>&1 || missing+=("${entry#*:}")
done
[ -f "/usr/$host/lib/libz.a" ] || missing+=(libz-mingw-w64-dev)
if ((${#missing[@]})); then
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  die "missing tools; install them with: apt-get install ${missing[*]}"
fi

# --- private apt state -------------------------------------------------------------------------------
cache_root="${PALUMENO_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/palumeno/windows-deps}"
mkdir -p "$cache_root"
cache_root="$(cd "$cache_root" && pwd -P)"
apt_dir="$cache_root/apt"
src_dir="$cache_root/sources"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$src_dir"

if [ "$mode" = build ]; then
  exec {lock_fd}>"$cache_root/.lock"
  if ! flock -n "$lock_fd"; then
    log "another run holds $cache_root/.lock; waiting for it"
    flock "$lock_fd"
  fi
fi

# deb-src twins of the system's deb sources (deb822 stanzas and one-line entries), same URIs/suites/components.
system_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v RS= -v ORS='\n\n' '
      /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ && !/(^|\n)Enabled:[ \t]*no/ {
        n = split($0, lines, "\n"); out = ""
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^#/) continue
          if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
          out = out lines[i] "\n"
        }
        printf "%s\n", out
      }' "$f"
  done >"$apt_dir/sources.list.d/system.sources.new"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
  done >"$apt_dir/sources.list.d/system.list.new"
}
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list.d/system.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  # Installed binary packages must not steer which source version pkg=ver means (brotli did).
  -o "Dir::State::status=/dev/null"
  -o "APT::Sandbox::User=root"
)
[ "$(id -u)" = 0 ] || apt_opts+=(-o "Debug::NoLocking=1")

if [ "$mode" = build ]; then
  system_sources
  changed=0
  for f in system.sources system.list; do
    if ! cmp -s "$apt_dir/sources.list.d/$f.new" "$apt_dir/sources.list.d/$f"; then
      mv "$apt_dir/sources.list.d/$f.new" "$apt_dir/sources.list.d/$f"
      changed=1
    else
      rm -f "$apt_dir/sources.list.d/$f.new"
    fi
  done
  [ -s "$apt_dir/sources.list.d/system.sources" ] || [ -s "$apt_dir/sources.list.d/system.list" ] ||
    die "no deb sources found in /etc/apt/sources.list or /etc/apt/sources.list.d/*.sources"
  stamp="$apt_dir/updated"
  if ((force_update || changed)) || [ ! -f "$stamp" ] || [ -n "$(find "$stamp" -mmin +1440)" ]; then
    log "refreshing the private source lists in $apt_dir"
    if apt-get "${apt_opts[@]}" -qq update; then
      : >"$apt_dir/unavailable"
      touch "$stamp"
    elif [ -f "$stamp" ]; then
      log "warning: apt-get update failed; going on with the lists of $(date -r "$stamp" +%F)"
    else
      die "apt-get update failed (network?)"
    fi
  fi
elif [ ! -f "$apt_dir/updated" ]; then
  exit 1
fi
touch "$apt_dir/unavailable" "$src_dir/resolved"

# --- versions ----------------------------------------------------------------------------------------
# Versions of a source package in the lists, newest first.
versions_of() {
  local pkg=$1 v sorted=() i
  while read -r v; do
    i=${#sorted[@]}
    sorted+=("$v")
    while ((i > 0)) && dpkg --compare-versions "${sorted[i - 1]}" lt "$v"; do
      sorted[i]=${sorted[i - 1]}
      sorted[i - 1]=$v
      i=$((i - 1))
    done
  done < <(apt-cache "${apt_opts[@]}" showsrc "$pkg" 2>/dev/null |
    awk -v p="$pkg" '/^Package:/ { ok = ($2 == p) } ok && /^Version:/ { print $2 }' | sort -u)
  ((${#sorted[@]})) && printf '%s\n' "${sorted[@]}"
}

# The newest version whose files can be had (the security archive may 404 on some); downloads in build mode.
declare -A chosen newest
for pkg in "${packages[@]}"; do
  mapfile -t candidates < <(versions_of "$pkg")
  ((${#candidates[@]})) || die "no source package '$pkg' in the lists (is deb-src reachable?)"
  newest[$pkg]=${candidates[0]}
  for v in "${candidates[@]}"; do
    grep -qxF "$pkg $v" "$apt_dir/unavailable" && continue
    if grep -qxF "$pkg $v" "$src_dir/resolved" && [ -f "$src_dir/${pkg}_${v#*:}.dsc" ]; then
      chosen[$pkg]=$v
      break
    fi
    [ "$mode" = build ] || exit 1
    log "fetching source $pkg $v"
    if (cd "$src_dir" && apt-get "${apt_opts[@]}" -q source --download-only "$pkg=$v") >"$src_dir/fetch.log" 2>&1; then
      echo "$pkg $v" >>"$src_dir/resolved"
      chosen[$pkg]=$v
      break
    fi
    # Only a 404 means "not served": any other failure (network) stops rather than quietly taking an older one.
    grep -q ' 404 ' "$src_dir/fetch.log" ||
      die "fetching $pkg $v failed: $(grep -m1 -E '^(E|Err):' "$src_dir/fetch.log" || tail -n 1 "$src_dir/fetch.log")"
    log "  $pkg $v is listed but not served (404); trying the next newest"
    echo "$pkg $v" >>"$apt_dir/unavailable"
  done
  [ -n "${chosen[$pkg]:-}" ] || die "no version of $pkg could be fetched (see $src_dir/fetch.log)"
done

gcc_version="$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix 2>/dev/null || "$host-gcc-posix" -dumpversion)"
zlib_version="$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev 2>/dev/null || echo unknown)"
script_hash="$(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)"
versions_text="$(
  for pkg in "${packages[@]}"; do
    if [ "${chosen[$pkg]}" = "${newest[$pkg]}" ]; then
      printf '%s %s\n' "$pkg" "${chosen[$pkg]}"
    else
      printf '%s %s (newest listed, %s, could not be fetched)\n' "$pkg" "${chosen[$pkg]}" "${newest[$pkg]}"
    fi
  done
  printf 'toolchain gcc-mingw-w64-x86-64-posix %s\n' "$gcc_version"
  printf 'zlib libz-mingw-w64-dev %s (not built: /usr/%s)\n' "$zlib_version" "$host"
)"
key="$(printf '%s\nscript %s\n' "$versions_text" "$script_hash" | sha256sum | cut -c1-16)"
prefix="$cache_root/$key"
marker=".complete"

if [ -f "$prefix/$marker" ]; then
  log "already built"
  echo "$prefix" >&3
  exit 0
fi
[ "$mode" = build ] || exit 1

# --- build -------------------------------------------------------------------------------------------
# A folder left by a killed run (we hold the lock, so none is in use) and a prefix without its marker go.
rm -rf "$cache_root"/.build-* "$prefix"
work="$(mktemp -d "$cache_root/.build-$key.XXXXXX")"
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
dest="$stage$prefix"
mkdir -p "$dest/lib/pkgconfig" "$dest/include"

jobs="$(nproc)"
# The whole build (configure steps too) runs niced: the machine is shared.
# Never raised: renice sets the niceness, and a caller may have asked for less of the machine already.
[ "$(nice)" -ge 10 ] || renice -n 10 -p "$$" >/dev/null || true
export CC="$host-gcc-posix" CXX="$host-g++-posix" AR="$host-ar" RANLIB="$host-ranlib"
export CFLAGS="-O2" CXXFLAGS="-O2"
# Only the mingw .pc files (zlib), never the build machine's.
export PKG_CONFIG_LIBDIR="/usr/$host/lib/pkgconfig" PKG_CONFIG_PATH=
cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
cmake_common=(
  -G Ninja "-DCMAKE_TOOLCHAIN_FILE=$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_INSTALL_PREFIX=$prefix" -DBUILD_SHARED_LIBS=OFF
)

# step NAME COMMAND...: runs in the package's source tree, output to a log that is kept on failure.
# Not in an `if`: there bash would ignore `set -e` inside the build functions.
step() {
  local name=$1 t0 rc
  shift
  t0=$(date +%s)
  log "$name: building"
  set +e
  (
    set -e
    cd "$work/src/$name"
    "$@"
  ) >"$work/$name.log" 2>&1
  rc=$?
  set -e
  if ((rc != 0)); then
    cp "$work/$name.log" "$cache_root/failed-$name.log"
    tail -n 25 "$work/$name.log"
    die "$name failed; full log: $cache_root/failed-$name.log"
  fi
  log "$name: done in $(($(date +%s) - t0)) s"
}

mkdir -p "$work/src"
for pkg in "${packages[@]}"; do
  dpkg-source -x "$src_dir/${pkg}_${chosen[$pkg]#*:}.dsc" "$work/src/$pkg" >"$work/extract-$pkg.log" 2>&1 ||
    die "dpkg-source -x failed for $pkg: $(tail -n 3 "$work/extract-$pkg.log")"
done

build_brotli() {
  cmake -S . -B build "${cmake_common[@]}" -DBROTLI_DISABLE_TESTS=ON
  ninja -j "$jobs" -C build brotlicommon-static brotlidec-static
  cp build/libbrotlicommon-static.a "$dest/lib/libbrotlicommon.a"
  cp build/libbrotlidec-static.a "$dest/lib/libbrotlidec.a"
  mkdir -p "$dest/include/brotli"
  cp c/include/brotli/decode.h c/include/brotli/port.h c/include/brotli/types.h "$dest/include/brotli/"
  cp build/libbrotlicommon.pc build/libbrotlidec.pc "$dest/lib/pkgconfig/"
}

build_pcre2() {
  ./configure --host="$host" --prefix="$prefix" --disable-shared --enable-static --disable-dependency-tracking \
    --enable-pcre2-8 --disable-pcre2-16 --disable-pcre2-32 --disable-pcre2grep-libz --disable-pcre2grep-libbz2
  # The posix test program does not link with mingw: the 8-bit library only.
  make -j "$jobs" libpcre2-8.la
  make DESTDIR="$stage" lib_LTLIBRARIES=libpcre2-8.la include_HEADERS= pkgconfig_DATA=libpcre2-8.pc \
    install-libLTLIBRARIES install-nodist_includeHEADERS install-pkgconfigDATA
}

build_libsodium() {
  autoreconf -fi
  ./configure --host="$host" --prefix="$prefix" --disable-shared --enable-static --disable-dependency-tracking
  make -j "$jobs" -C src
  make -C src DESTDIR="$stage" install
  make DESTDIR="$stage" install-pkgconfigDATA
}

build_curl() {
  ./configure --host="$host" --prefix="$prefix" --disable-shared --enable-static --disable-dependency-tracking \
    --with-schannel --without-openssl --without-gnutls --without-mbedtls --without-wolfssl --without-bearssl \
    --without-rustls --without-libpsl --without-brotli --without-zstd --without-libidn2 --without-nghttp2 \
    --without-libssh2 --without-libssh --without-librtmp --without-ca-bundle --without-ca-path \
    --disable-ldap --disable-ldaps --disable-rtsp --disable-dict --disable-telnet --disable-tftp \
    --disable-pop3 --disable-imap --disable-smtp --disable-gopher --disable-mqtt --disable-smb \
    --disable-ftp --disable-file --disable-manual \
    --with-zlib="/usr/$host"
  make -j "$jobs" -C lib libcurl.la
  make -C lib DESTDIR="$stage" install
  make -C include DESTDIR="$stage" install
  make DESTDIR="$stage" install-pkgconfigDATA
}

build_libarchive() {
  # libz.a, not the DLL's import library (else its code calls __imp_inflate). Its ZLIB_WINAPI probe runs a
  # program: /bin/false as the "emulator" makes it fail, which is right (Debian's zlib is not WINAPI); a
  # preset ZLIB_WINAPI_EXITCODE made cmake 3.25 crash, wine would be slow.
  cmake -S . -B build "${cmake_common[@]}" -DCMAKE_CROSSCOMPILING_EMULATOR=/bin/false \
    "-DZLIB_LIBRARY=/usr/$host/lib/libz.a" "-DZLIB_INCLUDE_DIR=/usr/$host/include" \
    -DENABLE_TEST=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_ICONV=OFF \
    -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_LZ4=OFF -DENABLE_ZSTD=OFF -DENABLE_BZip2=OFF \
    -DENABLE_LZMA=OFF -DENABLE_LZO=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF \
    -DENABLE_CNG=ON -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_LIBB2=OFF -DENABLE_PCREPOSIX=OFF \
    -DENABLE_INSTALL=OFF
  # Its install step wants the DLL too: the static target only, installed by hand.
  ninja -j "$jobs" -C build archive_static
  cp build/libarchive/libarchive_static.a "$dest/lib/libarchive.a"
  cp libarchive/archive.h libarchive/archive_entry.h "$dest/include/"
  cp build/build/pkgconfig/libarchive.pc "$dest/lib/pkgconfig/"
}

t_all=$(date +%s)
for pkg in brotli pcre2 libsodium curl libarchive; do
  step "$pkg" "build_$pkg"
done

# --- finish ------------------------------------------------------------------------------------------
# Static-only prefix: the defines that select static linkage belong in Cflags, not Cflags.private.
pc="$dest/lib/pkgconfig"
add_cflag() {
  grep -q -- "^Cflags:.*$2" "$pc/$1" || sed -i "s|^Cflags:.*|& $2|" "$pc/$1"
}
add_cflag libsodium.pc -DSODIUM_STATIC
add_cflag libarchive.pc -DLIBARCHIVE_STATIC
add_cflag libcurl.pc -DCURL_STATICLIB
add_cflag libpcre2-8.pc -DPCRE2_STATIC
rm -f "$dest"/lib/*.la
rm -rf "$dest/share"

for f in lib/libcurl.a lib/libsodium.a lib/libarchive.a lib/libpcre2-8.a lib/libbrotlidec.a lib/libbrotlicommon.a \
  include/curl/curl.h include/sodium.h include/archive.h include/pcre2.h include/brotli/decode.h \
  lib/pkgconfig/libcurl.pc lib/pkgconfig/libsodium.pc lib/pkgconfig/libarchive.pc lib/pkgconfig/libpcre2-8.pc \
  lib/pkgconfig/libbrotlidec.pc lib/pkgconfig/libbrotlicommon.pc; do
  [ -f "$dest/$f" ] || die "the build left no $f"
done
# libarchive must take zlib from libz.a: a dllimport reference would need zlib1.dll at run time.
if "$host-nm" "$dest/lib/libarchive.a" 2>/dev/null | grep -q ' U __imp_inflate'; then
  die "libarchive.a refers to zlib's DLL (__imp_inflate)"
fi

{
  echo "# Debian source packages (dpkg-source -x, Debian patches applied) built by scripts/build-windows-deps.sh"
  echo "# for $host; key $key"
  echo "$versions_text"
} >"$dest/VERSIONS"
log "all built in $(($(date +%s) - t_all)) s"
# Written last; the rename makes the whole prefix appear at once.
: >"$dest/$marker"
mv "$dest" "$prefix"
echo "$prefix" >&3
