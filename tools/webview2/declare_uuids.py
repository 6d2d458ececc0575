#!/usr/bin/env python3
"""Writes a header that gives the WebView2 SDK's COM interfaces their ids for __uuidof under mingw-w64: the SDK's
header names each id only in its MIDL_INTERFACE("...") line, which mingw's compiler does not read as one. The ids
are read from the SDK's own header, never written by hand.

  declare_uuids.py <WebView2.h> <output header>"""

import re
import sys

header_path, output_path = sys.argv[1:3]
with open(header_path, encoding="utf-8", errors="replace") as f:
    header = f.read()

found = re.findall(r'MIDL_INTERFACE\("([0-9a-fA-F-]{36})"\)\s*\n\s*(\w+) : public', header)
if not found:
    sys.exit(f"declare_uuids.py: no interface ids in {header_path}")
lines = ["// Written by tools/webview2/declare_uuids.py from the WebView2 SDK's header; not to be edited.",
         "#pragma once", "#include <windows.h>", "", "#include <WebView2.h>", ""]
seen = set()
for uuid, name in found:
    if name in seen:
        continue
    seen.add(name)
    parts = uuid.split("-")
    tail = parts[3] + parts[4]
    data4 = ", ".join("0x" + tail[i:i + 2] for i in range(0, 16, 2))
    lines.append(f"__CRT_UUID_DECL({name}, 0x{parts[0]}, 0x{parts[1]}, 0x{parts[2]}, {data4})")
lines.append("")
with open(output_path, "w") as f:
    f.write("\n".join(lines))
