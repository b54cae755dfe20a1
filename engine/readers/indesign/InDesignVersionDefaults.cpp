// The version history, the default text attributes and the document
// defaults: standard swatch ids and default graphic attributes.

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/model/VKAttributeTypeTables.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDSettingsReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

namespace {

// The four keys select what a triple in the defaults packet means. readDocumentDefaults compares
// them with the first number of each triple, in both of the packet's lists.
constexpr int32_t kColorKey = 7941;
constexpr int32_t kSmoothShadeKey = 0x5533;  // 21811
constexpr int32_t kNoneKey = 0x6E0B;         // 28171
constexpr int32_t kGradientKey = 0x5503;     // 21763
// Later triples are still read, because the cursor must pass them, but their ids are dropped.
constexpr int64_t kUsedTriples = 5;

// The member owns its string: the old one is released before the new one is stored, so repeated
// calls do not leak. An empty text stores an empty string, not null.
void replaceText(VKString **member, const std::string &text) {
  VKReleaseAndNull(member);
  *member = new VKString(text.c_str());
}

// The version text by prefix: newer releases are named by the version they
// belong to.
std::string normalizedVersion(const std::string &text, int32_t outputVersion) {
  // rfind with position 0 can match only at the very start, so "20" matches "20.4" but not "5.20".
  const auto startsWith = [&](const char *prefix) { return text.rfind(prefix, 0) == 0; };
  if (startsWith("20")) return "20.0";
  if (startsWith("19")) return "19.5";
  if (startsWith("18")) return "18.0";
  if (startsWith("17")) return "17.0";
  if (startsWith("16.4") || startsWith("16.3")) return "16.2";
  // Reached only by text that matched no prefix above: "19.2" gives "19.5" even when outputVersion
  // is 2304, while "16.1" gives "9.0" then and stays "16.1" otherwise.
  if (outputVersion == 2304) return "9.0";
  return text;
}

}  // namespace

// Walks the whole save history but keeps only the last record, and derives the two version strings
// from it. versionCode and outputVersion must already be set when this runs.
void IDSettingsReader::readVersionHistory() {
  IDPacket *packet =
      InDesignFileMgr::packetOfObject(objects_.documentObject(), tag::kVersionHistory);
  if (!objects_.hasPacketData(packet)) return;
  VKData *data = packet->data.get();
  const int32_t count = parts::readCount(data);
  for (int32_t entry = 0; entry < count && !data->isAtEnd(); ++entry) {
    IDSavedByRecord record;
    // An entry is numbers, text, build and time stamp without a length of its own, so each field
    // must be read in this order for the next entry to start at the right place.
    for (int32_t &number : record.numbers) number = data->readUInt16();
    VKRef<VKString> text = VKRef<VKString>::adopt(objects_.readString(data));
    // The record gets its own copy, cut to the size of its buffer and terminated, since the string
    // read here goes away at the end of the pass.
    std::snprintf(record.versionText, sizeof record.versionText, "%s", text->cString());
    record.build = data->readUInt16();
    record.timeStamp = data->readInt64();
    // With a single entry the first and last time stamps are the same.
    if (entry == 0) context_.firstTimeStamp = record.timeStamp;
    context_.lastTimeStamp = record.timeStamp;
    context_.savedBy = record;
  }

  const std::string saved = context_.savedBy.versionText;
  // An empty text or an older document leaves both version strings as they were; the time stamps
  // and savedBy are already stored by now.
  if (saved.empty() || context_.versionCode < kVersion6) return;
  const size_t firstDot = saved.find('.');
  const size_t secondDot =
      firstDot == std::string::npos ? std::string::npos : saved.find('.', firstDot + 1);
  std::string version = saved;
  // Text with fewer than two dots, such as "16.2", goes into domVersion unchanged and skips
  // normalizedVersion.
  if (secondDot == std::string::npos) {
    replaceText(&context_.dataRec()->domVersion, saved);
    replaceText(&context_.dataRec()->productVersion, "");
    return;
  }
  // Cuts at the second dot. "16.4.1" with build 55 gives version "16.4", productVersion "16.4(55)"
  // and, after normalizedVersion, domVersion "16.2".
  version = saved.substr(0, secondDot);
  replaceText(&context_.dataRec()->productVersion,
              version + "(" + std::to_string(context_.savedBy.build) + ")");
  replaceText(&context_.dataRec()->domVersion,
              normalizedVersion(version, context_.dataRec()->outputVersion));
}

// The old defaults are released only once a new list has been read, so a missing packet or a null
// result keeps them. The data record then owns the new list.
void IDSettingsReader::readDefaultTextAttributes() {
  IDPacket *packet =
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kTextAttributes);
  if (!objects_.hasPacketData(packet)) return;
  VKBinaryDict *attributes =
      objects_.readAttributeList(packet->data.get(), VKTextAttributeTypes(), false, false);
  if (attributes == nullptr) return;
  VKReleaseAndNull(&context_.dataRec()->textDefaults);
  context_.dataRec()->textDefaults = attributes;
}

// Follows a pointer in the resources to the defaults object, reads its two packets into
// context_.defaultIDs, fills in what is still 0 and only then copies the ids to the data record.
// Without a defaults object the fallback part still runs.
void IDSettingsReader::readDocumentDefaults() {
  IDDefaultSwatchIDs &ids = context_.defaultIDs;
  // A fresh record keeps ids of an earlier call from passing the tests for 0 further down.
  ids = IDDefaultSwatchIDs();
  int32_t noneID = 0;

  IDPacket *pointer =
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kDefaultsObject);
  VKRef<IDMarkerPacket> defaults;
  if (objects_.hasPacketData(pointer) && context_.fileMgr) {
    defaults = VKRef<IDMarkerPacket>::adopt(
        context_.fileMgr->readObject(static_cast<int32_t>(pointer->data->readUInt32()), false));
  }
  if (defaults) {
    IDPacket *packet = InDesignFileMgr::packetOfObject(defaults.get(), tag::kDefaults);
    if (objects_.hasPacketData(packet)) {
      VKData *data = packet->data.get();
      // Two keys and the count form the 12-byte header that listStart allows for.
      const auto fillKey = static_cast<int32_t>(data->readUInt32());
      const auto strokeKey = static_cast<int32_t>(data->readUInt32());
      const int32_t count = parts::readCount(data);
      // The keys stand in for the ids until a triple with the same key replaces them. With fillKey
      // 7941, the triple (7941, 50, 60) makes defaultFill 50.
      ids.defaultFill = fillKey;
      ids.defaultStroke = strokeKey;
      for (int64_t triple = 0; triple < count && !data->isAtEnd(); ++triple) {
        const auto key = static_cast<int32_t>(data->readUInt32());
        const auto fill = static_cast<int32_t>(data->readUInt32());
        const auto stroke = static_cast<int32_t>(data->readUInt32());
        if (triple >= kUsedTriples) continue;
        // Separate tests, not an else chain, because one triple can serve the fill key, the stroke
        // key and one of the four fixed keys at once.
        if (key == fillKey) ids.defaultFill = fill;
        if (key == strokeKey) ids.defaultStroke = stroke;
        if (key == kColorKey) {
          ids.colorFill = fill;
          ids.colorStroke = stroke;
        } else if (key == kSmoothShadeKey) {
          ids.pastedSmoothShade = fill;
        } else if (key == kNoneKey) {
          // The first id found stays, whereas for the colour and gradient keys a later triple
          // overwrites an earlier one.
          if (noneID == 0) noneID = fill;
        } else if (key == kGradientKey) {
          ids.gradientFill = fill;
          ids.gradientStroke = stroke;
        }
      }
      // The attribute list follows the header and the triples: 5 triples put it at 72. The 64-bit
      // product keeps a huge count from overflowing, so it fails the length test instead.
      const int64_t listStart = 12 * static_cast<int64_t>(count) + 12;
      // The sign test matters because a count of -1 would give a start of 0.
      if (count >= 0 && listStart < data->length()) {
        data->seek(listStart);
        VKBinaryDict *attributes =
            objects_.readAttributeList(data, VKGraphicAttributeTypes(), true, false);
        if (attributes != nullptr) {
          VKReleaseAndNull(&context_.dataRec()->graphicDefaults);
          context_.dataRec()->graphicDefaults = attributes;
        }
        // The second list has the same count as the first and starts where readAttributeList left
        // the cursor, so the attributes must be read before it.
        for (int64_t triple = 0; triple < count && data->position() < data->length(); ++triple) {
          const auto key = static_cast<int32_t>(data->readUInt32());
          const auto fill = static_cast<int32_t>(data->readUInt32());
          const auto stroke = static_cast<int32_t>(data->readUInt32());
          if (triple >= kUsedTriples) continue;
          if (key == kColorKey) {
            ids.secondColorFill = fill;
            ids.secondColorStroke = stroke;
          } else if (key == kSmoothShadeKey) {
            // The first list has priority for the smooth shade and the none id, but the gradient
            // ids below are overwritten by this second list.
            if (ids.pastedSmoothShade == 0) ids.pastedSmoothShade = fill;
          } else if (key == kNoneKey) {
            if (noneID == 0) noneID = fill;
          } else if (key == kGradientKey) {
            ids.gradientFill = fill;
            ids.gradientStroke = stroke;
          }
        }
      }
    }
    IDPacket *more = InDesignFileMgr::packetOfObject(defaults.get(), tag::kMoreDefaults);
    if (objects_.hasPacketData(more)) {
      VKData *data = more->data.get();
      // The three ids lie 18, 24 and 30 bytes from where reading starts, with two skipped bytes
      // between neighbours.
      data->skip(18);
      if (context_.versionCode > kVersion3) {
        ids.secondPastedSmoothShade = static_cast<int32_t>(data->readUInt32());
        data->skip(2);
        ids.fillD = ids.strokeD = static_cast<int32_t>(data->readUInt32());
        data->skip(2);
        ids.fillE = ids.strokeE = static_cast<int32_t>(data->readUInt32());
      }
    }
  }

  // Defaults of the values still unset.
  context_.dataRec()->noneSwatchID = noneID != 0 ? noneID : 14;
  // 0 counts as unset, even if it was stored in the document. The second colour ids and the D and
  // E ids get no fallback and can stay 0.
  if (ids.defaultFill == 0) ids.defaultFill = 15;
  if (ids.defaultStroke == 0) ids.defaultStroke = 11;
  if (ids.colorFill == 0) ids.colorFill = 15;
  if (ids.colorStroke == 0) ids.colorStroke = 11;
  if (ids.pastedSmoothShade == 0) ids.pastedSmoothShade = 142;
  const int32_t standard[6] = {12, 13, 17, 20, 19, 18};
  for (int index = 0; index < 6; ++index) {
    // Slots that already hold an id keep it; only those at 0 take the standard number.
    if (context_.dataRec()->standardSwatchIDs[index] == 0)
      context_.dataRec()->standardSwatchIDs[index] = standard[index];
  }
  // Built after the fallbacks, so it carries 15 and 11 rather than 0 for an unset fill and stroke.
  const int32_t used[14] = {ids.defaultFill,
                            ids.colorFill,
                            ids.secondColorFill,
                            ids.fillE,
                            ids.defaultStroke,
                            ids.colorStroke,
                            ids.secondColorStroke,
                            ids.strokeE,
                            ids.gradientFill,
                            ids.unusedFill,
                            ids.fillD,
                            ids.gradientStroke,
                            ids.unusedStroke,
                            ids.strokeD};
  for (int32_t id : used) VKAddUniqueID(context_.dataRec(), &context_.dataRec()->usedSwatchIDs, id);

  // The model keeps the default fill and stroke, the colour fill and stroke
  // and the pasted smooth shade among its swatch ids.
  context_.dataRec()->furtherSwatchIDs[0] = ids.defaultFill;
  // Slots 0 and 1 hold the fills, slots 2 and 3 the strokes.
  context_.dataRec()->furtherSwatchIDs[1] = ids.colorFill;
  context_.dataRec()->furtherSwatchIDs[2] = ids.defaultStroke;
  context_.dataRec()->furtherSwatchIDs[3] = ids.colorStroke;
  context_.dataRec()->swatchReferenceValues[0] = ids.pastedSmoothShade;
  // A document without the second id (no packet 28166, or one of 3.0 and
  // before) gives its one smooth shade both places, so the smooth-shade data
  // is taken for it whichever of the two a later step looks at.
  context_.dataRec()->swatchReferenceValues[1] =
      ids.secondPastedSmoothShade != 0 ? ids.secondPastedSmoothShade : ids.pastedSmoothShade;
  // These three are fixed and not read from the document. 15 and 11 are also the fallbacks above,
  // so an unset fill becomes the paper swatch and an unset stroke the black one.
  context_.dataRec()->paperSwatchID = 15;
  context_.dataRec()->blackSwatchID = 11;
  context_.dataRec()->registrationSwatchID = 16;
}

}  // namespace vkReader
