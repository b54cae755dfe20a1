// XML settings of an InDesign document: the default tag names and colours,
// the export and import maps between styles and tags, the import options
// (named option pairs), the export options and the document's XML tags.

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDSettingsReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::existingData;
using parts::packetData;
using parts::readFlag;
using parts::readLong;
using parts::readShort;
using parts::replaceString;
using parts::setBit;

namespace {

// XMLImportPreference flag bits.
constexpr uint16_t kCreateLinkToXML = 1u << 0;
constexpr uint16_t kRepeatTextElements = 1u << 1;
constexpr uint16_t kIgnoreUnmatchedIncoming = 1u << 2;
constexpr uint16_t kImportTextIntoTables = 1u << 3;
constexpr uint16_t kIgnoreWhitespace = 1u << 4;
constexpr uint16_t kRemoveUnmatchedExisting = 1u << 5;
// Bit 6 has no constant here, and bit 8 below is why these masks need 16 bits.
constexpr uint16_t kAllowTransform = 1u << 7;
constexpr uint16_t kImportCALSTables = 1u << 8;

// XMLExportPreference flag bits, then those of the second flag byte.
constexpr uint8_t kExportFromSelected = 1u << 1;
constexpr uint8_t kRuby = 1u << 2;
constexpr uint8_t kExcludeDtd = 1u << 3;
constexpr uint8_t kCopyOriginalImages = 1u << 4;
// From here on the masks belong to moreFlags. Their values overlap those for flags: 1u << 1 is
// kExportFromSelected in one and kGIFOptionsInterlaced in the other, so a mask used on the wrong
// byte changes another option.
constexpr uint8_t kCopyFormattedImages = 1u << 0;
constexpr uint8_t kGIFOptionsInterlaced = 1u << 1;
constexpr uint8_t kExportAllowTransform = 1u << 2;

// The maps of a packet: a count and pairs of ids, the style id first for
// the export maps and the tag id first for the import maps.
void readMaps(VKData *data, VKArray **slot, bool styleFirst) {
  const int64_t count = parts::fittingCount(data, data->readUInt32(), 8);
  // The array is created even for a count of 0, so a packet without maps gives an empty array
  // instead of null.
  if (*slot == nullptr) *slot = new VKArray(count > 0 ? count : 1, 8);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto map = VKRef<VKXMLMap>::adopt(new VKXMLMap());
    const int32_t first = readLong(data);
    const int32_t second = readLong(data);
    // The pair (100, 7) becomes mappedID 100 and tagID 7 for the export maps, but mappedID 7 and
    // tagID 100 for the import maps.
    map->record.mappedID = styleFirst ? first : second;
    map->record.tagID = styleFirst ? second : first;
    (*slot)->addObject(map.get());
  }
}

}  // namespace

// Handles three independent packets; one that is absent leaves its part of the data record
// untouched.
void IDSettingsReader::readXMLPreferences() {
  IDMarkerPacket *resources = objects_.resourcesObject();
  VKXMLPreference &xml = context_.dataRec()->xmlPreference;
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kXMLTagColors))) {
    // Entries carry no key, so their position alone tells which tag they describe, and the number
    // of entries depends on the version.
    const int entries = context_.versionCode > kVersion4 ? 5 : 3;
    for (int entry = 1; entry <= entries && !data->isAtEnd(); ++entry) {
      // The string is not released here: every case passes it on to replaceString.
      VKString *name = objects_.readString(data);
      const int32_t color = readLong(data);
      switch (entry) {
        case 1:
          replaceString(&xml.DefaultStoryTagName, name);
          xml.DefaultStoryTagColor = color;
          break;
        case 2:
          replaceString(&xml.DefaultTableTagName, name);
          xml.DefaultTableTagColor = color;
          break;
        // With five entries the fourth overwrites the third. With three, the third is the last one
        // and the image tag keeps its previous name and colour.
        case 3:
        case 4:
          replaceString(&xml.DefaultCellTagName, name);
          xml.DefaultCellTagColor = color;
          break;
        default:
          replaceString(&xml.DefaultImageTagName, name);
          xml.DefaultImageTagColor = color;
          break;
      }
    }
  }
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kXMLExportMaps))) {
    readMaps(data, &context_.dataRec()->exportMaps, true);
    // The three flags directly follow the maps in the same packet, so they can be read only after
    // readMaps.
    if (context_.versionCode >= kVersion5) {
      setBit(&context_.dataRec()->xmlMapOptions, 1u << 0, readFlag(data));
      setBit(&context_.dataRec()->xmlMapOptions, 1u << 1, readFlag(data));
      setBit(&context_.dataRec()->xmlMapOptions, 1u << 2, readFlag(data));
    }
  }
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kXMLImportMaps)))
    readMaps(data, &context_.dataRec()->importMaps, false);
}

// Sets the style and default flags first, then lets the named options override them. Without the
// options packet nothing changes, not even the style.
void IDSettingsReader::readXMLImportPreference() {
  IDMarkerPacket *resources = objects_.resourcesObject();
  IDPacket *options = InDesignFileMgr::packetOfObject(resources, tag::kXMLImportOptions);
  if (options == nullptr) return;
  VKXMLImportPreference &import = context_.dataRec()->xmlImportPreference;
  if (VKData *data =
          existingData(InDesignFileMgr::packetOfObject(resources, tag::kXMLImportStyle))) {
    setBit(&import.flags, VKXMLImportPreference::kImportToSelected, readFlag(data));
    import.ImportStyle = readLong(data);
  } else {
    import.ImportStyle = 2;
  }
  import.flags |= kRepeatTextElements | kImportTextIntoTables | kImportCALSTables;

  VKData *data = packetData(options);
  // The style and the default flags set above remain in force when the options packet has no data.
  if (data == nullptr) return;
  // Names are compared with the text stored in the document, so they must stay letter for letter
  // as they are, including "Existinging"; a changed letter would end the match.
  const struct {
    const char *name;
    uint16_t bit;
  } kOptions[] = {
      {"XMediaUI_CreateLink", kCreateLinkToXML},
      {"XMediaUI_RunXSLTScriptEnabled", kAllowTransform},
      {"XMediaUI_PreserveStoryTextStyling", kRepeatTextElements},
      {"XMediaUI_DeleteUnmatchedIncoming", kIgnoreUnmatchedIncoming},
      {"XMediaUI_MatchTextToTable", kImportTextIntoTables},
      {"XMediaUI_SparseImport", kIgnoreWhitespace},
      {"XMediaUI_DeleteUnmatchedExistinging", kRemoveUnmatchedExisting},
      {"XMediaUI_ImportCALSTable", kImportCALSTables},
  };
  const int64_t count = parts::fittingCount(data, data->readUInt32(), 4);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto name = VKRef<VKString>::adopt(objects_.readString(data));
    auto value = VKRef<VKString>::adopt(objects_.readString(data));
    // The one option whose value is kept as text. detach hands the string over, and continue keeps
    // the emptied reference away from the number parsing below.
    if (name->isEqualToCString("XMediaUI_RunXSLTScriptFileName")) {
      replaceString(&import.TransformFilename, value.detach());
      continue;
    }
    // Starting at 0 means that a value for which VKParseInt stores nothing turns the option off.
    int32_t number = 0;
    VKParseInt(value->cString(), &number);
    // A name outside the table changes nothing, and if a name occurs twice the later value wins.
    for (const auto &option : kOptions) {
      if (name->isEqualToCString(option.name)) setBit(&import.flags, option.bit, number != 0);
    }
  }
}

// The packet is a plain sequence of fields, so every read must stay in place even though the bits
// end up in two different flag bytes.
void IDSettingsReader::readXMLExportPreference() {
  if (context_.versionCode < kVersion3) return;
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kXMLExportPreference));
  if (data == nullptr) return;
  VKXMLExportPreference &xml = context_.dataRec()->xmlExportPreference;
  setBit(&xml.flags, kExportFromSelected, readFlag(data));
  xml.FileEncoding = readLong(data);
  xml.ImageConversion = readLong(data);
  xml.JPEGOptionsFormat = readLong(data);
  xml.JPEGOptionsQuality = readLong(data);
  xml.GIFOptionsPalette = readLong(data);
  // Only the lowest bit counts in these single bytes, so 2 would read as off; CopyOptimizedImages
  // below keeps its whole byte.
  setBit(&xml.moreFlags, kGIFOptionsInterlaced, (data->readByte() & 1) != 0);
  setBit(&xml.flags, kCopyOriginalImages, (data->readByte() & 1) != 0);
  xml.CopyOptimizedImages = data->readByte();
  setBit(&xml.moreFlags, kCopyFormattedImages, (data->readByte() & 1) != 0);
  setBit(&xml.flags, kRuby, readFlag(data));
  setBit(&xml.flags, kExcludeDtd, readFlag(data));
  // Older documents end here, and resolution keeps its previous value instead of getting the 72
  // below.
  if (context_.versionCode < kVersion5) return;
  setBit(&xml.moreFlags, kExportAllowTransform, readFlag(data));
  xml.CharacterReferences = readShort(data);
  xml.ExportUntaggedTablesFormat = readShort(data);
  context_.settingsExtras.xmlExportValue = readShort(data);
  // kVersion7_5 is tested for equality, so any other code below kVersion8 takes the fixed 72, and
  // no bytes are read for it.
  if (context_.versionCode >= kVersion8 || context_.versionCode == kVersion7_5) {
    data->skip(4);
    xml.resolution = data->readDouble();
  } else {
    xml.resolution = 72;
  }
}

// Fills the list once: a later call returns at the first line, even if the list turned out empty.
// A missing packet leaves it null, so a later call looks again.
void IDSettingsReader::readXMLTags() {
  if (context_.dataRec()->xmlTags != nullptr) return;
  VKData *data =
      packetData(InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kXMLTagList));
  if (data == nullptr) return;
  // Each list entry is a 4-byte object id; the name and colour come from the object it refers to.
  const int64_t count = parts::fittingCount(data, data->readUInt32(), 4);
  context_.dataRec()->xmlTags = new VKArray(count > 0 ? count : 1, 8);
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    // This variable hides the namespace alias of the same name, yet tag::kXMLTagName below still
    // works, because a name before :: is looked up only among namespaces and types.
    auto tag = VKRef<VKXMLTag>::adopt(new VKXMLTag());
    VKXMLTagRec &record = tag->record;
    record.Self = readLong(data);
    // If the object does not load, the tag is still added with just its id, so the array follows
    // the order of the list.
    if (auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(record.Self))) {
      if (VKData *name =
              packetData(InDesignFileMgr::packetOfObject(object.get(), tag::kXMLTagName))) {
        record.Name = VKRef<VKString>::adopt(objects_.readString(name));
        // The extra number follows the name in the same packet, so it can be read only after the
        // string.
        if (context_.versionCode > kVersion3) record.values[0] = readLong(name);
      }
      if (VKData *color = packetData(InDesignFileMgr::packetOfObject(object.get(), tag::kBaseID)))
        record.TagColor = readLong(color);
    }
    context_.dataRec()->xmlTags->addObject(tag.get());
  }
}

}  // namespace vkReader
