/*
 * Works out the text that a text variable shows at a place in a story. VKTextVariableValue picks a
 * source by the variable's type: file times, the document's path, page numbers, the variable's own
 * contents, or a picture near the frame. The small helpers each return a new string, which passes
 * straight through to the caller, who must release it. Live captions go to VKLiveCaptionValue,
 * which depends on picture rectangles left in the draw caches by the page views.
 */
#include <cstring>

#include "engine/foundation/geometry/VKCGRect.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualStrings.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/labels/VKPageLabels.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryPlainText.h"
#include "engine/model/text/VKTextVariable.h"

namespace {

// A dot within this many units of the end starts the extension.
constexpr int64_t kExtensionReach = 9;

// A missing format and an empty one are treated alike: both reach the formatter as null.
VKString *formattedTime(uint64_t fileTime, const VKTextVariable *variable) {
  const VKString *format = variable->record.formatOrContents.get();
  return VKFormatFileTime(fileTime,
                          format != nullptr && format->length() > 0 ? format->cString() : nullptr);
}

// Gives an empty string, not null, when the document has no source path or the path has no text.
VKString *fileNameValue(const VKDocumentDataRec *rec, const VKTextVariable *variable) {
  auto *value = new VKString("");
  const VKFilePath *path = rec->sourcePath;
  const char *text = path != nullptr ? path->UTF8String() : nullptr;
  if (text == nullptr || text[0] == 0) return value;
  if (variable->record.flags & kVKTextVariableIncludePath) {
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    const char *dot = std::strrchr(text, '.');
    // The reach counts the dot itself. In "/a/report.indd" the dot is 5 units from the end, so 9
    // of 14 units are kept; in "/v1.2/longfilename" it is 15 from the end, so the dot belongs to a
    // folder and all 18 are kept.
    const int64_t kept =
        dot != nullptr && length - (dot - text) <= kExtensionReach ? dot - text : length;
    value->appendBytes(text, kept);
  } else {
    path->appendFileNameTo(value, true);
  }
  // The suffix is fixed and does not depend on the extension the source path had.
  if (variable->record.flags & kVKTextVariableIncludeExtension) value->appendCString(".indd");
  return value;
}

// The decimal text of number in a page number variable's format; "<?>" for 0.
VKString *pageNumberValue(int32_t number, int32_t format) {
  if (number == 0) return new VKString("<?>");
  char text[kVKCStringBufferSize] = {};
  VKAppendStyledNumber(number, format, text);
  return new VKString(text);
}

// Cleared until the page views have placed the item's picture.
VKRect pictureRect(const VKPageItem *item) {
  const VKItemDrawCache *cache = item->drawCacheIfMade();
  return cache != nullptr ? cache->imageInfo.pictureBounds : VKRect{};
}

}  // namespace

// Null comes back for a null document, story or variable, and also from a live caption that has no
// value, so callers must tell null from an empty string. Only live captions use position, and only
// the cross-reference types use source.
VKString *VKTextVariableValue(VKDocumentDataRec *rec, VKStory *story,
                              const VKTextVariable *variable, int32_t position,
                              const VKHyperlinkSource *source) {
  if (rec == nullptr || story == nullptr || variable == nullptr) return nullptr;
  const VKTextVariableRec &record = variable->record;
  const bool hasSource = rec->sourcePath != nullptr;
  switch (record.VariableType) {
    case kVKVariableOutputDate:
      return formattedTime(0, variable);
    case kVKVariableModificationDate:
      // File times count only when the document has a source path; otherwise this passes 0, as the
      // output date does.
      return formattedTime(hasSource ? rec->fileModificationTime : 0, variable);
    case kVKVariableCreationDate:
      return formattedTime(hasSource ? rec->fileCreationTime : 0, variable);
    case kVKVariableCustomText:
      // A new string is made so that the caller's release leaves the variable's own contents
      // alone.
      return record.formatOrContents ? new VKString(record.formatOrContents.get())
                                     : new VKString("");
    case kVKVariableFileName:
      return fileNameValue(rec, variable);
    case kVKVariableLastPageNumber:
      return pageNumberValue(rec->pageCount, record.formatOrProvider);
    case kVKVariableXrefPageNumber:
    case kVKVariableXrefChapterNumber:
      return pageNumberValue(VKPageNumberForTextAnchor(rec, story, source),
                             record.formatOrProvider);
    case kVKVariableChapterNumber:
      return pageNumberValue(0, record.formatOrProvider);
    case kVKVariableLiveCaption:
      return VKLiveCaptionValue(rec, story, position, record.formatOrProvider);
    default:
      return new VKString("");
  }
}

// Looks through the layers of the frame's spread for the first linked picture whose rectangle
// meets the frame's, in layer order and then item order. The result is null when no frame holds
// the position, the file name when a link is found, and a localized message when nothing meets.
VKString *VKLiveCaptionValue(VKDocumentDataRec *rec, VKStory *story, int32_t position,
                             int32_t provider) {
  const VKPageItem *frame = VKStoryFrameAtPosition(rec, story, position);
  if (frame == nullptr) return nullptr;
  const VKSpread *spread = frame->record.parentSpread;
  // A frame without a spread leaves layers null, which skips the search and ends in the message.
  const VKArray *layers = spread != nullptr ? spread->record.itemLayers.get() : nullptr;
  VKCGRect frameRect;
  const VKRect frameBounds = pictureRect(frame);
  VKRectToCGRect(&frameBounds, &frameRect);
  for (int64_t layerIndex = 0; layers != nullptr && layerIndex < layers->count(); ++layerIndex) {
    auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(layerIndex));
    const VKArray *items = layer != nullptr ? layer->record.items.get() : nullptr;
    for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
      auto *item = static_cast<const VKPageItem *>(items->objectAtIndex(index));
      // The frame must not match itself, since its rectangle would overlap its own.
      if (item == nullptr || item == frame ||
          !(item->record.itemFlags & kVKPageItemPictureContainer))
        continue;
      const VKPicBox *picture = item->record.graphicContent.get();
      const VKString *location = picture != nullptr ? picture->record.file.location.get() : nullptr;
      // A picture without a file location is not a link and has no name to show.
      if (location == nullptr || location->length() == 0) continue;
      VKCGRect itemRect;
      VKCGRect overlap;
      const VKRect itemBounds = pictureRect(item);
      VKRectToCGRect(&itemBounds, &itemRect);
      if (!VKCGRectIntersection(&frameRect, &itemRect, &overlap)) continue;
      // The provider is tested only after a picture was found, so an unsupported provider gives
      // null here but still gives the message when nothing overlaps.
      if (provider != kVKCaptionProviderLinkName) return nullptr;
      auto *path = new VKFilePath(location->cString(), false, false);
      auto *name = new VKString("");
      path->appendFileNameTo(name, false);
      path->release();
      return name;
    }
  }
  char message[kVKCStringBufferSize] = {};
  VKLocalizedCString(&kVKLocalizedNoIntersectingLink, message);
  return new VKString(message);
}
