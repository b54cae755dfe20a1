/*
 * Turns a laid-out document into a JSON scene description made of pages, each with line, text,
 * image and figure elements. The output goes to a temporary file that gets its final name only
 * after the stream has closed without error. Control runs from write() through spreads, layers and
 * pages to writePage(), which picks an element writer for each item; those writers emit the shared
 * members first, then their own. All output funnels through writeRaw(), whose sticky failure flag
 * lets callers write without checking each call. Commas are placed by hand, so the order of member
 * calls matters.
 */
#include "bridge/conversion/JSONWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "bridge/conversion/DSStoryText.h"
#include "engine/export/VKImageFileWriters.h"
#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/fonts/VKFontStyleNames.h"
#include "engine/fonts_colours/usage/VKTextUsage.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/strings/VKBase64.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberFormat.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKLookupByID.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/model/text/VKStorySegment.h"
#include "platform/FileSystem.h"
#include "platform/text/AttributedTextWriters.h"
#include "views/VKItemDrawing.h"
#include "views/display/VKDisplayText.h"

namespace {

constexpr const char *kDefaultFontFamily = "Minion Pro";

// The item's own display-text slot when it counts (owner and text set).
std::shared_ptr<ardix::platform::AttributedString> ownSlotText(const VKPageItem *item) {
  if (item == nullptr || item->record.itemKind != kVKPageItemTextFrame) return nullptr;
  const VKTextLinkRec &slot = item->record.storyLink.read();
  if (slot.story == nullptr) return nullptr;
  return VKSlotDisplayText(&slot);
}

// The element rectangle: the shape's bounds, else the second bounds when
// not empty, else the first, mapped upright through the item's matrix and
// made relative to the origin of the item's page.
VKRect elementRect(const VKPageItem *item) {
  const VKPageItemRec &record = item->record;
  VKRect rect;
  if (record.pathShape) {
    rect = record.pathShape->record.bounds;
  } else if (!VKRectIsEmpty(&record.visibleBounds)) {
    rect = record.visibleBounds;
  } else {
    rect = record.geometricBounds;
  }
  const VKMatrix matrix = VKEffectiveMatrix(record.ItemTransform);
  VKMatrixApplyToRect(&matrix, &rect, true);
  if (record.page != nullptr) {
    // A page's own matrix (its place on the spread) is kept as its page
    // transform.
    const VKMatrix pageMatrix = VKEffectiveMatrix(record.page->record.setup.read().pageTransform);
    // Only the page's translation is removed. With pageMatrix.tx at 612, a left edge of 700
    // becomes 88. Width and height do not change, because both edges move by the same amount.
    rect.left -= pageMatrix.tx;
    rect.right -= pageMatrix.tx;
    rect.top -= pageMatrix.ty;
    rect.bottom -= pageMatrix.ty;
  }
  return rect;
}

// Gives a borrowed pointer that lives no longer than the reference it came from. An empty
// reference or an object of another class yields null, which rgbaValue() writes as a fully
// transparent colour.
const VKColor *colorOf(const VKRef<VKObject> &object) {
  return dynamic_cast<const VKColor *>(object.get());
}

// A colour ink times the tint as a 16-bit value, cut to a whole number.
uint16_t ink16(double ink, double tint) {
  const double value = ink * tint * 65535.0;
  // The negated test also catches NaN, which would make the cast below undefined. With ink 0.5 and
  // tint 0.5 the value is 16383.75, cut to 16383.
  if (!(value > 0)) return 0;
  if (value >= 65535.0) return 65535;
  return static_cast<uint16_t>(value);
}

// The style's based-on chain, nearest first, without the style itself;
// stops at a missing style or one already met.
std::vector<VKStyle *> basedOnChain(const VKBinaryDict *styles, VKStyle *style) {
  std::vector<VKStyle *> chain;
  // The list starts with the style's own ID so that a loop leading back to it ends the walk. If
  // style 5 is based on 3 and 3 on 5, the chain holds only 3.
  std::vector<int32_t> seen{style->record.Self};
  int32_t basedOn = style->record.BasedOn;
  while (basedOn != 0) {
    bool met = false;
    for (int32_t id : seen) met = met || id == basedOn;
    if (met) break;
    auto *base = dynamic_cast<VKStyle *>(VKLookupByID(styles, basedOn));
    // A missing base ends the chain but keeps the bases found so far, so their attributes still
    // apply.
    if (base == nullptr) break;
    seen.push_back(basedOn);
    chain.push_back(base);
    basedOn = base->record.BasedOn;
  }
  return chain;
}

// Returns a borrowed dictionary, or null when the group is missing or is not a styles group.
const VKBinaryDict *styleDictionary(const VKObject *group) {
  const auto *styles = dynamic_cast<const VKStylesGroup *>(group);
  return styles != nullptr ? styles->record.styles.get() : nullptr;
}

}  // namespace

// Accepts a null document: data_ is then null too, and write() takes that as having no spreads.
// Otherwise display text is built here once for the spreads, before write() asks items for their
// text through ownSlotText().
JSONWriter::JSONWriter(vkReader::VKDocument *document, VKFilePath *outputPath)
    : document_(document),
      data_(document != nullptr ? document->dataRec : nullptr),
      outputPath_(outputPath) {
  if (data_ != nullptr) VKBuildStoriesDisplayText(document_, data_->spreads);
}

JSONWriter::~JSONWriter() {
  // write() clears stream_ once it has finished, so this acts only when a run was cut short with
  // the stream still open, for example by an exception.
  if (stream_ != nullptr) {
    stream_->close();
    stream_->release();
  }
}

std::string JSONWriter::formatNumber(double value, int32_t decimals) {
  // JSON has no form for NaN or infinity, so both become 0 and the output stays parseable.
  if (!std::isfinite(value)) return "0";
  char text[kVKCStringBufferSize];
  VKFormatDouble(text, decimals, value);
  return text;
}

// Makes UTF-8 text fit for use between JSON quotes, one byte at a time. Bytes from 0x80 up are
// copied as they are, which keeps multi-byte characters whole.
std::string JSONWriter::escapeText(const std::string &text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t index = 0; index < text.size(); ++index) {
    // The unsigned cast matters: where char is signed, a UTF-8 byte such as 0xC3 would be negative
    // and fall into the control-character branch.
    const auto byte = static_cast<unsigned char>(text[index]);
    if (byte == '\r' || byte == '\n') {
      out += "\\n";
      // A pair of line-break bytes (CR LF, LF CR, CR CR, LF LF) is one break.
      if (index + 1 < text.size() && (text[index + 1] == '\r' || text[index + 1] == '\n')) ++index;
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '"') {
      out += "\\\"";
    } else if (byte == '\\') {
      out += "\\\\";
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

// Goes from the colour to CMYK fractions, scales the inks by the tint, converts at 16 bits per
// channel and then writes 8-bit red, green and blue with a fractional alpha. The tint affects the
// inks only, not the alpha.
std::string JSONWriter::rgbaValue(const VKColor *color) {
  if (color == nullptr) return "rgba(255,255,255,0)";
  double cyan = 0, magenta = 0, yellow = 0, black = 0, alpha = 1;
  VKCMYKFromNSColor(color, color->nsColor(), &cyan, &magenta, &yellow, &black, &alpha);
  const double tint = color->colorData.tint;
  const uint16_t cmyk[4] = {ink16(cyan, tint), ink16(magenta, tint), ink16(yellow, tint),
                            ink16(black, tint)};
  uint16_t rgb[3] = {};
  VKCMYK16ToRGB16(cmyk, rgb);
  std::string value = "rgba(";
  // Integer division by 257 maps 0 to 65535 onto 0 to 255: 65535 gives 255, 32896 gives 128 and
  // 32895 gives 127.
  for (uint16_t component : rgb) value += formatNumber(component / 257, 3) + ",";
  value += formatNumber(alpha, 3) + ")";
  return value;
}

// The text pointer may be null when the caller only wants to know whether there is text. On false,
// *text is left untouched.
bool JSONWriter::itemTextUTF8(const VKPageItem *item, std::string *text) {
  const auto slotText = ownSlotText(item);
  if (!slotText) return false;
  if (text != nullptr) *text = ardix::platform::UTF8FromUTF16(slotText->string());
  return true;
}

// Works out one paragraph and one character setting for the whole item, since a text element
// carries a single font, size and alignment. It starts from the document defaults and layers
// attributes found in the story's segments on top. Styles met on the way are also flagged as used,
// so the call changes the document data.
void JSONWriter::itemTextAttributes(VKDocumentDataRec *data, const VKPageItem *item,
                                    VKParaAttribs *paragraph, VKCharAttribs *character) {
  if (data == nullptr || paragraph == nullptr || character == nullptr) return;
  *paragraph = data->defaultParaAttribs;
  *character = data->defaultCharAttribs;
  // Without text the defaults set above are the answer. The check also guarantees that item and
  // its story are non-null for the lines that follow.
  if (!ownSlotText(item)) return;
  const VKStoryRec *story = item->record.storyLink.read().story;
  const VKRef<VKData> list = VKReadStorySegments(*story);
  const VKData *segments = list.get();
  // The element size has to match before the bytes are read as VKStorySegment records; otherwise
  // the indexing below would step through them at the wrong stride.
  if (segments == nullptr || segments->bytes() == nullptr ||
      segments->elementSize() != static_cast<int64_t>(sizeof(VKStorySegment)))
    return;
  const auto *records = reinterpret_cast<const VKStorySegment *>(segments->bytes());
  for (int64_t index = 0; index < segments->count(); ++index) {
    const VKStorySegment &segment = records[index];
    const bool paragraphStart = segment.type == kVKSegmentParagraphOpen;
    if (!paragraphStart && segment.type != kVKSegmentCharacterOpen) continue;
    // A paragraph start discards what an earlier paragraph left behind, so attributes never leak
    // from one paragraph into the next. A character segment keeps the values and builds on them.
    if (paragraphStart) {
      *paragraph = data->defaultParaAttribs;
      *character = data->defaultCharAttribs;
    }
    if (segment.run.appliedStyle == 0) continue;
    const VKBinaryDict *styles =
        styleDictionary(paragraphStart ? data->paragraphStyleGroup : data->characterStyleGroup);
    if (styles == nullptr) continue;
    // A style ID that is not found skips only the style part; the segment's own attributes are
    // still applied below.
    if (auto *style = dynamic_cast<VKStyle *>(VKLookupByID(styles, segment.run.appliedStyle))) {
      style->record.usageFlags |= kVKStyleUsed;
      const std::vector<VKStyle *> chain = basedOnChain(styles, style);
      // The chain is nearest first, so it is walked backwards: the most distant base is applied
      // first, then nearer ones, then the style itself. Each later layer can override the earlier
      // ones; reversing the order would let a base win over its derived style.
      for (auto base = chain.rbegin(); base != chain.rend(); ++base) {
        (*base)->record.usageFlags |= kVKStyleUsed;
        VKReadUsageTextAttributes(data, (*base)->record.attributes.get(), paragraph, character);
      }
      VKReadUsageTextAttributes(data, style->record.attributes.get(), paragraph, character);
    }
    // The segment's own attributes go last so that local formatting overrides the style.
    VKReadUsageTextAttributes(data, segment.run.attributes, paragraph, character);
    // A character segment that gets this far ends the scan, so later runs in the story do not
    // affect the result.
    if (!paragraphStart) return;
  }
}

// The first failure sets failed_, after which further calls do nothing. Callers can therefore
// chain many writes and look at failed_ only in their loops and at the end.
void JSONWriter::writeRaw(const char *bytes, int64_t length) {
  if (failed_ || stream_ == nullptr || length <= 0) return;
  if (stream_->write(bytes, length) != 0) {
    // Keeps the first error code. EIO stands in when the stream fails without setting errno, so a
    // write failure never ends up with code 0.
    if (!failed_ && writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
    failed_ = true;
  }
}

void JSONWriter::writeText(const char *text) {
  if (text != nullptr) writeRaw(text, static_cast<int64_t>(std::strlen(text)));
}

// The name is written without escaping, so it must not contain quotes, backslashes or control
// characters.
void JSONWriter::writeKey(const char *name) {
  writeText("\"");
  writeText(name);
  writeText("\":");
}

// The comma flag says whether another member follows; pass false for the last one in an object,
// because JSON allows no trailing comma. Here the flag comes before the value, while
// writeBoolMember() takes it after. Swapped arguments still compile through implicit conversion,
// and would write 1 or 0 as the number.
void JSONWriter::writeNumberMember(const char *name, bool comma, double value) {
  writeKey(name);
  writeText(formatNumber(value).c_str());
  if (comma) writeText(",\n");
}

// With quoted false the text goes out as raw JSON, as for the "[]" members. Nothing is escaped
// here, so text taken from the document must pass through escapeText() first.
void JSONWriter::writeStringMember(const char *name, const char *text, bool quoted, bool comma) {
  writeKey(name);
  if (quoted) writeText("\"");
  writeText(text);
  if (quoted) writeText("\"");
  if (comma) writeText(",\n");
}

void JSONWriter::writeBoolMember(const char *name, bool value, bool comma) {
  writeKey(name);
  writeText(value ? "true" : "false");
  if (comma) writeText(",\n");
}

// Returns 0 on success and kFailed otherwise, with writeError_ holding a system error code where
// one was recorded. On success writtenPath_ holds the path the file really got.
int32_t JSONWriter::write() {
  constexpr int32_t kFailed = -7;
  if (outputPath_ == nullptr || outputPath_->UTF8String() == nullptr) return kFailed;
  const std::string finalPath = outputPath_->UTF8String();
  // This assignment also clears any error left by an earlier run.
  writeError_ =
      ardix::platform::CreateDirectories(std::filesystem::path(finalPath).parent_path().string());
  if (writeError_ != 0) return kFailed;
  // Content is written under a temporary name so that an interrupted or failing write does not
  // leave a partial file at the requested path.
  const std::string temporary = DSCreateFileBeside(finalPath);
  if (temporary.empty()) {
    writeError_ = errno != 0 ? errno : EIO;
    return kFailed;
  }
  {
    VKRef<VKFilePath> temporaryPath =
        VKRef<VKFilePath>::adopt(new VKFilePath(temporary, false, false));
    stream_ = temporaryPath->openOutputStream();
  }
  if (stream_ == nullptr) {
    std::remove(temporary.c_str());
    return kFailed;
  }
  failed_ = false;

  // Closes the stream and gives the file its name, or the next free one
  // when an item has that name; false, with no file left, when any write
  // failed.
  auto finish = [&]() {
    // Closing can itself report an error, for instance when buffered data cannot be flushed, so
    // its result counts as much as that of the writes. It has to happen before the rename.
    const bool closed = stream_->close() == 0;
    if (!closed && writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
    stream_->release();
    stream_ = nullptr;
    std::optional<std::string> placed;
    if (!failed_ && closed) {
      placed = ardix::platform::RenameItemToFreeName(temporary, finalPath, &writeError_);
    }
    if (!placed) {
      std::remove(temporary.c_str());
      return false;
    }
    // Can differ from the requested path, since the rename moves to a free name when that one is
    // taken.
    writtenPath_ = *placed;
    return true;
  };

  const double width = data_ != nullptr ? data_->documentPreference.PageWidth : 0;
  const double height = data_ != nullptr ? data_->documentPreference.PageHeight : 0;
  writeText("{");
  writeNumberMember("width", true, width);
  writeNumberMember("height", true, height);
  writeStringMember("fonts", "[]", false, true);
  writeText("\n");

  VKBinaryDict *spreads = data_ != nullptr ? data_->spreads : nullptr;
  VKBinaryDict *layers = data_ != nullptr ? data_->layers : nullptr;
  if (spreads == nullptr || layers == nullptr || layers->count() == 0) {
    // The head stays as the file's whole content.
    finish();
    return kFailed;
  }

  writeKey("pages");
  writeText("[");
  // Shared across all spreads, so that a separator goes before every page entry except the first,
  // whichever spread it comes from.
  bool pageWritten = false;
  for (int64_t spreadIndex = 0; spreadIndex < spreads->count() && !failed_; ++spreadIndex) {
    auto *spread = dynamic_cast<VKSpread *>(spreads->objectAtIndex(spreadIndex));
    if (spread == nullptr || !spread->record.pageLayer || !spread->record.pageLayer->record.items)
      continue;
    const VKSpreadLayer *pageLayer = spread->record.pageLayer.get();
    const VKArray *pages = pageLayer->record.items.get();
    const VKArray *spreadLayers = spread->record.itemLayers.get();
    // The document's layer list sets the order, and each spread layer is matched to it by ID. One
    // page entry is written per matching spread layer and page, so a spread with two pages and
    // three matching layers gives six entries.
    for (int64_t layerIndex = 0; layerIndex < layers->count(); ++layerIndex) {
      auto *layer = dynamic_cast<VKDocLayer *>(layers->objectAtIndex(layerIndex));
      if (layer == nullptr || spreadLayers == nullptr) continue;
      for (int64_t index = 0; index < spreadLayers->count(); ++index) {
        auto *spreadLayer = dynamic_cast<VKSpreadLayer *>(spreadLayers->objectAtIndex(index));
        if (spreadLayer == nullptr || spreadLayer->record.layerID != layer->record.Self ||
            !spreadLayer->record.items)
          continue;
        for (int64_t pageIndex = 0; pageIndex < pages->count(); ++pageIndex) {
          auto *page = dynamic_cast<VKPageItem *>(pages->objectAtIndex(pageIndex));
          if (page == nullptr) continue;
          writePage(page, pageLayer->record.spreadID, spreadLayer->record.items.get(),
                    &pageWritten);
        }
      }
    }
  }
  // The array is closed even after a failed write; writeRaw() drops the bytes then, and finish()
  // removes the file.
  writeText("]");
  writeText(",\n");
  writeText("\n");
  writeStringMember("unit", "px", true, true);
  writeNumberMember("dpi", false, 72);
  writeText("}");
  writeText("\n");
  return finish() ? 0 : kFailed;
}

// Writes one page object holding the items of a single spread layer that lie on the given page.
// The caller passes the same pageWritten flag each time so that separators come out right.
void JSONWriter::writePage(const VKPageItem *page, int32_t spreadID, const VKObject *itemList,
                           bool *pageWritten) {
  if (*pageWritten) {
    writeText(",\n");
    writeText("\n");
  }
  *pageWritten = true;
  char number[kVKNumberTextBufferSize];
  VKFormatInt(spreadID, number);
  writeText("{");
  writeKey("id");
  writeText("\"");
  writeText(number);
  writeText("\"");
  writeText(",\n");
  writeKey("children");
  writeText("[");
  // If the list is not an array the pointer is null, the loop does not run and the page gets an
  // empty children array.
  const auto *items = dynamic_cast<const VKArray *>(itemList);
  bool elementWritten = false;
  for (int64_t index = 0; items != nullptr && index < items->count() && !failed_; ++index) {
    auto *item = dynamic_cast<VKPageItem *>(items->objectAtIndex(index));
    // The item list covers the whole spread, so items are matched to this page by page number.
    if (item == nullptr || item->record.pageNumber != page->record.pageNumber) continue;
    // The element writers read stroke weight and colours from the item's appearance and draw
    // cache, so these must be resolved before any of them runs.
    if (!item->drawCache().appearanceResolved) VKResolveItemAppearance(document_, item);
    const int32_t kind = item->record.itemKind;
    const bool line = kind == 0 || kind == 1;
    // A text frame without text is left out here, before its separator is written.
    // writeTextElement() returns without output for such a frame, which would leave a dangling
    // comma.
    const bool text = kind == kVKPageItemTextFrame && ownSlotText(item) != nullptr;
    const bool frame = kind == kVKPageItemFrame;
    if (!line && !text && !frame) continue;
    if (elementWritten) {
      writeText(",\n");
      writeText("\n");
    }
    // Set only once an item has passed the filters, so skipped items add no separator.
    elementWritten = true;
    if (line) {
      writeLineElement(item);
    } else if (text) {
      writeTextElement(item);
    } else {
      writeImageElement(item);
    }
  }
  writeText("]");
  writeText(",\n");
  writeText("\n");
  writeStringMember("width", "auto", true, true);
  writeStringMember("height", "auto", true, true);
  writeStringMember("background", "white", true, true);
  writeNumberMember("bleed", true, 0);
  writeNumberMember("duration", false, 5000);
  writeText("}");
}

// Opens the element's object and writes the members common to every type. It ends with a comma and
// leaves the object open, so each caller must add at least one more member and the closing brace.
void JSONWriter::writeElement(VKPageItem *item) {
  const VKPageItemRec &record = item->record;
  char number[kVKNumberTextBufferSize];
  VKFormatInt(record.Self, number);
  const int32_t kind = record.itemKind;
  const char *type = kind == 0 || kind == 1         ? "line"
                     : kind == kVKPageItemTextFrame ? "text"
                     : record.graphicContent        ? "image"
                                                    : "figure";
  const VKRect rect = elementRect(item);
  writeText("{");
  writeStringMember("id", number, true, true);
  writeStringMember("type", type, true, true);
  writeStringMember("name", "", true, true);
  writeNumberMember("opacity", true, 1);
  writeBoolMember("visible", true, true);
  writeBoolMember("selectable", true, true);
  writeBoolMember("removable", true, true);
  writeBoolMember("alwaysOnTop", false, true);
  writeBoolMember("showInExport", true, true);
  writeNumberMember("x", true, rect.left);
  writeNumberMember("y", true, rect.top);
  writeNumberMember("width", true, rect.right - rect.left);
  writeNumberMember("height", true, rect.bottom - rect.top);
  // The rectangle above already has the item's matrix applied, so a rotation here would turn the
  // element a second time.
  writeNumberMember("rotation", true, 0);
  writeStringMember("animations", "[]", false, true);
  writeBoolMember("blurEnabled", false, true);
  writeNumberMember("blurRadius", true, 10);
  writeBoolMember("brightnessEnabled", false, true);
  writeNumberMember("brightness", true, 0);
  writeBoolMember("sepiaEnabled", false, true);
  writeBoolMember("grayscaleEnabled", false, true);
  writeBoolMember("shadowEnabled", false, true);
  writeNumberMember("shadowBlur", true, 5);
  writeNumberMember("shadowOffsetX", true, 0);
  writeNumberMember("shadowOffsetY", true, 0);
  writeStringMember("shadowColor", "black", true, true);
  writeNumberMember("shadowOpacity", true, 1);
  writeBoolMember("draggable", true, true);
  writeBoolMember("resizable", true, true);
  writeBoolMember("contentEditable", true, true);
  writeBoolMember("styleEditable", true, true);
}

// Picks the member name, with colorKey taking precedence over stroke. It always ends with a comma,
// so it cannot write the last member of an object.
void JSONWriter::writeColors(const VKColor *color, bool stroke, bool colorKey) {
  const char *key = colorKey ? "color" : stroke ? "stroke" : "fill";
  writeStringMember(key, rgbaValue(color).c_str(), true, true);
}

void JSONWriter::writeLineElement(VKPageItem *item) {
  writeElement(item);
  // A line is drawn in a single colour: that of the stroke when it has a weight, else that of the
  // fill.
  const bool stroked = item->appearance().stroke.weight != 0;
  writeColors(
      stroked ? colorOf(item->drawCache().strokeColor) : colorOf(item->drawCache().fillColor),
      stroked, true);
  writeStringMember("dash", "[]", false, true);
  writeStringMember("startHead", "", true, true);
  writeStringMember("endHead", "", true, false);
  writeText("}");
}

void JSONWriter::writeTextElement(VKPageItem *item) {
  std::string text;
  // This return must stay ahead of writeElement(), or an opened object would be left without its
  // end.
  if (!itemTextUTF8(item, &text)) return;
  writeElement(item);
  writeStringMember("text", escapeText(text).c_str(), true, true);
  writeStringMember("placeholder", "", true, true);

  VKParaAttribs paragraph;
  VKCharAttribs character;
  itemTextAttributes(data_, item, &paragraph, &character);
  writeNumberMember("fontSize", true, character.pointSize);
  std::string family = kDefaultFontFamily;
  if (data_ != nullptr) {
    const auto *record = dynamic_cast<const VKFontFamily *>(
        VKLookupByID(data_->fontFamilies, character.appliedFont));
    // The default family stays in place when the font ID is unknown or its name is missing or
    // empty.
    if (record != nullptr && record->record.Name && record->record.Name->cString() != nullptr &&
        record->record.Name->cString()[0] != '\0')
      family = record->record.Name->cString();
  }
  writeStringMember("fontFamily", escapeText(family).c_str(), true, true);
  // The model's character attributes keep no preferred style class of their
  // own, so the face name is classified with the regular class first.
  const int styleClass = character.fontStyleName && character.fontStyleName->cString() != nullptr
                             ? VKFontStyleClassFromName(character.fontStyleName->cString(), 0)
                             : 0;
  const bool italic = styleClass == kVKStyleClassItalic || styleClass == kVKStyleClassBoldItalic;
  const bool bold = styleClass == kVKStyleClassBold || styleClass == kVKStyleClassBoldItalic;
  writeStringMember("fontStyle", italic ? "italic" : "normal", true, true);
  writeStringMember("fontWeight", bold ? "bold" : "normal", true, true);
  const bool underline = character.underline != 0;
  const bool strike = character.strikeThru != 0;
  const char *decoration = underline && strike ? " underline line-through"
                           : underline         ? " underline"
                           : strike            ? " line-through"
                                               : "";
  writeStringMember("textDecoration", decoration, true, true);
  writeStringMember("fill", "black", true, true);
  static const char *const kAlignments[] = {"left",    "center", "right", "justify",
                                            "justify", "center", "right"};
  // The value indexes the table above, so the range check below must match its seven entries. A
  // value of 4 gives "justify" and 5 gives "center", while -1 or 7 falls back to "left".
  const int32_t justification = paragraph.justification;
  writeStringMember("align",
                    justification >= 0 && justification <= 6 ? kAlignments[justification] : "left",
                    true, true);
  writeStringMember("verticalAlign", "top", true, true);
  writeNumberMember("strokeWidth", true, 0);
  writeStringMember("stroke", "black", true, true);
  writeNumberMember("lineHeight", true, 1.2);
  writeNumberMember("letterSpacing", true, 0);
  writeBoolMember("backgroundEnabled", false, true);
  writeStringMember("backgroundColor", "#7ED321", true, true);
  writeNumberMember("backgroundOpacity", true, 1);
  writeNumberMember("backgroundCornerRadius", true, 0.5);
  writeNumberMember("backgroundPadding", false, 0.5);
  writeText("}");
}

// Writes an item either as a picture with its data embedded in base64, or as a plain rectangle
// when there is no picture or its data cannot be obtained, converted or encoded.
void JSONWriter::writeImageElement(VKPageItem *item) {
  writeElement(item);
  const VKPicBox *picture = item->record.graphicContent.get();
  VKRef<VKData> encoded;
  bool jpeg = false;
  if (picture != nullptr) {
    VKRef<VKData> bytes = VKPictureImageData(picture->record);
    if (bytes && bytes->bytes() != nullptr && bytes->length() > 0) {
      const uint8_t *head = bytes->bytes();
      const int64_t length = bytes->length();
      const bool png =
          length >= 4 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
      // The format is told from the leading bytes. Other formats are converted to PNG below, which
      // leaves jpeg false, so the label written with the data matches it.
      jpeg = length >= 2 && head[0] == 0xFF && head[1] == 0xD8;
      if (!png && !jpeg)
        bytes = VKRef<VKData>::adopt(VKConvertImageData(bytes.get(), kVKImageSignaturePNG));
      if (bytes && bytes->bytes() != nullptr)
        encoded = VKRef<VKData>::adopt(VKBase64Encode(bytes->bytes(), bytes->length()));
    }
  }
  // encoded is set only inside the block that requires a picture, so picture is non-null
  // throughout this branch.
  if (encoded && encoded->bytes() != nullptr && encoded->length() > 0) {
    writeKey("src");
    // Opens the string that is closed after the data. Base64 output holds no quotes or
    // backslashes, so it can be written without escaping.
    writeText(jpeg ? "\"data:image/jpeg;base64," : "\"data:image/png;base64,");
    writeRaw(reinterpret_cast<const char *>(encoded->bytes()), encoded->length());
    writeText("\"");
    writeText(",\n");
    writeNumberMember("cropX", true, 0);
    writeNumberMember("cropY", true, 0);
    writeNumberMember("cropWidth", true, 1);
    writeNumberMember("cropHeight", true, 1);
    writeNumberMember("cornerRadius", true, 0);
    // The content's flips: bit 0 horizontal, bit 1 vertical.
    writeBoolMember("flipX", (picture->record.flipBits & 1u) != 0, true);
    writeBoolMember("flipY", (picture->record.flipBits & 2u) != 0, true);
    writeStringMember("clipSrc", "", true, true);
    writeStringMember("borderColor", "black", true, true);
    writeNumberMember("borderSize", true, 0);
    writeBoolMember("keepRatio", false, false);
    writeText("}");
    return;
  }
  writeStringMember("subType", "rect", true, true);
  writeColors(colorOf(item->drawCache().fillColor), false, false);
  writeStringMember("dash", "[]", false, true);
  const double weight = item->appearance().stroke.weight;
  writeNumberMember("strokeWidth", true, weight);
  // The stroke member is written in both cases; with no weight it gets a fixed colour in place of
  // the item's own.
  if (weight != 0) {
    writeColors(colorOf(item->drawCache().strokeColor), true, false);
  } else {
    writeStringMember("stroke", "black", true, true);
  }
  writeNumberMember("cornerRadius", false, 0);
  writeText("}");
}
