#pragma once

// Story text export: every story of a document as one attributed text (its
// display text, cleaned), filed by page and by position on the page, and
// the bytes of the text files made of them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/conversion/outputs/ConversionType.h"
#include "platform/text/AttributedString.h"

namespace vkReader {
class VKDocument;
}
struct VKStoryRec;

// The export texts of a document by page number, each page's in reading
// order (top to bottom, then left to right).
using DSStoryTexts =
    std::map<int32_t, std::vector<std::shared_ptr<ardix::platform::AttributedString>>>;

// A copy of the text without the characters that have no place in an
// exported text: controls and private-use characters are dropped or become
// tabs and returns, U+FFFD becomes "?". Empty for null.
std::shared_ptr<ardix::platform::AttributedString> VKCleanExportText(
    const ardix::platform::AttributedString *text);

// The story's text as exported: the display text of its frames in thread
// order, else its own display text, cleaned. Null when the story is null or
// has neither frame text nor a frame.
std::shared_ptr<ardix::platform::AttributedString> VKStoryTextForExport(
    vkReader::VKDocument *document, VKStoryRec *story);

// Rewrites the text so that every character is the Mac OS Roman code of
// what it stood for (a character below U+0100 of that value); characters
// without a code become a look-alike, "?" or nothing. Nothing for null.
void VKMapTextToMacRoman(ardix::platform::AttributedString *text);

// The position key of a story and its order: page, top, left, bottom,
// right (two decimals) and a counter that keeps equal positions apart.
std::string DSStoryPositionKey(int32_t page, double top, double left, double bottom, double right,
                               int32_t counter);
bool DSStoryPositionBefore(const std::string &a, const std::string &b);

// The export texts of every story that has a frame or a page item.
DSStoryTexts DSCollectStoryTexts(vkReader::VKDocument *document);

// The stories joined, each followed by CR LF CR LF, in page order.
ardix::platform::AttributedString DSJoinStoryTexts(const DSStoryTexts &stories);

// The file bytes of the joined text for the conversion types 12 to 17;
// none for other types.
std::optional<std::string> DSStoryFileBytes(const ardix::platform::AttributedString &joined,
                                            ConversionType type);

// Creates an empty file beside the path, with a name of its own and the
// permissions a new file gets; its path, or empty when none can be made.
std::string DSCreateFileBeside(const std::string &path);

// Writes the bytes to a temporary file beside the path (its folder made
// when missing, as the page and image exports make theirs, so that every
// output of a conversion goes where it was sent) and gives it the path's
// name, or when an item has that name (a symbolic link too) the next free
// "name_1.ext", "name_2.ext", ...: a failed write leaves no partial file
// and nothing is ever replaced, so a user's file of that name is kept. The
// path written, or none (*error, when given, the error number).
std::optional<std::string> DSWriteNewFile(const std::string &path, const std::string &bytes,
                                          int *error = nullptr);
