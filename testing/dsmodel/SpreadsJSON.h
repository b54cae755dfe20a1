/*
 * Writes spreads, their pages and the tree of page items as JSON text. Control runs from the
 * document to its two spread dictionaries, from a spread to its page layer and item layers, and
 * from an item down through its children by mutual recursion. Numbers are printed with a fixed
 * count of decimals and items stay in model order, so equal geometry gives equal text. Missing
 * lists become empty arrays and null or foreign list entries are left out, so a partly read
 * document can still be printed. The functions share no state.
 */
#pragma once

// The master spreads and spreads of a read document as JSON for dsmodel's
// "spreads" field: each spread with its pages (bounds, transforms, applied
// master) and its page items layer by layer (the IDML element the writer
// would make of each, layer, flags, transform, path anchors and children),
// so that two readers of the same document can be compared by Self.

#include <cstdio>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"

namespace dsmodel {

// Prints four decimals, so differences below that precision don't show: 12.34567 becomes 12.3457.
inline std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string out = text;
  // A tiny negative such as -0.00001 rounds to "-0.0000". Without this step it would differ from
  // another reader's plain zero.
  if (out == "-0.0000") out = "0.0000";
  return out;
}

// Six numbers in the order a, b, c, d, tx, ty, so the translation comes last.
inline std::string matrixJSON(const VKMatrix &m) {
  return "[" + number(m.a) + ", " + number(m.b) + ", " + number(m.c) + ", " + number(m.d) + ", " +
         number(m.tx) + ", " + number(m.ty) + "]";
}

// The order is top, left, bottom, right: vertical before horizontal.
inline std::string boundsJSON(const VKRect &r) {
  return "[" + number(r.top) + ", " + number(r.left) + ", " + number(r.bottom) + ", " +
         number(r.right) + "]";
}

// The element the IDML writer makes of an item.
inline const char *itemElementName(const VKPageItemRec &record) {
  // The order of these tests matters. Groups and EPS text are decided before the shape is looked
  // at, so a group that also carries a shape code is still a Group.
  if (record.classCode == kVKPageItemClassGroup || record.itemKind == kVKPageItemGroup)
    return "Group";
  if (record.rare.read().epsText) return "EPSText";
  if (record.itemKind == kVKPageItemTextFrame) return "TextFrame";
  if (record.shapeCode >= kVKPageItemShapeLine && record.shapeCode <= 4) return "GraphicLine";
  // Without the polygon-or-oval bit an item is a Rectangle whatever its shape code says; the oval
  // test counts only once the bit is set.
  if ((record.itemFlags & kVKPageItemPolygonOrOval) == 0) return "Rectangle";
  if (record.shapeCode == kVKPageItemShapeOval) return "Oval";
  return "Polygon";
}

// Puts the anchors of the paths into one flat list of [x, y] pairs. The borders between paths are
// not marked, so two paths of four points look like one of eight. A null shape gives [].
inline std::string anchorsJSON(const VKShape *shape) {
  std::string out = "[";
  const VKArray *paths = shape != nullptr ? shape->record.paths.get() : nullptr;
  for (int64_t index = 0; paths != nullptr && index < paths->count(); ++index) {
    const auto *path = static_cast<const VKPath *>(paths->objectAtIndex(index));
    const VKData *points = path != nullptr ? path->record.points.get() : nullptr;
    if (points == nullptr) continue;
    const auto *point = reinterpret_cast<const VKPathPoint *>(points->bytes());
    // The buffer is a packed array of points, so its length in bytes divided by the point size is
    // the count; a partial point at the end would be dropped.
    const int64_t count = points->length() / static_cast<int64_t>(sizeof(VKPathPoint));
    for (int64_t at = 0; at < count; ++at) {
      if (out.size() > 1) out += ", ";
      out += "[" + number(point[at].anchor.x) + ", " + number(point[at].anchor.y) + "]";
    }
  }
  return out + "]";
}

// Declared ahead because items and their children call each other: itemJSON prints children
// through this function, which calls itemJSON again.
inline std::string itemsJSON(const VKArray *items);

// Objects a frame holds that are no page item of their own in IDML: text
// content, table and picture content and placed graphics.
inline bool isFrameContent(int32_t classCode) {
  for (const int32_t content :
       {611, 11365, 35892, 5890, 26113, 26114, 26115, 26119, 37121, 83969, 85761, 139528}) {
    if (classCode == content) return true;
  }
  return false;
}

// The placed graphic of a frame (one the writer writes): Self, transform, pixel size, resolution,
// file type and link URI; null without one.
inline std::string pictureJSON(const VKPageItemRec &record) {
  // Both are needed: a content object and the flag that marks the frame as a picture container.
  // The result is the bare JSON word null, not a string.
  if (!record.graphicContent || (record.itemFlags & kVKPageItemPictureContainer) == 0)
    return "null";
  const VKPicBoxRec &picture = record.graphicContent->record;
  // A picture box without bounds holds no graphic (the writer writes none).
  if (picture.Self == 0 || VKRectIsEmpty(&picture.rectangle)) return "null";
  // Four characters and a terminator; the zero fill supplies the latter.
  char type[5] = {};
  for (int index = 0; index < 4; ++index) {
    // Takes the code byte by byte from the highest down. For 0x41424320 the shifts 24, 16, 8 and 0
    // give "ABC" and a space.
    const auto byte = static_cast<char>((picture.imageType >> (24 - 8 * index)) & 0xFF);
    type[index] = byte >= 0x20 && byte < 0x7F ? byte : '.';
  }
  const VKString *uri = picture.link ? picture.link->record.LinkResourceURI.get() : nullptr;
  std::string uriText = uri != nullptr ? uri->cString() : "";
  std::string escaped;
  for (const char c : uriText) {
    if (c == '"' || c == '\\') escaped += '\\';
    // Control characters are dropped from the URI, not escaped as SettingsJSON::quoted does.
    if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
  }
  return "{\"Self\": " + std::to_string(picture.Self) +
         ", \"ItemTransform\": " + matrixJSON(picture.ItemTransform) + ", \"pixels\": [" +
         std::to_string(picture.imageInfo.pixelWidth) + ", " +
         std::to_string(picture.imageInfo.pixelHeight) + "], \"ppi\": [" +
         number(picture.imageInfo.horizontalResolution) + ", " +
         number(picture.imageInfo.verticalResolution) + "], \"type\": \"" + type +
         "\", \"uri\": \"" + escaped + "\"}";
}

inline std::string itemJSON(const VKPageItemRec &record) {
  // Group members win over child items when both are set, so the children come from one list.
  const VKArray *children =
      record.groupMembers ? record.groupMembers.get() : record.childItems.get();
  return "{\"Self\": " + std::to_string(record.Self) + ", \"kind\": \"" + itemElementName(record) +
         "\", \"layer\": " + std::to_string(record.ItemLayer) +
         ", \"visible\": " + std::to_string((record.itemFlags & kVKPageItemVisible) != 0 ? 1 : 0) +
         ", \"locked\": " + std::to_string((record.itemFlags & kVKPageItemLocked) != 0 ? 1 : 0) +
         ", \"ItemTransform\": " + matrixJSON(record.ItemTransform) +
         ", \"anchors\": " + anchorsJSON(record.pathShape.get()) +
         ", \"picture\": " + pictureJSON(record) + ", \"children\": " + itemsJSON(children) + "}";
}

inline std::string itemsJSON(const VKArray *items) {
  std::string out = "[";
  for (int64_t index = 0; items != nullptr && index < items->count(); ++index) {
    const auto *item = dynamic_cast<const VKPageItem *>(items->objectAtIndex(index));
    if (item == nullptr) continue;
    // Guides and frame content are left out together with whatever they hold, since the recursion
    // starts in itemJSON.
    if (item->record.classCode == kVKPageItemClassGuide || isFrameContent(item->record.classCode))
      continue;
    if (out.size() > 1) out += ", ";
    out += itemJSON(item->record);
  }
  return out + "]";
}

inline std::string pagesJSON(const VKSpread *spread) {
  std::string out = "[";
  const bool master = (spread->record.flags & kVKSpreadMaster) != 0;
  const VKSpreadLayer *layer = spread->record.pageLayer.get();
  const VKArray *pages = layer != nullptr ? layer->record.items.get() : nullptr;
  for (int64_t index = 0; pages != nullptr && index < pages->count(); ++index) {
    const auto *page = dynamic_cast<const VKPageItem *>(pages->objectAtIndex(index));
    if (page == nullptr) continue;
    const VKPageItemRec &record = page->record;
    if (out.size() > 1) out += ", ";
    // On a master spread the master page transform is taken from the page's own ItemTransform, on
    // other spreads from its setup record.
    out += "{\"Self\": " + std::to_string(record.Self) +
           ", \"GeometricBounds\": " + boundsJSON(record.PathBoundingBox) +
           ", \"ItemTransform\": " + matrixJSON(record.setup.read().pageTransform) +
           ", \"MasterPageTransform\": " +
           matrixJSON(master ? record.ItemTransform : record.setup.read().MasterPageTransform) +
           ", \"AppliedMaster\": " + std::to_string(record.AppliedMaster) + "}";
  }
  return out + "]";
}

inline std::string spreadListJSON(const VKBinaryDict *spreads) {
  std::string out = "[";
  for (int64_t index = 0; spreads != nullptr && index < spreads->count(); ++index) {
    const auto *spread = dynamic_cast<const VKSpread *>(spreads->objectAtIndex(index));
    if (spread == nullptr) continue;
    const VKSpreadRec &record = spread->record;
    std::string items = "[";
    const VKArray *layers = record.itemLayers.get();
    for (int64_t at = 0; layers != nullptr && at < layers->count(); ++at) {
      const auto *layer = static_cast<const VKSpreadLayer *>(layers->objectAtIndex(at));
      const std::string list = itemsJSON(layer != nullptr ? layer->record.items.get() : nullptr);
      // An empty layer yields "[]", two characters. Skipping it avoids a stray comma.
      if (list.size() <= 2) continue;
      if (items.size() > 1) items += ", ";
      // Cutting off the brackets merges the layers into one array: "[A, B]" adds "A, B". The items
      // keep their layer id.
      items += list.substr(1, list.size() - 2);
    }
    if (out.size() > 1) out += ", ";
    out += "{\"Self\": " + std::to_string(record.Self) +
           ", \"PageCount\": " + std::to_string(record.PageCount) +
           ", \"ItemTransform\": " + matrixJSON(record.ItemTransform) +
           ", \"pages\": " + pagesJSON(spread) + ", \"items\": " + items + "]}";
  }
  return out + "]";
}

// Expects a document with a data record; the two dictionaries themselves may be null.
inline std::string spreadsJSON(vkReader::VKDocument *document) {
  const VKDocumentDataRec *record = document->dataRec;
  return "{\"masterSpreads\": " + spreadListJSON(record->masterSpreads) +
         ", \"spreads\": " + spreadListJSON(record->spreads) + "}";
}

}  // namespace dsmodel
