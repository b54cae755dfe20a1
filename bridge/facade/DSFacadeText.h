#pragma once

// Text and path helpers of the image box and colour facades.

#include <cstdint>
#include <string>
#include <string_view>

class VKString;
struct VKImageInfo;

// The engine text as UTF-8; bytes that are not UTF-8 become U+FFFD. "" for
// null.
std::string DSText(const VKString *text);
std::string DSValidUTF8(std::string_view text);

// The plain path of a stored link path: "file:/x", "file:///x" and
// "file://localhost/x" all give "/x"; other texts stay as they are. Nothing
// is percent-decoded.
std::string DSPlainPath(const std::string &path);
// The text after the last "/" (the whole text without one).
std::string DSLastPathComponent(const std::string &path);
// The last component of a path or "file:" text without its extension.
std::string DSFileNameWithoutExtension(const std::string &path);

// "file://" and the path with every byte but the unreserved ones and "/"
// percent-encoded.
std::string DSFileURLFromPath(const std::string &path);
// The path of a "file:" URL (its forms as DSPlainPath, then percent escapes
// decoded); a text without the scheme is taken as a path. Empty for a URL of
// another scheme or a host other than localhost.
std::string DSPathFromFileURL(const std::string &url);

// The spot channels an image description names (its display-info records
// of kind 2).
int32_t DSSpotChannelCount(const VKImageInfo &info);
