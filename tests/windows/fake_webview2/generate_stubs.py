#!/usr/bin/env python3
"""Writes a C++ header of stub classes for WebView2 COM interfaces, read from the SDK's own WebView2.h: for each
interface named, a class that derives from it and answers every one of its methods (and its bases' methods, up to
IUnknown) with E_NOTIMPL. The test fakes derive from these and override only what the code under test calls.

  generate_stubs.py <WebView2.h> <output header> <interface>..."""

import re
import sys

header_path, output_path, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
with open(header_path, encoding="utf-8", errors="replace") as f:
    header = f.read()

# The C++ form of each interface: "    Name : public Base\n    {\n    public:\n ... \n    };"
blocks = {}
for match in re.finditer(r"^    (\w+) : public (\w+)\s*\{\s*public:(.*?)^    \};", header, re.S | re.M):
    name, base, body = match.groups()
    methods = []
    for method in re.finditer(r"virtual\s*(?:/\*.*?\*/\s*)?HRESULT STDMETHODCALLTYPE (\w+)\(\s*(.*?)\) = 0;", body, re.S):
        parameters = re.sub(r"/\*.*?\*/", "", method.group(2))
        parameters = re.sub(r"\b_COM_Outptr\w*\b|\b_In\w*\b|\b_Out\w*\b", "", parameters)
        parameters = " ".join(parameters.split())
        methods.append((method.group(1), parameters))
    blocks.setdefault(name, (base, methods))

lines = ["// Written by generate_stubs.py from the WebView2 SDK's header; not to be edited.", "#pragma once",
         "#include <windows.h>", "", "#include <WebView2.h>", "", "// The stubs name every parameter and use none.",
         "#pragma GCC diagnostic ignored \"-Wunused-parameter\"", "", "namespace palumeno::testing {", ""]
for interface in wanted:
    if interface not in blocks:
        sys.exit(f"generate_stubs.py: no interface {interface} in {header_path}")
    lines.append(f"class {interface}Stubs : public {interface} {{")
    lines.append(" public:")
    chain, name = [], interface
    while name in blocks:
        chain.append(name)
        name = blocks[name][0]
    for link in reversed(chain):
        for method, parameters in blocks[link][1]:
            lines.append(f"  HRESULT STDMETHODCALLTYPE {method}({parameters}) override {{ return E_NOTIMPL; }}")
    lines += ["};", ""]
lines += ["}  // namespace palumeno::testing", ""]
with open(output_path, "w") as f:
    f.write("\n".join(lines))
