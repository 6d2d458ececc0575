#pragma once
// The Content-Type of an asset response, from the requested path and the asset's bytes.
#include <optional>
#include <string_view>

namespace palumeno {

// The type that the leading bytes announce (a file signature, or HTML after leading white
// space), if any. A byte-order mark announces "text/plain".
std::optional<std::string_view> sniffContentType(std::string_view content);

// The type named by the text after the path's last "." (the whole path when it has none);
// "text/html" for anything the table does not list.
std::string_view contentTypeForExtension(std::string_view path);

// The signature's type when there is one other than "text/plain", else the extension's type.
// SVG is taken from the extension alone, as its text would not sniff as an image.
std::string_view contentType(std::string_view path, std::string_view content);

}  // namespace palumeno
