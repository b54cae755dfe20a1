// dsmodel FILE [--json] [--to-idml DIR] [--previews DIR]
//
// A test tool: reads a document as a conversion does (the one reading road:
// recognition, the reader of the first candidate, open, prepare, read, the
// format's steps after the read, post-processing) and prints what was
// read: type, version, status, the error list, the part counters and the
// model's contents. With --to-idml it also converts the file to an IDML
// package in DIR through the conversion controller and prints the outcome;
// with --previews the reader writes the low-resolution previews of the
// document's graphics into DIR's "Lo-Res Previews" and its answer is
// printed as "previews".
//
// Readers add their own fields with a function of the kind of
// addIDMLFields, listed in kReaderFields.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "bridge/facade/DSDocumentReading.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKJSONQuote.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKFile.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/navigation/VKCrossReference.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "engine/readers/indesign/InDesignStructureDump.h"
#include "platform/UTF8.h"
#include "testing/dsmodel/DocumentRecordsJSON.h"
#include "testing/dsmodel/DocumentSettingsJSON.h"
#include "testing/dsmodel/SpreadsJSON.h"

namespace {

// One printed value: a number or a text.
struct Field {
  std::string name;
  std::string value;
  // Decides how jsonFields prints the value. True means plain text that still needs quoting; false
  // means the value is already JSON, be it a number or a nested object, and goes out untouched.
  bool isText = false;
};

using Fields = std::vector<Field>;

// Numbers are turned into text at once, so a Field has one value type. main later compares such a
// value with "0" as text.
void addNumber(Fields *fields, const std::string &name, int64_t value) {
  fields->push_back({name, std::to_string(value), false});
}

// The value is stored unescaped, as the plain text report prints it that way; escaping waits until
// jsonFields.
void addText(Fields *fields, const std::string &name, const std::string &value) {
  fields->push_back({name, value, true});
}

// A null dictionary counts as empty, so a list that a reader didn't create prints as 0. The
// overload below does the same for arrays.
int64_t countOf(const VKBinaryDict *dictionary) {
  return dictionary != nullptr ? dictionary->count() : 0;
}
int64_t countOf(const VKArray *array) { return array != nullptr ? array->count() : 0; }

// The counters every reader fills.
void addPartCounters(vkReader::VKDocument *document, Fields *fields) {
  const VKDocumentDataRec *record = document->dataRec;
  addNumber(fields, "masterSpreadCount", record->masterSpreadCount);
  addNumber(fields, "spreadCount", record->spreadCount);
  addNumber(fields, "pageCount", record->pageCount);
  // The three slots become separate fields named progressCounts[0] to progressCounts[2], so a
  // difference points at its slot.
  for (int index = 0; index < 3; ++index) {
    addNumber(fields, "progressCounts[" + std::to_string(index) + "]",
              record->progressCounts[index]);
  }
  addNumber(fields, "progressTotal", record->progressTotal);
  addNumber(fields, "progressDone", record->progressDone);
}

// Declared ahead because addModelFields below uses it, while its body needs the JSON helpers that
// follow.
std::string documentListsJSON(vkReader::VKDocument *document);

// The model's lists, by how many entries each holds.
void addModelFields(vkReader::VKDocument *document, Fields *fields) {
  const VKDocumentDataRec *record = document->dataRec;
  addNumber(fields, "masterSpreads", countOf(record->masterSpreads));
  addNumber(fields, "spreads", countOf(record->spreads));
  addNumber(fields, "stories", countOf(record->stories));
  addNumber(fields, "layers", countOf(record->layers));
  addNumber(fields, "swatches", countOf(record->swatches));
  addNumber(fields, "inks", countOf(record->inks));
  addNumber(fields, "fontFamilies", countOf(record->fontFamilies));
  addNumber(fields, "languages", countOf(record->languages));
  addNumber(fields, "stockColors", countOf(record->stockColors));
  // The size of the metadata in bytes, not an entry count; its content is not printed.
  addNumber(fields, "xmpMetadataBytes",
            record->xmpMetadata != nullptr ? record->xmpMetadata->length() : 0);
  addNumber(fields, "loaded", document->loaded ? 1 : 0);
  // These four values are finished JSON objects. The false keeps jsonFields from quoting them,
  // which would turn them into strings.
  fields->push_back({"lists", documentListsJSON(document), false});
  fields->push_back({"settings", dsmodel::documentSettingsJSON(document), false});
  fields->push_back({"records", dsmodel::documentRecordsJSON(document), false});
  fields->push_back({"spreads", dsmodel::spreadsJSON(document), false});
}

std::string jsonText(const std::string &text);

// Handles both a null object and one whose C string is null, either of which would otherwise break
// the std::string constructor. Both come out empty.
std::string stringText(const VKString *string) {
  return string != nullptr && string->cString() != nullptr ? std::string(string->cString())
                                                           : std::string();
}

// Joins the items with commas after running each through a plain function pointer. The callers
// name T explicitly, because it can't be deduced from a lambda; with T known, a lambda without
// captures converts to the pointer.
template <typename T>
std::string jsonList(const std::vector<T> &items, std::string (*item)(const T &)) {
  std::string out = "[";
  for (size_t index = 0; index < items.size(); ++index) {
    if (index > 0) out += ", ";
    out += item(items[index]);
  }
  return out + "]";
}

std::string jsonStrings(const std::vector<std::string> &items) {
  return jsonList<std::string>(items, [](const std::string &text) { return jsonText(text); });
}

// Collects the entries of a list that really are a T, in list order. Null entries and objects of
// another class fail the dynamic_cast and are left out, so the result can be shorter than count().
// A null container gives an empty vector. The pointers are borrowed and last as long as the list
// holds its objects.
template <typename T, typename Container>
std::vector<const T *> objectsOf(const Container *container) {
  std::vector<const T *> objects;
  for (int64_t index = 0; container != nullptr && index < container->count(); ++index) {
    if (const auto *object = dynamic_cast<const T *>(container->objectAtIndex(index)))
      objects.push_back(object);
  }
  return objects;
}

// What the designmap.xml readers filled, as one JSON object.
std::string designmapJSON(vkReader::IDMLReader *reader) {
  const VKDocumentDataRec *record = reader->dataRec;
  std::string out = "{";
  // Appends one member to the object text. The value must already be JSON, as only the name is
  // quoted. A length above 1 shows that a member precedes it.
  auto field = [&out](const char *name, const std::string &value) {
    if (out.size() > 1) out += ", ";
    out += jsonText(name) + ": " + value;
  };
  field("domVersion", jsonText(stringText(record->domVersion)));
  field("product", jsonText(stringText(record->productVersion)));
  field("versionNumber", std::to_string(record->versionNumber));
  field("versionCode", std::to_string(static_cast<int64_t>(record->inDesignVersion)));
  std::vector<std::string> storyIDs;
  if (record->StoryList != nullptr) {
    // The list is read as packed 32-bit ids, with count() taken as the number of ids.
    const auto *ids = reinterpret_cast<const int32_t *>(record->StoryList->bytes());
    for (int64_t index = 0; index < record->StoryList->count(); ++index) {
      char hex[16];
      // Writes an id as "u" and lower-case hex, so 300 becomes "u12c". Eight digits, the letter
      // and the terminator fit well into 16 bytes.
      std::snprintf(hex, sizeof hex, "u%x", static_cast<uint32_t>(ids[index]));
      storyIDs.emplace_back(hex);
    }
  }
  field("storyList", jsonStrings(storyIDs));
  field("masterSpreadParts", jsonStrings(reader->masterSpreadParts()));
  field("spreadParts", jsonStrings(reader->spreadParts()));
  field("storyParts", jsonStrings(reader->storyParts()));
  field("languages", jsonStrings(reader->designmapLanguages()));

  std::vector<const VKDocLayer *> layers = objectsOf<VKDocLayer>(record->layers);
  // Sorts the copied pointers by the layers' order index, so the model's own list is left as the
  // reader built it.
  std::sort(layers.begin(), layers.end(), [](const VKDocLayer *a, const VKDocLayer *b) {
    return a->record.orderIndex < b->record.orderIndex;
  });
  std::string list = "[";
  for (const VKDocLayer *layer : layers) {
    if (list.size() > 1) list += ", ";
    const uint32_t flags = layer->record.flags;
    // The comparison with 0 turns a flag bit into a bool, which to_string prints as 0 or 1
    // whatever the position of the bit.
    list += "{\"name\": " + jsonText(stringText(layer->record.Name.get())) +
            ", \"visible\": " + std::to_string((flags & kVKDocLayerVisible) != 0) +
            ", \"locked\": " + std::to_string((flags & kVKDocLayerLocked) != 0) +
            ", \"printable\": " + std::to_string((flags & kVKDocLayerPrintable) != 0) + "}";
  }
  field("layers", list + "]");

  list = "[";
  for (const VKSection *section : objectsOf<VKSection>(record->sections)) {
    if (list.size() > 1) list += ", ";
    char id[16];
    // The section's start page is shown in the same "u" and hex form as the story ids above.
    std::snprintf(id, sizeof id, "u%x", static_cast<uint32_t>(section->record.PageStart));
    list += "{\"pageStart\": " + jsonText(id) +
            ", \"marker\": " + jsonText(stringText(section->record.Marker.get())) + "}";
  }
  field("sections", list + "]");

  list = "[";
  for (const VKTextVariable *variable : objectsOf<VKTextVariable>(record->textVariables)) {
    if (list.size() > 1) list += ", ";
    // The type is printed as a name from VKTextVariableTypeName, not as its stored code.
    list += "{\"name\": " + jsonText(stringText(variable->record.Name.get())) +
            ", \"type\": " + jsonText(VKTextVariableTypeName(variable->record.VariableType)) + "}";
  }
  field("textVariables", list + "]");

  list = "[";
  for (const VKCrossReference *format :
       objectsOf<VKCrossReference>(record->crossReferenceFormats)) {
    if (list.size() > 1) list += ", ";
    list +=
        "{\"name\": " + jsonText(stringText(format->record.Name.get())) +
        ", \"buildingBlocks\": " + std::to_string(countOf(format->record.buildingBlocks.get())) +
        "}";
  }
  field("crossReferenceFormats", list + "]");

  // The cast gives null when the record holds no such object or one of another class, and the
  // bullet count is then 0.
  const auto *numbering = dynamic_cast<const VKBulletsNumbering *>(record->bulletsNumbering);
  field("bullets",
        std::to_string(numbering != nullptr ? countOf(numbering->record.bullets.get()) : 0));
  // From here on lists are shown by their size alone. countOf includes entries that objectsOf
  // would skip, such as nulls.
  field("documentUsers", std::to_string(countOf(record->documentUsers)));
  field("numberingLists", std::to_string(countOf(record->numberingLists)));
  field("namedGrids", std::to_string(countOf(record->namedGrids)));
  field("kinsokuTables", std::to_string(countOf(record->kinsokuTables)));
  field("mojikumiTables", std::to_string(countOf(record->mojikumiTables)));
  field("hyperlinks", std::to_string(countOf(record->hyperlinks)));
  field("hyperlinkDestinations", std::to_string(countOf(record->hyperlinkDestinations)));
  field("indexes", std::to_string(countOf(record->indexTopics)));
  field("articles", std::to_string(countOf(record->articles)));
  field("assignments", std::to_string(countOf(record->assignments)));
  field("preflightProfiles", std::to_string(countOf(record->preflightProfiles)));

  list = "[";
  // The labels keep the order of the model's list; a missing key or value prints as "".
  for (const VKKeyValue *pair : objectsOf<VKKeyValue>(record->keyValues)) {
    if (list.size() > 1) list += ", ";
    list += "{\"key\": " + jsonText(stringText(pair->record.Key.get())) +
            ", \"value\": " + jsonText(stringText(pair->record.Value.get())) + "}";
  }
  field("labels", list + "]");
  return out + "}";
}

// Four decimals, used for the swatch values of the lists. Unlike dsmodel::number it keeps the sign
// of a negative zero, so -0.00001 prints as -0.0000.
std::string jsonNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// The kind of a swatch as IDML names its element.
const char *swatchKind(const VKColorDataRec &record) {
  // The first match decides, so the order is part of the result. A record with the gradient flag
  // and a base colour is a Gradient, not a Tint.
  if (record.flags & kVKColorRecordNoColor) return "None";
  if (record.flags & kVKColorRecordGradient) return "Gradient";
  // A swatch counts as a pasted shade when it has native data, or when it has neither a creator id
  // nor a name; one of the two missing is not enough.
  if (record.nativeData || (record.SwatchCreatorID == 0 && !record.Name))
    return "PastedSmoothShade";
  // Reached only by swatches that passed the tests above. A non-zero base colour id makes a tint,
  // even if the model or space would say mixed ink.
  if (record.baseColorID != 0) return "Tint";
  if (record.Model == 3 || record.Space == 3) return "MixedInk";
  return "Color";
}

// The document's lists that every reader fills, as one JSON object: swatches
// (sorted by name), inks, colour groups, font families with their fonts,
// composite fonts, layers in order, languages, numbering lists and
// cross-reference formats.
std::string documentListsJSON(vkReader::VKDocument *document) {
  // Unlike designmapJSON this takes the general document type and its data record, so it runs for
  // whichever reader produced the model. The record must not be null, but the lists in it may be.
  const VKDocumentDataRec *record = document->dataRec;
  std::string out = "{";
  auto field = [&out](const char *name, const std::string &value) {
    if (out.size() > 1) out += ", ";
    out += jsonText(name) + ": " + value;
  };
  // Takes the pointer vector by value and returns it sorted, so the model's list keeps its order.
  // Readers may store the same swatches in different orders, and sorting makes their output
  // comparable.
  auto sortedByName = [](auto objects) {
    // The names are compared byte by byte, so upper-case ASCII letters come before lower-case
    // ones. The sort is stable: entries with equal or missing names keep the order of the list.
    std::stable_sort(objects.begin(), objects.end(), [](const auto *a, const auto *b) {
      return stringText(a->record.Name.get()) < stringText(b->record.Name.get());
    });
    return objects;
  };

  std::string list = "[";
  for (const VKColorData *swatch : sortedByName(objectsOf<VKColorData>(record->swatches))) {
    const VKColorDataRec &fields = swatch->record;
    if (list.size() > 1) list += ", ";
    std::string name = stringText(fields.Name.get());
    // A tint is shown under its tint name if it has one. The sorting above still went by Name, so
    // a tint can seem out of place in the printed list.
    if (fields.baseColorID != 0 && fields.tintName) name = stringText(fields.tintName.get());
    // "spot" is derived from the model and not stored: it is 1 exactly when Model is 0.
    list += "{\"name\": " + jsonText(name) + ", \"kind\": " + jsonText(swatchKind(fields)) +
            ", \"model\": " + std::to_string(fields.Model) +
            ", \"space\": " + std::to_string(fields.Space) +
            ", \"spot\": " + std::to_string(fields.Model == 0 ? 1 : 0) + ", \"values\": [";
    // At most four values are printed, even if the record counts more; a count of 0 leaves an
    // empty array. resourcesJSON prints the full count instead.
    for (int32_t index = 0; index < std::min(fields.colorValueCount, 4); ++index) {
      list += (index > 0 ? ", " : "") + jsonNumber(fields.ColorValue[index]);
    }
    list += "]}";
  }
  field("swatches", list + "]");

  list = "[";
  for (const VKInk *ink : sortedByName(objectsOf<VKInk>(record->inks))) {
    if (list.size() > 1) list += ", ";
    list += jsonText(stringText(ink->record.Name.get()));
  }
  field("inks", list + "]");

  list = "[";
  // Groups and their members stay in stored order, as neither goes through sortedByName.
  for (const VKColorGroup *group : objectsOf<VKColorGroup>(record->colorGroups)) {
    if (list.size() > 1) list += ", ";
    std::vector<std::string> members;
    for (const VKColorData *member : objectsOf<VKColorData>(group->record.swatchItems.get())) {
      // A member is listed by its Name even when it is a tint, so it can differ from the name in
      // the swatch list.
      members.push_back(stringText(member->record.Name.get()));
    }
    list += "{\"name\": " + jsonText(stringText(group->record.Name.get())) +
            ", \"members\": " + jsonStrings(members) + "}";
  }
  field("colorGroups", list + "]");

  list = "[";
  // Families are sorted by name, but the fonts inside a family keep their stored order.
  for (const VKFontFamily *family : sortedByName(objectsOf<VKFontFamily>(record->fontFamilies))) {
    if (list.size() > 1) list += ", ";
    std::string fonts = "[";
    for (const VKFontStyle *font : objectsOf<VKFontStyle>(family->record.fonts.get())) {
      if (fonts.size() > 1) fonts += ", ";
      fonts += "{\"style\": " + jsonText(stringText(font->record.FontStyleName.get())) +
               ", \"postScriptName\": " + jsonText(stringText(font->record.PostScriptName.get())) +
               ", \"fontType\": " + std::to_string(font->record.FontType) + "}";
    }
    list += "{\"name\": " + jsonText(stringText(family->record.Name.get())) +
            ", \"fonts\": " + fonts + "]}";
  }
  field("fontFamilies", list + "]");

  list = "[";
  for (const VKCompositeFont *font : objectsOf<VKCompositeFont>(record->compositeFonts)) {
    if (list.size() > 1) list += ", ";
    list += "{\"name\": " + jsonText(stringText(font->record.Name.get())) +
            ", \"entries\": " + std::to_string(countOf(font->record.entries.get())) + "}";
  }
  field("compositeFonts", list + "]");

  std::vector<const VKDocLayer *> layers = objectsOf<VKDocLayer>(record->layers);
  // Stable, so layers that share an order index stay in the order of the list.
  std::stable_sort(layers.begin(), layers.end(), [](const VKDocLayer *a, const VKDocLayer *b) {
    return a->record.orderIndex < b->record.orderIndex;
  });
  list = "[";
  for (const VKDocLayer *layer : layers) {
    if (list.size() > 1) list += ", ";
    const uint32_t flags = layer->record.flags;
    // The colour is three components printed as they are stored, with no scaling.
    list += "{\"name\": " + jsonText(stringText(layer->record.Name.get())) + ", \"color\": [" +
            std::to_string(layer->record.layerColor[0]) + ", " +
            std::to_string(layer->record.layerColor[1]) + ", " +
            std::to_string(layer->record.layerColor[2]) + "]" +
            ", \"visible\": " + std::to_string((flags & kVKDocLayerVisible) != 0) +
            ", \"locked\": " + std::to_string((flags & kVKDocLayerLocked) != 0) +
            ", \"printable\": " + std::to_string((flags & kVKDocLayerPrintable) != 0) + "}";
  }
  field("layers", list + "]");

  std::vector<std::string> languages;
  // Sorted by name like the swatches, so the order in which a reader met the languages doesn't
  // matter.
  for (const VKLanguage *language : sortedByName(objectsOf<VKLanguage>(record->languages))) {
    languages.push_back(stringText(language->record.Name.get()));
  }
  field("languages", jsonStrings(languages));

  std::vector<std::string> numbering;
  // Numbering lists are not sorted, so here a different storage order shows up as a difference.
  for (const VKNumberingList *numberingList : objectsOf<VKNumberingList>(record->numberingLists)) {
    numbering.push_back(stringText(numberingList->record.Name.get()));
  }
  field("numberingLists", jsonStrings(numbering));

  list = "[";
  for (const VKCrossReference *format :
       objectsOf<VKCrossReference>(record->crossReferenceFormats)) {
    if (list.size() > 1) list += ", ";
    list +=
        "{\"name\": " + jsonText(stringText(format->record.Name.get())) +
        ", \"buildingBlocks\": " + std::to_string(countOf(format->record.buildingBlocks.get())) +
        "}";
  }
  field("crossReferenceFormats", list + "]");
  // These last lists are shown by size alone.
  field("hyperlinks", std::to_string(countOf(record->hyperlinks)));
  field("hyperlinkSources", std::to_string(countOf(record->hyperlinkSources)));
  field("hyperlinkDestinations", std::to_string(countOf(record->hyperlinkDestinations)));
  field("bookmarks", std::to_string(countOf(record->bookmarks)));
  return out + "}";
}

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Reads count values from the pointer on, so the caller has to vouch for that many. With a count
// of 0 the pointer is not touched and the result is [].
std::string numbersJSON(const double *values, int64_t count) {
  std::vector<std::string> items;
  for (int64_t index = 0; index < count; ++index) items.push_back(numberText(values[index]));
  // The items are numbers in text form already, so the function hands them back unquoted;
  // jsonStrings would make them JSON strings.
  return jsonList<std::string>(items, [](const std::string &text) { return text; });
}

// What the Fonts.xml, Graphic.xml and Preferences.xml readers filled, as one
// JSON object.
std::string resourcesJSON(vkReader::IDMLReader *reader) {
  // Shows part of the same data as documentListsJSON, but in the order in which the lists hold it
  // and with ids, so it tells more about how the parts were read.
  const VKDocumentDataRec *record = reader->dataRec;
  std::string out = "{";
  auto field = [&out](const char *name, const std::string &value) {
    if (out.size() > 1) out += ", ";
    out += jsonText(name) + ": " + value;
  };
  std::string list = "[";
  for (const VKFontFamily *family : objectsOf<VKFontFamily>(record->fontFamilies)) {
    if (list.size() > 1) list += ", ";
    std::string fonts = "[";
    for (const VKFontStyle *font : objectsOf<VKFontStyle>(family->record.fonts.get())) {
      if (fonts.size() > 1) fonts += ", ";
      fonts += "{\"postScriptName\": " + jsonText(stringText(font->record.PostScriptName.get())) +
               ", \"styleName\": " + jsonText(stringText(font->record.FontStyleName.get())) + "}";
    }
    list += "{\"name\": " + jsonText(stringText(family->record.Name.get())) +
            ", \"fonts\": " + fonts + "]}";
  }
  field("fontFamilies", list + "]");
  list = "[";
  for (const VKCompositeFont *font : objectsOf<VKCompositeFont>(record->compositeFonts)) {
    if (list.size() > 1) list += ", ";
    list += "{\"name\": " + jsonText(stringText(font->record.Name.get())) +
            ", \"entries\": " + std::to_string(countOf(font->record.entries.get())) + "}";
  }
  field("compositeFonts", list + "]");
  list = "[";
  for (const VKColorData *swatch : objectsOf<VKColorData>(record->swatches)) {
    if (list.size() > 1) list += ", ";
    const VKColorDataRec &fields = swatch->record;
    // Both the numeric id and the Self text are printed. The kind is the stored code here, not the
    // element name that swatchKind works out.
    list += "{\"id\": " + std::to_string(fields.colorID) +
            ", \"self\": " + jsonText(stringText(fields.Self.get())) +
            ", \"name\": " + jsonText(stringText(fields.Name.get())) +
            ", \"model\": " + std::to_string(fields.Model) +
            ", \"space\": " + std::to_string(fields.Space) +
            ", \"values\": " + numbersJSON(fields.ColorValue, fields.colorValueCount) +
            ", \"kind\": " + std::to_string(fields.swatchKind);
    // "stops" appears for swatches with a stop list. An empty list still prints as [], which
    // differs from having no list.
    if (fields.gradientStops) {
      std::vector<double> stops;
      for (const VKGradientStop *stop : objectsOf<VKGradientStop>(fields.gradientStops.get())) {
        // Only the location of a stop is kept, not its colour.
        stops.push_back(stop->record.Location);
      }
      list += ", \"stops\": " + numbersJSON(stops.data(), static_cast<int64_t>(stops.size()));
    }
    list += "}";
  }
  field("swatches", list + "]");
  std::vector<std::string> names;
  for (const VKInk *ink : objectsOf<VKInk>(record->inks))
    names.push_back(stringText(ink->record.Name.get()));
  field("inks", jsonStrings(names));
  list = "[";
  for (const VKColorGroup *group : objectsOf<VKColorGroup>(record->colorGroups)) {
    if (list.size() > 1) list += ", ";
    std::vector<std::string> members;
    // Members are the swatch objects in the group, shown by colour id. The separate count of
    // references lets one see whether the group's references were turned into swatches.
    for (const VKColorData *member : objectsOf<VKColorData>(group->record.swatchItems.get())) {
      members.push_back(std::to_string(member->record.colorID));
    }
    list += "{\"name\": " + jsonText(stringText(group->record.Name.get())) +
            ", \"references\": " + std::to_string(countOf(group->record.swatchReferences.get())) +
            ", \"members\": " +
            jsonList<std::string>(members, [](const std::string &text) { return text; }) + "}";
  }
  field("colorGroups", list + "]");

  const VKDocumentPreference &document = record->documentPreference;
  // The bleeds and slugs are read as four doubles in a row from the first field on. The record
  // must therefore keep the four offsets of a set next to each other and in this order.
  field("documentPreference",
        "{\"PageWidth\": " + numberText(document.PageWidth) +
            ", \"PageHeight\": " + numberText(document.PageHeight) +
            ", \"FacingPages\": " + std::to_string(document.flags & 1u) +
            ", \"bleeds\": " + numbersJSON(&document.DocumentBleedTopOffset, 4) +
            ", \"slugs\": " + numbersJSON(&document.SlugTopOffset, 4) + "}");
  const VKMarginPreference &margins = record->marginPreference;
  // The margins are copied into an array first, which fixes the order top, bottom, left, right
  // without relying on the layout of the record.
  const double marginValues[] = {margins.Top, margins.Bottom, margins.Left, margins.Right};
  field("marginPreference", "{\"ColumnCount\": " + std::to_string(margins.ColumnCount) +
                                ", \"ColumnGutter\": " + numberText(margins.ColumnGutter) +
                                ", \"margins\": " + numbersJSON(marginValues, 4) + "}");
  field("gridPreference",
        "{\"BaselineStart\": " + numberText(record->gridPreference.BaselineStart) +
            ", \"BaselineDivision\": " + numberText(record->gridPreference.BaselineDivision) + "}");
  field("viewPreference", "{\"HorizontalMeasurementUnits\": " +
                              std::to_string(record->viewPreference.HorizontalMeasurementUnits) +
                              ", \"VerticalMeasurementUnits\": " +
                              std::to_string(record->viewPreference.VerticalMeasurementUnits) +
                              "}");
  const VKTextFramePreferenceRec &frame = record->textFramePreference;
  field("textFramePreference",
        "{\"TextColumnCount\": " + std::to_string(frame.TextColumnCount) +
            ", \"TextColumnGutter\": " + numberText(frame.TextColumnGutter) +
            ", \"FirstBaselineOffset\": " + std::to_string(frame.FirstBaselineOffset) +
            ", \"VerticalJustification\": " + std::to_string(frame.VerticalJustification) + "}");
  const VKTextWrapRec &wrap = record->textWrapPreference;
  field("textWrapPreference", "{\"TextWrapMode\": " + std::to_string(wrap.TextWrapMode) +
                                  ", \"TextWrapSide\": " + std::to_string(wrap.TextWrapSide) + "}");
  field("storyPreference",
        "{\"OpticalMarginSize\": " + numberText(record->storyPreference.OpticalMarginSize) +
            ", \"StoryOrientation\": " + std::to_string(record->storyPreference.StoryOrientation) +
            "}");
  field("anchoredObjectSetting",
        "{\"AnchorPoint\": " + std::to_string(record->anchoredObjectSetting.AnchorPoint) +
            ", \"HorizontalReferencePoint\": " +
            std::to_string(record->anchoredObjectSetting.HorizontalReferencePoint) + "}");
  const VKTextPreference &text = record->textPreference;
  // A selection of the text settings; TypographersQuotes is bit 0 of the flags.
  field("textPreference", "{\"SuperscriptSize\": " + numberText(text.SuperscriptSize) +
                              ", \"SubscriptPosition\": " + numberText(text.SubscriptPosition) +
                              ", \"SmallCap\": " + numberText(text.SmallCap) +
                              ", \"KerningKeyIncrement\": " + numberText(text.KerningKeyIncrement) +
                              ", \"TypographersQuotes\": " + std::to_string(text.flags & 1u) + "}");
  const VKFootnoteOption &footnote = record->footnoteOption;
  // RuleOn is bit 2 of the flags: a word of 4 shifted right by two gives 1, a word of 3 gives 0.
  field("footnoteOption", "{\"StartAt\": " + std::to_string(footnote.StartAt) +
                              ", \"SpaceBetween\": " + numberText(footnote.SpaceBetween) +
                              ", \"Spacer\": " + numberText(footnote.Spacer) +
                              ", \"RuleOn\": " + std::to_string((footnote.flags >> 2) & 1u) +
                              ", \"RuleLineWeight\": " + numberText(footnote.RuleLineWeight) + "}");
  field("dictionaryPreference",
        "{\"Composition\": " + std::to_string(record->dictionaryPreference.Composition) + "}");
  field("xmlPreference", "{\"DefaultStoryTagName\": " +
                             jsonText(stringText(record->xmlPreference.DefaultStoryTagName)) +
                             ", \"DefaultTableTagName\": " +
                             jsonText(stringText(record->xmlPreference.DefaultTableTagName)) + "}");
  const VKData *print = record->printPreferenceXML;
  // The stored print settings are copied as they are. The length is passed along because a data
  // block need not end in a zero byte, and jsonText then escapes the quotes within the XML. A
  // missing block gives "".
  field("printPreference",
        jsonText(print != nullptr
                     ? std::string(reinterpret_cast<const char *>(print->bytes()), print->length())
                     : ""));
  return out + "}";
}

// The styles of one kind: number, name and first-style flag in storage
// order, the set enable bits of object styles.
std::string styleGroupJSON(const VKObject *object) {
  // A null object or one of another class leaves the group null, and the list then comes out as
  // [].
  const auto *group = dynamic_cast<const VKStylesGroup *>(object);
  std::string out = "[";
  for (const VKStyle *style :
       objectsOf<VKStyle>(group != nullptr ? group->record.styles.get() : nullptr)) {
    if (out.size() > 1) out += ", ";
    // "basedOn" refers to another style by its number, the value printed as "number", so a chain
    // can be followed within the list.
    out += "{\"number\": " + std::to_string(style->record.Self) +
           ", \"name\": " + jsonText(stringText(style->record.Name.get())) +
           ", \"first\": " + std::to_string(style->record.isRoot) +
           ", \"basedOn\": " + std::to_string(style->record.BasedOn);
    // The enable bits are looked at for kind 4 alone, and the member is missing for other kinds.
    // An object style with no bit set prints an empty array.
    if (style->record.kind == 4) {
      std::string bits;
      for (size_t bit = 0; bit < style->record.objectStyle.enableFlags.size(); ++bit) {
        // Lists the positions of the set bits, not the word itself: bits 0 and 3 give [0, 3].
        if (!style->record.objectStyle.enableFlags.test(bit)) continue;
        bits += (bits.empty() ? "" : ", ") + std::to_string(bit);
      }
      out += ", \"enableBits\": [" + bits + "]";
    }
    out += "}";
  }
  return out + "]";
}

std::string stylesJSON(vkReader::IDMLReader *reader) {
  const VKDocumentDataRec *record = reader->dataRec;
  // The five style kinds share styleGroupJSON, while contents and trap presets are given as
  // counts.
  return "{\"character\": " + styleGroupJSON(record->characterStyleGroup) +
         ", \"paragraph\": " + styleGroupJSON(record->paragraphStyleGroup) +
         ", \"table\": " + styleGroupJSON(record->tableStyleGroup) +
         ", \"cell\": " + styleGroupJSON(record->cellStyleGroup) +
         ", \"object\": " + styleGroupJSON(record->objectStyleGroup) +
         ", \"tocStyles\": " + std::to_string(countOf(record->tocStyles)) +
         ", \"trapPresets\": " + std::to_string(countOf(record->trapPresets)) + "}";
}

// UTF-16 units as UTF-8 (a lone surrogate as U+FFFD).
std::string utf8Text(const VKData *text) {
  std::string out;
  const int64_t count = text != nullptr ? text->count() : 0;
  // The data is touched only when there is at least one unit, so null and empty text both give an
  // empty string.
  const auto *units = count > 0 ? reinterpret_cast<const char16_t *>(text->bytes()) : nullptr;
  for (int64_t index = 0; index < count; ++index) {
    uint32_t code = units[index];
    // A high surrogate needs a low one right behind it. The test against count comes first, so the
    // last unit never looks past the end of the text.
    if (code >= 0xD800 && code <= 0xDBFF && index + 1 < count && units[index + 1] >= 0xDC00 &&
        units[index + 1] <= 0xDFFF) {
      // Joins the pair to one code point: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The ++index consumes the low half, which would otherwise be met again as a lone
      // surrogate.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++index] - 0xDC00);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      // Reached by a high surrogate without a partner and by a low one that stands alone.
      code = 0xFFFD;
    }
    ardix::platform::AppendUTF8(out, code);
  }
  return out;
}

// A run becomes a triple of start, end and applied style. The style is the number printed by
// styleGroupJSON, so the two outputs can be matched.
std::string runsJSON(const VKArray *runs) {
  std::string out = "[";
  for (const VKAttributesRun *run : objectsOf<VKAttributesRun>(runs)) {
    if (out.size() > 1) out += ", ";
    out += "[" + std::to_string(run->record.start) + ", " + std::to_string(run->record.end) + ", " +
           std::to_string(run->record.appliedStyle) + "]";
  }
  return out + "]";
}

// Each story of a dictionary: Self, lengths, text, runs.
std::string storiesJSON(const VKBinaryDict *stories) {
  std::string out = "[";
  for (const VKStory *story : objectsOf<VKStory>(stories)) {
    if (out.size() > 1) out += ", ";
    const VKStoryRec &record = story->record;
    // Both stored lengths are printed next to the text itself, so a length that disagrees with the
    // text can be spotted. The stories keep the order of the dictionary.
    out += "{\"Self\": " + std::to_string(record.Self) +
           ", \"textLength\": " + std::to_string(record.textLength) +
           ", \"textLengthWithEnd\": " + std::to_string(record.textLengthWithEnd) +
           ", \"text\": " + jsonText(utf8Text(record.text.get())) +
           ", \"paragraphRuns\": " + runsJSON(record.paragraphRuns.get()) +
           ", \"characterRuns\": " + runsJSON(record.characterRuns.get()) + "}";
  }
  return out + "]";
}

// Adds the fields that only the IDML reader can supply. For a document of another reader the cast
// gives null and nothing is added, so it can be called for all of them.
void addIDMLFields(vkReader::VKDocument *document, Fields *fields) {
  auto *reader = dynamic_cast<vkReader::IDMLReader *>(document);
  if (reader == nullptr) return;
  addNumber(fields, "idml.storyParts", static_cast<int64_t>(reader->storyParts().size()));
  addNumber(fields, "idml.spreadParts", static_cast<int64_t>(reader->spreadParts().size()));
  addNumber(fields, "idml.masterSpreadParts",
            static_cast<int64_t>(reader->masterSpreadParts().size()));
  fields->push_back({"idml.designmap", designmapJSON(reader), false});
  fields->push_back({"idml.resources", resourcesJSON(reader), false});
  fields->push_back({"idml.styles", stylesJSON(reader), false});
  // The ordinary stories and those of the xmlStories dictionary go through the same function but
  // under separate names.
  fields->push_back({"idml.stories", storiesJSON(reader->dataRec->stories), false});
  fields->push_back({"idml.backingStories", storiesJSON(reader->dataRec->xmlStories), false});
}

// The container of an InDesign document as JSON (header, byte order,
// version, class counters, root objects, each object's status, errors),
// kept whole as the field's value.
void addInDesignFields(vkReader::VKDocument *document, Fields *fields) {
  // As with the IDML fields, a document of another reader leaves the report unchanged.
  auto *reader = dynamic_cast<vkReader::InDesignDocument *>(document);
  if (reader == nullptr) return;
  fields->push_back({"indesign.structure", vkReader::InDesignStructureJSON(reader), false});

  // Every link resource of the file: its URI, format, file type and whether
  // the file was found.
  std::string links = "[";
  // Walks the file's own table of objects and not the model, so a link resource shows up even if
  // no page item uses it.
  for (const vkReader::IDTagRecord &tag : reader->fileMgr()->tagRecords()) {
    auto object = VKRef<IDMarkerPacket>::adopt(reader->fileMgr()->readObject(tag.objectId, false));
    // Objects that could not be read and objects without a link resource packet are passed over.
    if (!object || vkReader::InDesignFileMgr::packetOfObject(
                       object.get(), vkInDesignPacket::kLinkResource) == nullptr)
      continue;
    // A fresh record per object, filled by the reader's own link code, so what is printed is what
    // that code makes of the resource.
    auto link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
    VKFileRec file;
    reader->links().readLinkResource(object.get(), link.get(), &file);
    char type[16];
    // Eight hex digits with leading zeros, so 0x2A becomes "0000002a". It is printed as text
    // because JSON numbers have no hex form.
    std::snprintf(type, sizeof type, "%08x", link->record.fileType);
    if (links.size() > 1) links += ", ";
    links += "{\"id\": " + std::to_string(tag.objectId) +
             ", \"uri\": " + jsonText(stringText(link->record.LinkResourceURI.get())) +
             ", \"format\": " + jsonText(stringText(link->record.LinkResourceFormat.get())) +
             ", \"fileType\": " + jsonText(type) +
             ", \"found\": " + std::to_string(link->record.flag) + "}";
  }
  fields->push_back({"indesign.links", links + "]", false});
}

// The fields of the readers that add their own.
using FieldsOfReader = void (*)(vkReader::VKDocument *, Fields *);
// Run in this order for every document whose model is reported. A function added here must test
// the reader's type itself and return when it is not its own.
constexpr FieldsOfReader kReaderFields[] = {addIDMLFields, addInDesignFields};

// Leaves the quoting and escaping to VKJSONQuoted, so the output of this tool follows one rule.
std::string jsonText(const std::string &text) { return VKJSONQuoted(text); }

// Writes the fields in the order they were added and doesn't look for repeated names, so the
// callers must keep names distinct.
std::string jsonFields(const Fields &fields) {
  std::string out = "{";
  for (size_t index = 0; index < fields.size(); ++index) {
    if (index > 0) out += ", ";
    // Names are quoted in any case; a value is quoted only when it is marked as text. Quoting a
    // nested object would turn it into one long string.
    out += jsonText(fields[index].name) + ": " +
           (fields[index].isText ? jsonText(fields[index].value) : fields[index].value);
  }
  return out + "}";
}

// What one run collects before a line is printed. A reading that stops early leaves errors,
// counters and model empty, and these still appear in the JSON, so its shape stays the same.
struct Report {
  Fields document;
  std::vector<Fields> errors;
  Fields counters;
  Fields model;
  // Filled when a conversion was asked for. If it is empty, both output forms leave the section
  // out.
  Fields conversion;
};

// Prints either one JSON object on a single line or titled sections for reading by eye. The two
// forms carry the same fields.
void printReport(const Report &report, bool json) {
  if (json) {
    std::string out = "{\"document\": " + jsonFields(report.document) + ", \"errors\": [";
    for (size_t index = 0; index < report.errors.size(); ++index) {
      if (index > 0) out += ", ";
      out += jsonFields(report.errors[index]);
    }
    out += "], \"counters\": " + jsonFields(report.counters) +
           ", \"model\": " + jsonFields(report.model);
    if (!report.conversion.empty()) out += ", \"conversion\": " + jsonFields(report.conversion);
    // The outer object is closed by the brace in the format string, after the optional conversion
    // part has been added.
    std::printf("%s}\n", out.c_str());
    return;
  }
  auto section = [](const char *title, const Fields &fields) {
    std::printf("%s\n", title);
    // Values are printed unquoted whether they are text or not, so the nested JSON objects appear
    // as one long line after their name.
    for (const Field &field : fields)
      std::printf("  %s: %s\n", field.name.c_str(), field.value.c_str());
  };
  section("document", report.document);
  std::printf("errors: %zu\n", report.errors.size());
  for (const Fields &error : report.errors) {
    std::string line;
    // An error takes one line, its fields written as name=value with a space in front.
    for (const Field &field : error) line += " " + field.name + "=" + field.value;
    std::printf(" %s\n", line.c_str());
  }
  section("counters", report.counters);
  section("model", report.model);
  if (!report.conversion.empty()) section("conversion", report.conversion);
}

// The status a reading that stopped before the model was read reports: -24
// when the file could not be probed or opened, -23 when nothing recognised it,
// -8 without a reader, -25 when the reader could not open it.
int64_t statusBeforeRead(DSReadStage stage) {
  // Maps the stage at which reading stopped to a status. Stages without a case of their own end in
  // the default, -24.
  switch (stage) {
    case DSReadStage::nothingRecognised:
    case DSReadStage::notChosen:
      return -23;
    case DSReadStage::noReader:
      return -8;
    case DSReadStage::openFailed:
      return -25;
    default:
      return -24;
  }
}

// Reads path as the conversion does; the status goes into the report.
void readDocument(const std::string &path, const std::string &previewsFolder, Report *report) {
  // Fills the report step by step and returns early when there is nothing more to show. Each way
  // out leaves a "status" field behind, which main needs for the exit status.
  addText(&report->document, "path", path);
  DSReadRequest request;
  request.path = path;
  // The previews are written from the open file.
  request.closeFile = false;
  const DSReadResult read = DSReadDocument(request);
  const DSDocumentTypeVersion &chosen = read.candidate;
  addNumber(&report->document, "type", chosen.documentType);
  // With no type chosen there is no version and no reader to ask, so the stage alone supplies the
  // status.
  if (chosen.documentType == kVKDocumentTypeUnknown) {
    addNumber(&report->document, "status", statusBeforeRead(read.stage));
    return;
  }
  addText(
      &report->document, "version",
      std::to_string(chosen.fileVersion.major) + "." + std::to_string(chosen.fileVersion.minor));
  vkReader::VKDocument *reader = read.reader.get();
  // The type is known here but the file was not opened, so type and version are in the report
  // while the model is not. The result keeps the reader; the plain pointer is valid as long as
  // that result lives.
  if (reader == nullptr || read.stage == DSReadStage::openFailed) {
    addNumber(&report->document, "status", statusBeforeRead(read.stage));
    return;
  }
  // A failed read still shows what it read.
  addNumber(&report->document, "status", read.status);
  // Runs before the error list is copied, so an error recorded while the previews are written
  // would be in the report too. The number returned is kept as the field "previews".
  if (!previewsFolder.empty()) {
    auto folder = VKRef<VKFilePath>::adopt(new VKFilePath(previewsFolder, true, false));
    addNumber(&report->document, "previews", reader->extractLowResPreviews(folder.get()));
  }

  const VKArray *errors = reader->dataRec->errors;
  // countOf covers a missing error list, which then gives no entries.
  for (int64_t index = 0; index < countOf(errors); ++index) {
    const auto *error =
        static_cast<const vkReader::VKDocumentError *>(errors->objectAtIndex(index));
    Fields fields;
    addNumber(&fields, "type", error->type);
    addNumber(&fields, "level", error->level);
    addNumber(&fields, "id", error->errorID);
    addText(&fields, "parameters", error->parameters);
    report->errors.push_back(std::move(fields));
  }
  addPartCounters(reader, &report->counters);
  addModelFields(reader, &report->model);
  // The reader's own fields are added to the model section behind the common ones, which is why
  // their names carry a prefix such as "idml.".
  for (FieldsOfReader addFields : kReaderFields) addFields(reader, &report->model);
}

// Converts path to an IDML package in folder, as "ardix -convertToIDML"
// does; 0 when the conversion finished.
int convertToIDML(const std::string &path, const std::string &folder, Report *report) {
  // Declared outside the block below so that it outlives the controller, which holds its address.
  ardix::testing::RecordingConversionDelegate delegate;
  {
    // The ref gives up the controller at the end of the inner block, before the recorded outcome
    // is looked at.
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(path, folder, ConversionTypeIDML, {}, &delegate));
    controller->prepareConversion();
  }
  // No final callback was recorded, so there is no outcome to report; this counts as a failure.
  if (delegate.terminals.empty()) {
    addText(&report->conversion, "outcome", "none");
    return 1;
  }
  // If more than one final callback was recorded, the last one decides.
  const ardix::testing::TerminalCallback &outcome = delegate.terminals.back();
  switch (outcome.kind) {
    case ardix::testing::TerminalCallback::Finished:
      addText(&report->conversion, "outcome", "finished");
      addText(&report->conversion, "destination", outcome.destination);
      return 0;
    case ardix::testing::TerminalCallback::FinishedWithError:
      addText(&report->conversion, "outcome", "error");
      addNumber(&report->conversion, "status", outcome.status);
      return 1;
    case ardix::testing::TerminalCallback::Canceled:
      addText(&report->conversion, "outcome", "cancelled");
      return 1;
  }
  // Reached when the kind matches none of the cases; it counts as a failure like the others.
  return 1;
}

}  // namespace

// Exits with 0 on success, 1 when reading, previews or conversion failed, and 2 when the command
// line is wrong.
int main(int argc, char **argv) {
  std::string path;
  std::string idmlFolder;
  std::string previewsFolder;
  bool json = false;
  // Options and the file may come in whatever order. An option that takes a folder needs an
  // argument behind it; as the last word it falls through to the error branch, since it starts
  // with a dash.
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument == "--json") {
      json = true;
    } else if (argument == "--to-idml" && index + 1 < argc) {
      idmlFolder = argv[++index];
    } else if (argument == "--previews" && index + 1 < argc) {
      previewsFolder = argv[++index];
    } else if (path.empty() && !argument.empty() && argument[0] != '-') {
      path = argument;
    } else {
      // Clearing the path makes the test below print the usage, even if a valid file was named
      // earlier. A second file name also ends up here.
      path.clear();
      break;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: dsmodel FILE [--json] [--to-idml DIR] [--previews DIR]\n");
    return 2;
  }
  Report report;
  // Reading runs in each case, also when a conversion is wanted, and its result stays in the
  // report whatever the conversion does.
  readDocument(path, previewsFolder, &report);
  int exitStatus = 0;
  for (const Field &field : report.document) {
    // The values are text, so success is the string "0". "previews" is present only when a folder
    // was given and the file was opened; a missing field changes nothing.
    if ((field.name == "status" || field.name == "previews") && field.value != "0") exitStatus = 1;
  }
  // The conversion is tried even after a failed reading. It can turn the exit status to 1 but not
  // back to 0.
  if (!idmlFolder.empty() && convertToIDML(path, idmlFolder, &report) != 0) exitStatus = 1;
  // Printed last, so that the outcome of the conversion is part of the same output.
  printReport(report, json);
  std::fflush(stdout);
  return exitStatus;
}
