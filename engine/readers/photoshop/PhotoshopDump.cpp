/*
 * Builds one JSON object from a reader's parsed document record by joining text, with no tree of
 * values in between. Small helpers turn single values into finished JSON fragments; Writer joins
 * named fragments into an object and list joins fragments into an array. PhotoshopRecordJSON
 * writes the document fields and hands each layer to layerJSON, whose result becomes one array
 * element. Members appear in the order of the field calls, so moving a call changes the output
 * text.
 */
#include "engine/readers/photoshop/PhotoshopDump.h"

#include <cstdio>

#include "engine/foundation/strings/VKJSONQuote.h"
#include "engine/images/PhotoshopText.h"
#include "engine/readers/photoshop/PhotoshopReader.h"

namespace {

std::string quoted(const std::string &text) { return VKJSONQuoted(text); }

// Spells a four-byte code as text, highest byte first: 0x6E6F726D gives "norm". Zero is treated as
// no code and gives an empty string rather than four NUL characters.
std::string key(uint32_t code) {
  if (code == 0) return quoted("");
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8)
    text.push_back(static_cast<char>((code >> shift) & 0xFF));
  return quoted(text);
}

// Ten significant digits without trailing zeros, so 72.0 prints as 72 and one third as
// 0.3333333333.
std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The int64_t parameter widens narrower fields, so a one-byte value prints as a number rather than
// a character, and a bool as 1 or 0.
std::string integer(int64_t value) { return std::to_string(value); }

// A null pointer gives the bare word null, while text that is present but empty gives a quoted
// string, so the two stay distinct in the output.
std::string utf16(const std::u16string *text) {
  return text != nullptr ? quoted(PhotoshopUTF16ToUTF8(*text)) : "null";
}

// Reports only the byte count, which keeps image and engine data out of the JSON; null marks data
// that is absent.
std::string length(const VKRef<VKData> &data) { return data ? integer(data->length()) : "null"; }

// Collects the members of one object. The braces are added only in finish, so a nested object
// needs a Writer of its own.
class Writer {
 public:
  // Only the name is quoted here. The value must already be valid JSON, from one of the helpers
  // above, list or another Writer's finish, since it is appended as it stands.
  void field(const char *name, const std::string &value) {
    out_ += first_ ? "" : ",";
    first_ = false;
    out_ += quoted(name) + ":" + value;
  }
  std::string finish() { return "{" + out_ + "}"; }

 private:
  std::string out_;
  bool first_ = true;
};

// Calls make on each item in order and expects a finished JSON fragment back. Empty items give
// "[]".
template <typename Items, typename Make>
std::string list(const Items &items, Make make) {
  std::string out = "[";
  bool first = true;
  for (const auto &item : items) {
    out += first ? "" : ",";
    first = false;
    out += make(item);
  }
  return out + "]";
}

std::string layerJSON(const PhotoshopLayerRec &layer) {
  Writer w;
  w.field("index", integer(layer.index));
  w.field("name", quoted(layer.name));
  w.field("unicodeName", quoted(PhotoshopUTF8(layer.unicodeName)));
  // Order is top, left, bottom, right: a layer spanning rows 10 to 30 and columns 5 to 25 prints
  // [10,5,30,25].
  w.field("bounds", "[" + integer(layer.top) + "," + integer(layer.left) + "," +
                        integer(layer.bottom) + "," + integer(layer.right) + "]");
  // Pairs of id and stored length, in file order. The length includes the two-byte compression
  // code that readImageData takes off, so [-1,402] is a transparency channel with 400 bytes of
  // plane data.
  w.field("channels", list(layer.channels, [](const PhotoshopChannelInfo &channel) {
            return "[" + integer(channel.id) + "," + integer(channel.dataLength) + "]";
          }));
  w.field("blendMode", key(layer.blendMode));
  w.field("opacity", integer(layer.opacity));
  w.field("flags", integer(layer.flags));
  w.field("maskLength", integer(layer.maskLength));
  w.field("nameSource", key(layer.nameSource));
  w.field("layerID", integer(layer.layerID));
  w.field("sectionType", integer(layer.sectionType));
  w.field("hasSectionDivider", integer(layer.hasSectionDivider));
  w.field("groupPath", list(layer.groupPath, [](const std::string &name) { return quoted(name); }));
  w.field("adjustmentKey", key(layer.adjustmentKey));
  w.field("placedKey", key(layer.placedKey));
  w.field("placedType", key(layer.placedType));
  w.field("placedID", quoted(layer.placedID));
  w.field("placedValue", quoted(layer.placedValue));
  const PhotoshopLinkedFileRec &linked = layer.linkedFile;
  // Written for every layer, whether or not it has a linked file, so the members of a layer object
  // are the same throughout.
  Writer l;
  l.field("kind", key(linked.kind));
  l.field("version", integer(linked.version));
  l.field("uniqueID", quoted(linked.uniqueID));
  l.field("fileName", quoted(PhotoshopUTF8(linked.fileName)));
  l.field("fullPath", quoted(PhotoshopUTF8(linked.fullPath)));
  l.field("originalPath", quoted(PhotoshopUTF8(linked.originalPath)));
  l.field("relPath", quoted(PhotoshopUTF8(linked.relPath)));
  l.field("fileType", key(linked.fileType));
  l.field("dataPosition", integer(linked.dataPosition));
  l.field("dataLength", integer(linked.dataLength));
  w.field("linkedFile", l.finish());
  w.field("pageNumber", integer(layer.pageNumber));
  w.field("totalPages", integer(layer.totalPages));
  w.field("transform", list(layer.transform, [](double value) { return number(value); }));
  w.field("text", utf16(layer.text.get()));
  w.field("engineDataLength", length(layer.engineData));
  const PhotoshopTextRec &text = layer.textRec;
  w.field("engineText", utf16(text.engineText.get()));
  w.field("paragraphRuns", list(text.paragraphRuns, [](const PhotoshopParagraphRun &run) {
            return integer(run.runLength);
          }));
  w.field("styleRuns", list(text.styleRuns, [](const PhotoshopStyleRun &run) {
            // Assembled by hand because the member names are fixed and all three values are
            // numbers, so nothing here needs escaping.
            return "{\"length\":" + integer(run.runLength) +
                   ",\"font\":" + integer(run.properties.font) +
                   ",\"fontSize\":" + number(run.properties.fontSize) + "}";
          }));
  w.field("fontSet", list(text.fontSet, [](const PhotoshopFontEntry &font) {
            return quoted(PhotoshopUTF8(font.postScriptName));
          }));
  w.field("generativePrompt", utf16(layer.generativePrompt.get()));
  w.field("imageLength", length(layer.image));
  return w.finish();
}

}  // namespace

std::string PhotoshopRecordJSON(const vkReader::PhotoshopReader &reader) {
  const PhotoshopDocInfo &info = reader.docInfo();
  Writer w;
  w.field("version", integer(info.version));
  w.field("channels", integer(info.channels));
  w.field("width", integer(info.width));
  w.field("height", integer(info.height));
  w.field("depth", integer(info.depth));
  w.field("colorMode", integer(info.colorMode));
  w.field("dpi", number(info.dpi));
  w.field("versionName", quoted(info.versionName));
  w.field("versionEstimate", integer(info.versionEstimate));
  // Comes from the reader itself, unlike the neighbouring values, which come from its document
  // record.
  w.field("fileVersion", integer(reader.fileVersion));
  w.field("iccProfileName", quoted(info.iccProfileName));
  w.field("xmpCreated", integer(static_cast<int64_t>(info.xmpCreated)));
  w.field("isDuotone", integer(info.isDuotone));
  w.field("alphaNames",
          list(info.alphaNames, [](const std::string &name) { return quoted(name); }));
  w.field("paths",
          list(info.pathList, [](const PhotoshopPathEntry &path) { return quoted(path.name); }));
  w.field("clippingPathIndex", integer(info.clippingPathIndex));
  w.field("layerCount", integer(info.layerCount));
  w.field("storedLayerCount", integer(info.storedLayerCount));
  // The array has no names, so consumers depend on this order: colour mode data, image resources,
  // layer and mask section, layer channel data, composite image data.
  w.field("offsets",
          "[" + integer(info.offsets.colorModeData) + "," + integer(info.offsets.imageResources) +
              "," + integer(info.offsets.layerAndMask) + "," +
              integer(info.offsets.layerChannelData) + "," + integer(info.offsets.imageData) + "]");
  // readImageData sets this while decoding the composite, so it reflects the decoded image and not
  // just the header.
  w.field("compositeHasAlpha", integer(info.compositeHasAlpha));
  w.field("compositeLength", length(info.compositeImage));
  // Each pointer is dereferenced directly, so the layer list must hold no null entries.
  w.field("layers", list(info.layers, [](const std::unique_ptr<PhotoshopLayerRec> &layer) {
            return layerJSON(*layer);
          }));
  return w.finish();
}
