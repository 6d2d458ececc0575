#!/usr/bin/env bash
# Fetches the WebView2 SDK for the Windows build: the NuGet package Microsoft.Web.WebView2 at the version pinned below,
# restored by dotnet from the configured NuGet registry for a project that only references it, and checked against
# the SHA-512 pinned below. From the checked package it keeps only what the build uses: the two headers, the x64
# loader (WebView2Loader.dll and its import library) and the licence, in a cache folder keyed by the version:
#   ~/.cache/palumeno/webview2-sdk/<version>
# The last line of stdout is that folder; everything else goes to stderr. Nothing of the SDK is committed.
set -euo pipefail

VERSION=1.0.2903.40
SHA512=a432d2ae9ca66b7c723865e5c37028c32ed771e05d7896ee919cca2d574f085bf27e79fc3eb08bca5327e9ce39ea36b44dc38e6a5f0875009538d0d153638693
KEEP=(build/native/include/WebView2.h build/native/include/WebView2EnvironmentOptions.h
  build/native/x64/WebView2Loader.dll build/native/x64/WebView2Loader.dll.lib LICENSE.txt)

die() { echo "fetch-webview2-sdk.sh: $*" >&2; exit 1; }

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/palumeno/webview2-sdk
sdk=$cache_root/$VERSION
if [ -f "$sdk/include/WebView2.h" ] && [ -f "$sdk/x64/WebView2Loader.dll" ]; then
  echo "$sdk"
  exit 0
fi
command -v dotnet > /dev/null || die "dotnet is missing: the SDK is restored with the .NET SDK's NuGet client"

mkdir -p -- "$cache_root"
work=$(mktemp -d "$cache_root/.fetch-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
framework=net$(dotnet --version | cut -d. -f1).0
cat > "$work/sdk.csproj" <<EOF
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <TargetFramework>$framework</TargetFramework>
  </PropertyGroup>
  <ItemGroup>
    <PackageReference Include="Microsoft.Web.WebView2" Version="[$VERSION]" />
  </ItemGroup>
</Project>
EOF
DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
  dotnet restore "$work/sdk.csproj" --packages "$work/packages" >&2 ||
  die "the registry did not give Microsoft.Web.WebView2 $VERSION"

package=$work/packages/microsoft.web.webview2/$VERSION/microsoft.web.webview2.$VERSION.nupkg
[ -f "$package" ] || die "the restore left no package at $package"
echo "$SHA512  $package" | sha512sum --check --quiet - >&2 ||
  die "Microsoft.Web.WebView2 $VERSION is not the package pinned here (its SHA-512 differs)"

# The files are taken from the checked package itself, not from the restore's unpacked copy.
python3 - "$package" "$work/sdk" "${KEEP[@]}" <<'EOF'
import os, sys, zipfile
package, out, keep = sys.argv[1], sys.argv[2], sys.argv[3:]
with zipfile.ZipFile(package) as archive:
    for name in keep:
        target = os.path.join(out, name.replace("build/native/", ""))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with archive.open(name) as source, open(target, "wb") as copy:
            copy.write(source.read())
EOF
# Whole or not at all: a run cut short leaves no half folder for the next to take.
rm -rf -- "$sdk"
mv -- "$work/sdk" "$sdk"
echo "fetch-webview2-sdk.sh: Microsoft.Web.WebView2 $VERSION in $sdk" >&2
echo "$sdk"
