/*
 * Builds JSON text by plain string concatenation and returns it to the caller; nothing is written
 * out here. Small formatters turn a string, number or bool into a finished JSON token, Object
 * joins such tokens into one object, and a function per kind of facade walks the document by index
 * and joins the objects into an array. Object inserts values exactly as given, so the output stays
 * valid only if each value has been through a formatter, std::to_string or another Object first.
 * No state is shared between calls, and the document pointer is used without a null check.
 */
#pragma once

// What dsinspect prints for --images, --colors and --fonts: every image box,
// colour or font facade of a document as a JSON array.

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "bridge/facade/DSColorObject.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSFontObject.h"
#include "bridge/facade/DSImageBoxObject.h"
#include "engine/model/classes/VKPageItem.h"

namespace dsinspect_facades {

inline std::string text(const std::string &value) {
  std::string out = "\"";
  // The bytes are taken as unsigned char because, where char is signed, those from 0x80 up would
  // be negative and fall into the control character branch below.
  for (unsigned char character : DSValidUTF8(value)) {
    if (character == '"' || character == '\\') {
      out += '\\';
      out.push_back(static_cast<char>(character));
    } else if (character < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", character);
      out += escape;
    } else {
      out.push_back(static_cast<char>(character));
    }
  }
  return out + "\"";
}

// An absent value becomes the bare word null, while a present but empty string becomes a pair of
// quotes, so a reader of the JSON can tell them apart.
inline std::string text(const std::optional<std::string> &value) {
  return value ? text(*value) : "null";
}

// JSON has no infinity or NaN, so those become null. Others keep up to ten significant digits
// without trailing zeros: 612.0 prints as 612 and 1234567.891234 as 1234567.891.
inline std::string number(double value) {
  if (!std::isfinite(value)) return "null";
  char out[64];
  std::snprintf(out, sizeof out, "%.10g", value);
  return out;
}

// std::to_string would turn a bool into 1 or 0; this gives the JSON literals instead.
inline std::string flag(bool value) { return value ? "true" : "false"; }

// Collects the members of one JSON object in the order they are added. Adding x as number(1.5) and
// then hidden as flag(false) gives {"x": 1.5, "hidden": false}. A repeated name is not detected
// and would appear twice.
class Object {
 public:
  // Only the name is quoted and escaped here; the value must already be JSON. Returning the object
  // itself is what allows the long chains of calls below.
  Object &add(const char *name, const std::string &value) {
    // The name is made a std::string first because a const char pointer converts equally well to
    // both overloads of text, and the call would be ambiguous.
    text_ += (text_.empty() ? "" : ", ") + text(std::string(name)) + ": " + value;
    return *this;
  }
  // The braces are added here and not stored, so an object without members gives {} and more
  // members can still be added after a call.
  std::string str() const { return "{" + text_ + "}"; }

 private:
  // The members joined so far, without braces; being empty is also the sign that the next member
  // needs no comma.
  std::string text_;
};

// Returns [] when there are no image boxes. Entries follow the document's index order.
inline std::string imageBoxes(DSDocumentObject *document) {
  std::string list;
  for (int32_t index = 0; index < document->images().imageBoxCount(); ++index) {
    // An entry of another type, or a null one, is skipped, so the array can be shorter than the
    // count and a position in it need not equal the document's index.
    auto *box = dynamic_cast<DSImageBoxObject *>(document->imageBox(index));
    if (box == nullptr) continue;
    // Used only for the pixel dimensions, which are printed as 0 when the box has no such record.
    const VKPicBoxRec *picture = box->vkPicBoxRec();
    const VKCGRect frame = box->frame();
    Object entry;
    // Codes such as status and imageType are printed as bare numbers, not names. The frame is a
    // nested Object passed in as its finished text; sending it through text() would turn it into a
    // quoted string.
    entry.add("id", std::to_string(box->objectId()))
        .add("title", text(box->title()))
        .add("fileName", text(box->fileName()))
        .add("name", text(box->name()))
        .add("filePath", text(box->filePath()))
        .add("url", text(box->url()))
        .add("masterPageStr", text(box->masterPageStr()))
        .add("pageNumber", std::to_string(box->pageNumber()))
        .add("usedInMaster", flag(box->usedInMaster()))
        .add("frame", Object()
                          .add("x", number(frame.x))
                          .add("y", number(frame.y))
                          .add("width", number(frame.width))
                          .add("height", number(frame.height))
                          .str())
        .add("status", std::to_string(box->status()))
        .add("fileExists", flag(box->fileExists()))
        .add("isMissing", flag(box->isMissing()))
        .add("isEmbedded", flag(box->isEmbedded()))
        .add("nonPrinting", flag(box->nonPrinting()))
        .add("hidden", flag(box->hidden()))
        .add("size", std::to_string(box->size()))
        .add("imageType", std::to_string(box->picture().imageType()))
        .add("colorMode", std::to_string(box->picture().colorMode()))
        .add("pixelWidth", std::to_string(picture != nullptr ? picture->imageInfo.pixelWidth : 0))
        .add("pixelHeight", std::to_string(picture != nullptr ? picture->imageInfo.pixelHeight : 0))
        .add("xScale", number(box->picture().xScale()))
        .add("yScale", number(box->picture().yScale()))
        .add("ppi", number(box->picture().ppi()))
        .add("hRes", number(box->picture().hRes()))
        .add("vRes", number(box->picture().vRes()))
        .add("width", number(box->picture().width()))
        .add("height", number(box->picture().height()))
        .add("bitsPerChannel", std::to_string(box->picture().bitsPerChannel()))
        .add("compression", std::to_string(box->picture().compression()))
        .add("opacity", number(box->opacity()))
        .add("hasAlphaChannel", flag(box->picture().hasAlphaChannel()))
        .add("hasSpotChannel", flag(box->picture().hasSpotChannel()))
        .add("hasContentCredentials", std::to_string(box->hasContentCredentials()))
        .add("usesGenerativeAI", std::to_string(box->usesGenerativeAI()))
        .add("aiPrompt", text(box->getAIPromptStr()))
        .add("iccProfileOverride", flag(box->iccProfileOverride()))
        .add("iccProfileStr", text(box->iccProfileStr()))
        .add("transparencyBlendMode", std::to_string(box->transparencyBlendMode()))
        .add("isCCImage", flag(box->isCCImage()))
        .add("siblingCount", std::to_string(box->siblings().size()))
        .add("frameType", std::to_string(box->frameType()))
        .add("frameWeight", number(box->frameWeight()));
    // The comma depends on the list and not on the index: if index 0 was skipped, the entry from
    // index 1 still comes first without a leading comma.
    list += (list.empty() ? "" : ", ") + entry.str();
  }
  return "[" + list + "]";
}

// Works like imageBoxes, with the same skipping of entries that are not of the expected type.
inline std::string colors(DSDocumentObject *document) {
  std::string list;
  for (int32_t index = 0; index < document->colors().colorCount(); ++index) {
    auto *color = dynamic_cast<DSColorObject *>(document->color(index));
    if (color == nullptr) continue;
    Object entry;
    // The components array is ordered cyan, magenta, yellow, black, and a component that is not
    // finite becomes null, so the others keep their places. The cmyk array has the same order but
    // is read from the colour object itself.
    entry.add("id", std::to_string(color->objectId()))
        .add("name", text(color->name()))
        .add("unifiedName", text(color->unifiedName()))
        .add("colorType", std::to_string(color->colorType()))
        .add("space", std::to_string(color->space()))
        .add("swatchCreator", std::to_string(color->swatchCreator()))
        .add("colorMode", std::to_string(color->colorMode()))
        .add("isPantone", flag(color->colorIsPantone()))
        .add("isGradient", flag(color->isGradient()))
        .add("gradientType", std::to_string(color->gradientType()))
        .add("isAllowedColor", flag(color->usage().isAllowedColor()))
        .add("isUsed", flag(color->isUsed()))
        .add("isUsedInFill", flag(color->usage().isUsedInFill()))
        .add("isUsedInStroke", flag(color->usage().isUsedInStroke()))
        .add("isUsedInText", flag(color->usage().isUsedInText()))
        .add("isUsedInImage", flag(color->usage().isUsedInImage()))
        .add("isUsedInGradient", flag(color->usage().isUsedInGradient()))
        .add("components", "[" + number(color->components().cyanComponent()) + ", " +
                               number(color->components().magentaComponent()) + ", " +
                               number(color->components().yellowComponent()) + ", " +
                               number(color->components().blackComponent()) + "]")
        .add("alpha", number(color->components().alphaComponent()))
        .add("colorSum", std::to_string(color->components().colorSum()))
        .add("rgb", "[" + std::to_string(color->red()) + ", " + std::to_string(color->green()) +
                        ", " + std::to_string(color->blue()) + "]")
        .add("cmyk", "[" + std::to_string(color->cyan()) + ", " + std::to_string(color->magenta()) +
                         ", " + std::to_string(color->yellow()) + ", " +
                         std::to_string(color->black()) + "]")
        .add("gradientHexStr", text(color->gradientHexStr()));
    list += (list.empty() ? "" : ", ") + entry.str();
  }
  return "[" + list + "]";
}

// Follows the same pattern as the two functions above, one object per font facade.
inline std::string fonts(DSDocumentObject *document) {
  std::string list;
  for (int32_t index = 0; index < document->fonts().fontCount(); ++index) {
    auto *font = dynamic_cast<DSFontObject *>(document->font(index));
    if (font == nullptr) continue;
    Object entry;
    // The index printed is the one the font reports, not the loop counter. The location appears
    // twice, as its numeric code and as the title derived from that same code.
    entry.add("id", std::to_string(font->objectId()))
        .add("index", std::to_string(font->index()))
        .add("name", text(font->name()))
        .add("postscriptName", text(font->postscriptName()))
        .add("familyName", text(font->familyName()))
        .add("version", text(font->version()))
        .add("manufacturer", text(font->manufacturer()))
        .add("fileLocation", std::to_string(font->fileLocation()))
        .add("locationTitle", text(DSFontObject::locationTitleFrom(font->fileLocation())))
        .add("filePath", text(font->filePath()))
        .add("url", text(font->url()))
        .add("fileSize", std::to_string(font->fileSize()))
        .add("fileExists", flag(font->fileExists()))
        .add("isDisabled", flag(font->isDisabled()))
        .add("isMissing", flag(font->isMissing()))
        .add("isEmbedded", flag(font->isEmbedded()))
        .add("isBase14", flag(font->isBase14()))
        .add("isUsed", flag(font->isUsed()))
        .add("isSystemFont", flag(font->isSystemFont()))
        .add("fontType", std::to_string(font->format().fontType()))
        .add("fontEncoding", std::to_string(font->format().fontEncoding()))
        .add("minPointSize", number(font->format().minPointSize()))
        .add("maxPointSize", number(font->format().maxPointSize()))
        .add("numberOfGlyphs", std::to_string(font->glyphs().numberOfGlyphs()));
    list += (list.empty() ? "" : ", ") + entry.str();
  }
  return "[" + list + "]";
}

}  // namespace dsinspect_facades
