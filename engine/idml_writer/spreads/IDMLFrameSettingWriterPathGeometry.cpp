#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/numbers/VKHashMix.h"
#include "engine/idml_writer/IDMLWriterContext.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/classes/VKWrapAndContour.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

// Picture flags that keep a frame from carrying a contour option: media
// content and the flag next to it.
constexpr uint32_t kPictureMedia = 1u << 15;
constexpr uint32_t kPictureWithoutContour = 1u << 18;

// The deepest indentation put together with an element's text; deeper
// elements write theirs on its own.
constexpr int32_t kMostComposedDepth = 32;

// The "x y" text of a point at text; its length.
size_t pointText(IDMLOutput &output, const VKPoint &point, char *text) {
  size_t length = static_cast<size_t>(output.formatNumber(point.x, text));
  text[length++] = ' ';
  return length + static_cast<size_t>(output.formatNumber(point.y, text + length));
}

bool sameBits(const VKPoint &a, const VKPoint &b) {
  return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0;
}

// One path point, the whole element put together on the stack and written
// at once: its name, three attributes and end are the writer's own markup
// and number texts, which need no cleaning. The directions of corner points
// lie on the anchor, so the anchor's text is made once and copied for each
// direction with the same value.
void writePoint(IDMLFrameSettingWriter *writer, const VKPoint &anchor, const VKPoint &left,
                const VKPoint &right) {
  // The indentation leads the element's text, unless it is deeper than
  // the text has room for.
  const int32_t level = writer->depth;
  const bool composedTabs = level >= 0 && level <= kMostComposedDepth;
  if (!composedTabs) writer->indent(level);
  // What beginElement notes of the element it begins.
  writer->context.inXMLStructureElement = false;
  // A point's text is at most two numbers and a space; it is copied in
  // blocks of that size, which the room past each text allows.
  constexpr size_t kMostPointText = 2 * kVKIDMLNumberTextSize;
  char anchorText[2 * kVKIDMLNumberTextSize + kMostPointText];
  const size_t anchorLength = pointText(writer->output, anchor, anchorText);
  char text[kMostComposedDepth + 3 * (32 + 2 * kMostPointText)];
  size_t length = 0;
  if (composedTabs) {
    std::memset(text, '\t', static_cast<size_t>(level));
    length = static_cast<size_t>(level);
  }
  auto append = [&](std::string_view fragment) {
    std::memcpy(text + length, fragment.data(), fragment.size());
    length += fragment.size();
  };
  auto appendPoint = [&](const VKPoint &point) {
    if (sameBits(point, anchor)) {
      std::memcpy(text + length, anchorText, kMostPointText);
      length += anchorLength;
    } else {
      length += pointText(writer->output, point, text + length);
    }
  };
  append("<PathPointType Anchor=\"");
  appendPoint(anchor);
  append("\" LeftDirection=\"");
  appendPoint(left);
  append("\" RightDirection=\"");
  appendPoint(right);
  // closeTag's self-closing end.
  append(writer->targetVersion >= kIDMLVersionLowest ? "\" />\n" : "\"/>\n");
  writer->output.writeMarkup(std::string_view(text, length));
}

// Appends count tabs and then text at target; the end of what it wrote.
char *appendIndented(char *target, int32_t count, std::string_view text) {
  std::memset(target, '\t', static_cast<size_t>(count));
  target += count;
  std::memcpy(target, text.data(), text.size());
  return target + text.size();
}

// The longest element name whose tags are put together with their
// indentation.
constexpr size_t kMostComposedName = 48;

// Whether the tags of an element of this name at this depth can be put
// together: the name is letters alone (as the writers' own names are), so
// its text needs no cleaning, and it and the indentation fit.
bool composesTags(std::string_view name, int32_t level) {
  if (level < 0 || level > kMostComposedDepth || name.empty() || name.size() > kMostComposedName) {
    return false;
  }
  for (const char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// An element's start ("<name>") or end ("</name>") tag on a line of its
// own at level, written at once; composesTags holds for name and level.
void writeComposedTag(IDMLFrameSettingWriter *writer, int32_t level, bool start,
                      std::string_view name) {
  char text[kMostComposedDepth + kMostComposedName + 4];
  char *end = appendIndented(text, level, start ? "<" : "</");
  std::memcpy(end, name.data(), name.size());
  end += name.size();
  *end++ = '>';
  *end++ = '\n';
  writer->output.writeMarkup(std::string_view(text, static_cast<size_t>(end - text)));
}

// One GeometryPathType with its point array; points are written as given.
// The start and end tags around the points, which are the writer's own
// markup, are each put together and written at once.
template <typename WritePoints>
void writeGeometryPath(IDMLFrameSettingWriter *writer, bool open, WritePoints writePoints) {
  const int32_t level = writer->depth;
  if (level >= 0 && level + 1 <= kMostComposedDepth) {
    char text[2 * kMostComposedDepth + 64];
    char *end = appendIndented(text, level,
                               open ? "<GeometryPathType PathOpen=\"true\">\n"
                                    : "<GeometryPathType PathOpen=\"false\">\n");
    end = appendIndented(end, level + 1, "<PathPointArray>\n");
    // What beginElement notes of the elements it begins.
    writer->context.inXMLStructureElement = false;
    writer->output.writeMarkup(std::string_view(text, static_cast<size_t>(end - text)));
    writer->depth = level + 2;
    writePoints();
    end = appendIndented(text, level + 1, "</PathPointArray>\n");
    end = appendIndented(end, level, "</GeometryPathType>\n");
    writer->output.writeMarkup(std::string_view(text, static_cast<size_t>(end - text)));
    writer->depth = level;
    return;
  }
  writer->indent(level);
  writer->beginElement("GeometryPathType");
  writer->writeBoolAttribute("PathOpen", open);
  writer->closeTag(false);
  writer->indent(level + 1);
  writer->beginElement("PathPointArray");
  writer->closeTag(false);
  writer->depth = level + 2;
  writePoints();
  writer->indent(level + 1);
  writer->endElement("PathPointArray");
  writer->indent(level);
  writer->endElement("GeometryPathType");
}

bool isLine(int32_t shapeCode) { return shapeCode >= 1 && shapeCode <= 4; }

// The TextWrapPreference start tag and its Properties with the offsets and,
// when given, the contour path; the depth is one level deeper afterwards.
void writeTextWrapStartElement(IDMLFrameSettingWriter *writer, const VKTextWrapRec *wrap,
                               bool withPath) {
  const int32_t level = writer->depth;
  writer->indent(level);
  writer->beginElement("TextWrapPreference");
  writer->writeBoolAttribute("Inverse", (wrap->flags & kVKTextWrapInverse) != 0);
  writer->writeBoolAttribute("ApplyToMasterPageOnly",
                             (wrap->flags & kVKTextWrapApplyToMasterPageOnly) != 0);
  writer->writeEnumAttribute("TextWrapSide", vkIDMLEnumTable::kTextWrapSideOptions,
                             wrap->TextWrapSide);
  writer->writeEnumAttribute("TextWrapMode", vkIDMLEnumTable::kTextWrapModes, wrap->TextWrapMode);
  writer->closeTag(false);
  writer->indent(level + 1);
  writer->beginProperties();
  writer->indent(level + 2);
  writer->beginElement("TextWrapOffset");
  writer->writeNumberAttribute("Top", wrap->TextWrapOffset.top);
  writer->writeNumberAttribute("Left", wrap->TextWrapOffset.left);
  writer->writeNumberAttribute("Bottom", wrap->TextWrapOffset.bottom);
  writer->writeNumberAttribute("Right", wrap->TextWrapOffset.right);
  writer->closeTag(true);
  if (withPath && wrap->wrapPath) {
    writer->depth = level + 2;
    writer->writePathGeometry("PathGeometry", dynamic_cast<const VKShape *>(wrap->wrapPath.get()),
                              nullptr);
  }
  writer->indent(level + 1);
  writer->endProperties();
  writer->depth = level + 1;
}

// writeTextWrapStartElement; without a contour path, most items write the
// same bytes, which are made once for each depth and set of values.
void writeTextWrapStart(IDMLFrameSettingWriter *writer, const VKTextWrapRec *wrap, bool withPath) {
  if ((withPath && wrap->wrapPath) || !writer->output.isOpen()) {
    writeTextWrapStartElement(writer, wrap, withPath);
    return;
  }
  const IDMLFrameSettingWriter::TextWrapStartKey key{
      writer->depth,
      writer->targetVersion,
      wrap->TextWrapSide,
      wrap->TextWrapMode,
      wrap->flags & (kVKTextWrapInverse | kVKTextWrapApplyToMasterPageOnly),
      {std::bit_cast<uint64_t>(wrap->TextWrapOffset.top),
       std::bit_cast<uint64_t>(wrap->TextWrapOffset.left),
       std::bit_cast<uint64_t>(wrap->TextWrapOffset.bottom),
       std::bit_cast<uint64_t>(wrap->TextWrapOffset.right)}};
  writer->writeRecordedOnce(writer->textWrapStartBytes, key,
                            [&] { writeTextWrapStartElement(writer, wrap, false); });
}

}  // namespace

size_t IDMLFrameSettingWriter::TextWrapStartKeyHash::operator()(const TextWrapStartKey &key) const {
  uint64_t hash = VKHashMix(0, static_cast<uint32_t>(key.depth));
  hash = VKHashMix(hash, static_cast<uint32_t>(key.targetVersion));
  hash = VKHashMix(hash, static_cast<uint32_t>(key.side));
  hash = VKHashMix(hash, static_cast<uint32_t>(key.mode));
  hash = VKHashMix(hash, key.flags);
  for (const uint64_t offset : key.offsets) hash = VKHashMix(hash, offset);
  return static_cast<size_t>(hash);
}

namespace {

void writeContourOption(IDMLFrameSettingWriter *writer, const VKContourRec *contour) {
  writer->indent(writer->depth);
  writer->beginElement("ContourOption");
  writer->writeEnumAttribute("ContourType", vkIDMLEnumTable::kContourOptionsTypes,
                             contour->ContourType);
  writer->writeBoolAttribute("IncludeInsideEdges", contour->IncludeInsideEdges);
  writer->writeAttribute("ContourPathName", "$ID/");
  writer->closeTag(true);
}

}  // namespace

int32_t IDMLFrameSettingWriter::writePathGeometry(const char *elementName, const VKShape *path,
                                                  const VKRect *rectangle) {
  if (path == nullptr && (rectangle == nullptr || VKRectIsEmpty(rectangle))) return 0;
  const VKArray *subPaths = path ? path->record.paths.get() : nullptr;
  if (path != nullptr && subPaths == nullptr) return 0;
  const int32_t level = depth;
  const std::string_view name = elementName != nullptr ? elementName : std::string_view();
  const bool composed = composesTags(name, level);
  if (composed) {
    // What beginElement notes of the element it begins.
    context.inXMLStructureElement = false;
    writeComposedTag(this, level, true, name);
  } else {
    indent(level);
    beginElement(elementName);
    closeTag(false);
  }
  depth = level + 1;
  if (subPaths != nullptr) {
    for (int64_t index = 0; index < subPaths->count(); ++index) {
      auto *subPath = static_cast<const VKPath *>(subPaths->objectAtIndex(index));
      const VKData *points = subPath ? subPath->record.points.get() : nullptr;
      const int64_t count =
          points ? points->length() / static_cast<int64_t>(sizeof(VKPathPoint)) : 0;
      if (count < 2) continue;
      const auto *pathPoints = reinterpret_cast<const VKPathPoint *>(points->bytes());
      writeGeometryPath(this, (subPath->record.flags & kVKPathOpen) != 0, [&] {
        for (int64_t point = 0; point < count; ++point) {
          const VKPathPoint &pathPoint = pathPoints[point];
          writePoint(this, pathPoint.anchor, pathPoint.leftDirection, pathPoint.rightDirection);
        }
      });
      depth = level + 1;
    }
  } else {
    const VKPoint corners[] = {{rectangle->left, rectangle->top},
                               {rectangle->left, rectangle->bottom},
                               {rectangle->right, rectangle->bottom},
                               {rectangle->right, rectangle->top}};
    writeGeometryPath(this, false, [&] {
      for (const VKPoint &corner : corners) writePoint(this, corner, corner, corner);
    });
  }
  if (composed) {
    writeComposedTag(this, level, false, name);
    depth = level;
  } else {
    indent(level);
    endElement(elementName);
  }
  return 0;
}

int32_t IDMLFrameSettingWriter::writeTextWrapPreference(const VKPageItemRec *item,
                                                        const VKTextWrapRec *wrap,
                                                        const VKContourRec *contour) {
  if (item == nullptr || wrap == nullptr) return 0;
  const int32_t level = depth;
  writeTextWrapStart(this, wrap, true);
  const VKPicBox *picture = item->graphicContent.get();
  const bool mayHaveContour =
      item->itemKind != kVKPageItemTextFrame && !isLine(item->shapeCode) &&
      item->itemKind != kVKPageItemGroup &&
      (picture == nullptr ||
       (picture->record.flags & (kPictureMedia | kPictureWithoutContour)) == 0);
  if (mayHaveContour) {
    if (contour != nullptr && contour->value != 0) {
      writeContourOption(this, contour);
    } else if ((item->itemFlags & kVKPageItemPictureContainer) != 0) {
      // A picture frame without a contour of its own has the document's
      // default contour.
      const VKContourRec bounding;
      writeContourOption(this, documentData != nullptr ? &documentData->contourOption : &bounding);
    }
  }
  indent(level);
  endElement("TextWrapPreference");
  return 0;
}

int32_t IDMLFrameSettingWriter::writeTextWrapSettings(const VKTextWrapRec *wrap,
                                                      const VKContourRec *contour) {
  if (wrap == nullptr) return 0;
  const int32_t level = depth;
  writeTextWrapStart(this, wrap, false);
  if (contour != nullptr) writeContourOption(this, contour);
  indent(level);
  endElement("TextWrapPreference");
  return 0;
}
