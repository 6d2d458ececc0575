#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with. Safe to run again.
set -euo pipefail
packages=(
  # build
  cmake ninja-build g++ pkg-config brotli libbrotli-dev nlohmann-json3-dev libgtk-3-dev libx11-dev
  libsodium-dev libcurl4-openssl-dev libarchive-dev libpcre2-dev
  # tests and benchmarks; dpkg-dev for dpkg-shlibdeps when a test builds the package
  libgtest-dev libgmock-dev libbenchmark-dev dpkg-dev
  # the fuzz targets: clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-dev
  # the layout check and the lint of the sources (.clang-format, .clang-tidy; clang-tidy brings run-clang-tidy)
  clang-format clang-tidy
  # the web engine and the desktop under test
  chromium xvfb xauth xdotool x11-utils imagemagick
  # test peers
  minisign openssl python3 python3-gi gir1.2-gtk-3.0
  # the print system the printing tests start on their own, its virtual PDF printer, and a PDF reader
  cups printer-driver-cups-pdf poppler-utils
  # the Windows build (preset "windows"): mingw-w64 with posix threads, its tools (dlltool, windres) and zlib;
  # the libraries that scripts/build-windows-deps.sh cross-builds from Debian's sources (autotools, dpkg-source);
  # Wine to run its tests (under Xvfb); NSIS and wixl for the installers
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  libz-mingw-w64-dev autoconf automake libtool dpkg-dev wine wine64 xvfb nsis wixl
)
# Not from Debian: the .NET SDK (dotnet), which the build machines bring, restores the WebView2 SDK from NuGet
# (scripts/fetch-webview2-sdk.sh).
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  # CI refreshes the package lists once before it calls this (.ci/run); elsewhere they may be stale.
  if [ "${CI:-}" != true ]; then $sudo apt-get update; fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
