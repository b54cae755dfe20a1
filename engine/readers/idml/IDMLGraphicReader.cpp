// Resources/Graphic.xml: colours, tints, plain swatches, gradients, mixed
// inks, pasted smooth shades, inks and stroke styles; and the colour groups
// of designmap.xml, tied to the swatches once Graphic.xml is read.

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLGraphicReader.h"

namespace vkReader {

namespace {

// Fills the document's swatch and ink dictionaries from the graphic part and later ties colour
// groups to the swatches. readPart sends each child through a name table to its reader; most
// readers start from newSwatch, fill the record from attributes and finish in storeSwatch, which
// needs an id for the key. References between swatches are looked up at once where possible, and
// those that gave -1 are tried again after the whole part is read. Inks have to come before the
// mixed inks that name them, as those are not tried again. resolveColorGroups is a separate step
// that needs the swatches in place.
constexpr int32_t kSpotModel = 0;
constexpr int32_t kMixedInkModel = 3;
// Equal in value to kMixedInkModel, but this one goes into Space and the other into Model, so the
// two must not be swapped or merged.
constexpr int32_t kMixedInkSpace = 3;
constexpr int32_t kSwatchKindGradient = 5;
constexpr int32_t kColorFlags = 11;
constexpr int32_t kInkSelfFlags = 897;
constexpr int32_t kInkNameFlags = 521;

// Gives every kind of swatch the same starting values, so that an attribute missing from the
// element leaves a defined state. The caller owns the result until storeSwatch puts it into the
// dictionary.
VKRef<VKColorData> newSwatch(int32_t creatorID) {
  auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
  VKColorDataRec &record = swatch->record;
  record.Model = kVKReaderSwatchModel;
  record.Space = kVKReaderSwatchSpace;
  record.SwatchCreatorID = creatorID;
  record.AlternateSpace = kVKReaderSwatchAlternateSpace;
  // -1 means no id yet: readGradientStop tests for it before it takes an id from a stop.
  record.colorID = -1;
  record.auxID = -1;
  // 0 means that no base was looked up, while -1 marks a lookup to be repeated.
  // resolveLaterSwatchReferences relies on the difference.
  record.baseColorID = 0;
  // A full tint in percent; readTint replaces it when the element has a TintValue.
  record.tint = 100;
  record.SwatchColorGroupReference = -1;
  record.flags = kVKColorRecordColorEditable;
  return swatch;
}

// The four swatch switches; false for other names.
bool setSwatchFlag(const std::string &name, bool on, VKColorDataRec *record) {
  uint32_t bit = 0;
  if (name == "ColorEditable")
    bit = kVKColorRecordColorEditable;
  else if (name == "ColorRemovable")
    bit = kVKColorRecordColorRemovable;
  else if (name == "Visible")
    bit = kVKColorRecordVisible;
  else if (name == "ConvertToHsb")
    bit = kVKColorRecordConvertToHsb;
  // No bit matched, so the caller goes on to compare the name with its other attributes.
  if (bit == 0) return false;
  // Only the one bit changes. The defaults set by newSwatch and the bits set by other attributes
  // stay, so the attributes can come in any order.
  record->flags = on ? (record->flags | bit) : (record->flags & ~bit);
  return true;
}

// Hands the list over to the slot, which releases the one it held before; a repeated attribute
// therefore replaces the list rather than adding to it.
VKArray *stringsOf(VKRef<VKArray> *slot, VKArray *list) {
  *slot = VKRef<VKArray>::adopt(list);
  return slot->get();
}

}  // namespace

// The data record is fetched once, here, so the element reader must already have its document data
// when this object is made.
IDMLGraphicReader::IDMLGraphicReader(IDMLElementReader &reader)
    : in_(reader), data_(reader.documentData()) {}

int32_t IDMLGraphicReader::readPart() {
  const int32_t status = in_.readRootLoop("idPkg:Graphic", [this] { return readChild(); });
  // Waits for the end of the root loop because a tint or gradient may name a swatch that stands
  // further down in the part. It runs even when the loop ended with an error, on the swatches read
  // up to then.
  resolveLaterSwatchReferences();
  VKCopyDefaultTransparencySettings(data_);
  return status;
}

int32_t IDMLGraphicReader::readChild() {
  using Reader = int32_t (IDMLGraphicReader::*)();
  struct Row {
    const char *name;
    Reader reader;
  };
  // The names are compared whole, so "MixedInk" does not catch "MixedInkGroup" and the order of
  // the rows does not matter. A new element needs a row here and a reader without parameters.
  static const Row kRows[] = {
      {"Color", &IDMLGraphicReader::readColor},
      {"Ink", &IDMLGraphicReader::readInk},
      {"MixedInkGroup", &IDMLGraphicReader::readMixedInkGroup},
      {"MixedInk", &IDMLGraphicReader::readMixedInk},
      {"PastedSmoothShade", &IDMLGraphicReader::readPastedSmoothShade},
      {"Tint", &IDMLGraphicReader::readTint},
      {"Swatch", &IDMLGraphicReader::readSwatch},
      {"Gradient", &IDMLGraphicReader::readGradient},
      {"StrokeStyle", &IDMLGraphicReader::readStrokeStyle},
  };
  // Works on a copy without the slash. The token itself must keep it, since in_.readNamedChild is
  // what deals with empty elements.
  std::string name = in_.tokenText();
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  for (const Row &row : kRows) {
    if (name == row.name) return in_.readNamedChild([this, &row] { return (this->*row.reader)(); });
  }
  return -1;
}

// Returns null both for the unset id -1 and when no swatch has been stored yet, so callers test
// the result before they use it.
VKColorData *IDMLGraphicReader::swatchForID(int32_t id) const {
  if (id == -1 || data_->swatches == nullptr) return nullptr;
  return VKFindColorByID(data_, id);
}

// The id has to be assigned first because colorID is the dictionary key. Some swatches arrive with
// an id already: gradients from their stops, mixed inks and smooth shades from an earlier
// assignSwatchID call.
void IDMLGraphicReader::storeSwatch(VKColorData *swatch) {
  in_.assignSwatchID(swatch);
  designmap::madeDictionary(&data_->swatches)
      ->setObjectForKey(swatch, swatch->record.colorID, 0, 0);
}

int32_t IDMLGraphicReader::readColor() {
  designmap::madeDictionary(&data_->swatches);
  auto swatch = newSwatch(kVKReaderSwatchCreatorID);
  VKColorDataRec &record = swatch->record;
  const int32_t status = in_.readElementItems("Color", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLElementReader::kItemNotHandled;
    // tokenIsTrue() is evaluated for every attribute, before its name is known, so it has to leave
    // the token intact for the branches below.
    if (setSwatchFlag(name, in_.tokenIsTrue(), &record)) return 0;
    if (name == "Self") {
      record.Self = VKRef<VKString>::adopt(in_.tokenAsStringWithFlags("Color", kColorFlags));
    } else if (name == "Model") {
      record.Model = in_.tokenAsEnum(vkIDMLEnumTable::kColorModel);
      if (record.Model == kSpotModel) record.flags |= kVKColorRecordSpotInkAlias;
      // The model settles the space here, but a Space attribute that follows in the same element
      // still overwrites it.
      if (record.Model == kMixedInkModel) record.Space = kMixedInkSpace;
    } else if (name == "Space") {
      record.Space = in_.tokenAsEnum(vkIDMLEnumTable::kColorSpace);
    } else if (name == "ColorOverride") {
      record.ColorOverride = in_.tokenAsEnum(vkIDMLEnumTable::kColorOverride);
    } else if (name == "AlternateSpace") {
      record.AlternateSpace = in_.tokenAsEnum(vkIDMLEnumTable::kColorSpace);
    } else if (name == "ColorValue") {
      record.colorValueCount = in_.tokenAsDoubles(record.ColorValue, 4);
    } else if (name == "AlternateColorValue") {
      record.alternateColorValueCount = in_.tokenAsDoubles(record.AlternateColorValue, 4);
    } else if (name == "BaseColor") {
      // Only the text is kept. No id is looked up, and as baseColorID is still 0 the later pass
      // leaves this swatch alone too.
      record.BaseColor = VKRef<VKString>::adopt(in_.tokenAsString("Color"));
    } else if (name == "Name") {
      record.Name = VKRef<VKString>::adopt(in_.tokenAsPlainString(kColorFlags));
    } else if (name == "SwatchCreatorID") {
      record.SwatchCreatorID = in_.tokenAsInt();
    } else if (name == "SwatchColorGroupReference") {
      record.SwatchColorGroupReference = in_.tokenAsObjectID(nullptr);
    }
    return 0;
  });
  // Comes after the loop so that the swatch is complete when it gets its id and its key.
  storeSwatch(swatch.get());
  return status;
}

int32_t IDMLGraphicReader::readInk() {
  VKBinaryDict *inks = designmap::madeDictionary(&data_->inks);
  auto ink = VKRef<VKInk>::adopt(new VKInk());
  VKInkRec &record = ink->record;
  // Inks are numbered from 1 in the order read: the first gets 1, the third 3. The number is also
  // the key, and it is what inkIndexForName returns.
  record.Self = static_cast<int32_t>(inks->count()) + 1;
  const int32_t status = in_.readElementItems("Ink", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLElementReader::kItemNotHandled;
    if (name == "Self") {
      // This text, not Name, is what inkIndexForName compares with, so the flags used here and in
      // addMixedInks decide whether a mixed ink finds its inks.
      record.selfText = VKRef<VKString>::adopt(in_.tokenAsStringWithFlags("Ink", kInkSelfFlags));
    } else if (name == "Name") {
      record.Name = VKRef<VKString>::adopt(in_.tokenAsPlainString(kColorFlags));
      // Depends on the tag that the token reader put on the string, so it has to follow the
      // assignment of Name.
      record.builtIn = record.Name->tag() == IDMLTokenReader::kInternalNameTag ? 1 : 0;
    } else if (name == "AliasInkName") {
      record.AliasInkName = VKRef<VKString>::adopt(in_.tokenAsPlainString(kColorFlags));
    } else if (name == "Angle") {
      record.Angle = in_.tokenAsDouble();
    } else if (name == "Frequency") {
      record.Frequency = in_.tokenAsDouble();
    } else if (name == "NeutralDensity") {
      record.NeutralDensity = in_.tokenAsDouble();
    } else if (name == "ConvertToProcess") {
      record.ConvertToProcess = in_.tokenIsTrue() ? 1 : 0;
    } else if (name == "PrintInk") {
      record.PrintInk = in_.tokenIsTrue() ? 1 : 0;
    } else if (name == "TrapOrder") {
      record.TrapOrder = in_.tokenAsInt();
    } else if (name == "InkType") {
      record.InkType = in_.tokenAsEnum(vkIDMLEnumTable::kInkTypes);
    }
    return 0;
  });
  inks->setObjectForKey(ink.get(), record.Self, 0, 0);
  return status;
}

// Finds an ink by its Self text and returns its number, not its position: a match at index 2
// normally gives 3. The result is -1 when there are no inks, no name or no match.
int32_t IDMLGraphicReader::inkIndexForName(const char *name) const {
  VKBinaryDict *inks = data_->inks;
  if (inks == nullptr || name == nullptr) return -1;
  // At most 1023 bytes of the name take part; anything longer is cut and compared in its short
  // form.
  std::string copy(name, std::min<size_t>(std::strlen(name), 1023));
  // A leading "Color/" is dropped in any letter case, so "Color/Gold" and "color/Gold" both look
  // for "Gold". The comparison that follows is made on the rest.
  if (copy.size() >= 6 && strncasecmp(copy.c_str(), "Color/", 6) == 0) copy.erase(0, 6);
  for (int64_t index = 0; index < inks->count(); ++index) {
    auto *ink = static_cast<VKInk *>(inks->objectAtIndex(index));
    if (ink != nullptr && ink->record.selfText &&
        ink->record.selfText->isEqualToCString(copy.c_str())) {
      return ink->record.Self;
    }
  }
  return -1;
}

// Adds one entry per ink name to the swatch and pairs names with percentages by position. The
// swatch must already have its id, since each entry copies it.
int32_t IDMLGraphicReader::addMixedInks(VKColorData *swatch, VKArray *names, VKArray *percentages) {
  if (swatch == nullptr || names == nullptr) return 0;
  VKColorDataRec &record = swatch->record;
  if (!record.mixedInks) record.mixedInks = VKRef<VKArray>::adopt(new VKArray(2, 2));
  for (int64_t index = 0; index < names->count(); ++index) {
    auto *name = static_cast<VKString *>(names->objectAtIndex(index));
    if (name == nullptr) continue;
    // Puts the name in place of the reader's current token so that the usual string conversion can
    // be applied to it. This is why the method may run only after the element's own items are
    // read.
    in_.setToken(name->cString());
    VKRef<VKString> inkName =
        VKRef<VKString>::adopt(in_.tokenAsStringWithFlags("Ink", kInkNameFlags));
    auto entry = VKRef<VKMixedInkInfo>::adopt(new VKMixedInkInfo());
    entry->record.mixedInkID = record.colorID;
    // An ink that is not in the dictionary yet leaves -1 here; the entry is added all the same, so
    // the list keeps its place for it.
    entry->record.inkID = inkIndexForName(inkName->cString());
    // A shorter or absent percentage list is allowed. Entries beyond its end keep the tint that a
    // new VKMixedInkInfo has.
    if (percentages != nullptr && index < percentages->count()) {
      auto *share = static_cast<VKString *>(percentages->objectAtIndex(index));
      // Percent to fraction: "25" is stored as 0.25.
      if (share != nullptr) entry->record.tint = VKParseDouble(share->cString()) / 100;
    }
    record.mixedInks->addObject(entry.get());
  }
  return 0;
}

// Reads both mixed inks and their groups. The group flag switches off Space, InkPercentages and
// BaseColor, which are taken only from a single mixed ink, and selects how Self is converted.
int32_t IDMLGraphicReader::readMixedInkElement(bool group) {
  designmap::madeDictionary(&data_->swatches);
  auto swatch = newSwatch(kVKReaderSwatchCreatorID);
  VKColorDataRec &record = swatch->record;
  VKRef<VKArray> inkList, inkNames, percentages, spotNames, spotColors;
  const char *elementName = group ? "MixedInkGroup" : "MixedInk";
  const int32_t status =
      in_.readElementItems(elementName, [&](const std::string &name, bool isChild) {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        // ConvertToHsb is kept away from the flags here; it matches no branch below either and so
        // is ignored.
        if (name != "ConvertToHsb" && setSwatchFlag(name, in_.tokenIsTrue(), &record)) return 0;
        if (name == "Self") {
          record.Self =
              VKRef<VKString>::adopt(group ? in_.tokenAsString("MixedInkGroup")
                                           : in_.tokenAsStringWithFlags("MixedInk", kInkSelfFlags));
        } else if (name == "Model") {
          record.Model = in_.tokenAsEnum(vkIDMLEnumTable::kColorModel);
          if (record.Model == kSpotModel) record.flags |= kVKColorRecordSpotInkAlias;
          if (record.Model == kMixedInkModel) record.Space = kMixedInkSpace;
        } else if (name == "Space" && !group) {
          record.Space = in_.tokenAsEnum(vkIDMLEnumTable::kColorSpace);
        } else if (name == "Name") {
          record.Name = VKRef<VKString>::adopt(in_.tokenAsPlainString(kColorFlags));
        } else if (name == "SwatchColorGroupReference") {
          record.SwatchColorGroupReference = in_.tokenAsObjectID(nullptr);
        } else if (name == "InkList") {
          stringsOf(&inkList, in_.tokenAsStringList(1));
        } else if (name == "InkNameList") {
          stringsOf(&inkNames, in_.tokenAsStringList(1));
        } else if (name == "InkPercentages" && !group) {
          stringsOf(&percentages, in_.tokenAsStringList(1));
        } else if (name == "MixedInkSpotColorNameList") {
          stringsOf(&spotNames, in_.tokenAsStringList(1));
        } else if (name == "MixedInkSpotColorList") {
          stringsOf(&spotColors, in_.tokenAsStringList(1));
        } else if (name == "BaseColor" && !group) {
          record.BaseColor =
              VKRef<VKString>::adopt(in_.tokenAsStringWithFlags("MixedInkGroup", kColorFlags));
          // The base of a mixed ink is its group. If the group has not been read yet the lookup is
          // left for resolveLaterSwatchReferences, which also repeats the two steps below.
          record.baseColorID = in_.swatchIDForReference(record.BaseColor->cString());
          if (record.baseColorID > 0) {
            VKSetupTintColor(data_, &record);
            if (VKColorData *base = swatchForID(record.baseColorID)) {
              // The mark goes on the group, not on the mixed ink being read.
              base->record.flags |= kVKColorRecordMixedInkResolved;
            }
          }
        }
        return 0;
      });
  // Needed before addMixedInks, which copies colorID into every entry; otherwise the entries would
  // carry -1.
  in_.assignSwatchID(swatch.get());
  // InkNameList is preferred and InkList serves only when there is no name list. With neither, the
  // call returns without adding anything. For a group the percentages are null.
  addMixedInks(swatch.get(), inkNames ? inkNames.get() : inkList.get(), percentages.get());
  storeSwatch(swatch.get());
  return status;
}

int32_t IDMLGraphicReader::readMixedInkGroup() { return readMixedInkElement(true); }

int32_t IDMLGraphicReader::readMixedInk() { return readMixedInkElement(false); }

// Reads a tint, whose derived values depend on both BaseColor and TintValue. Either can come
// first, so each branch runs VKSetupTintColor once a base is known.
int32_t IDMLGraphicReader::readTint() {
  designmap::madeDictionary(&data_->swatches);
  auto swatch = newSwatch(kVKReaderSwatchCreatorID);
  VKColorDataRec &record = swatch->record;
  const int32_t status = in_.readElementItems("Tint", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLElementReader::kItemNotHandled;
    if (setSwatchFlag(name, in_.tokenIsTrue(), &record)) return 0;
    if (name == "Self") {
      record.Self = VKRef<VKString>::adopt(in_.tokenAsString("Tint"));
    } else if (name == "Name") {
      record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
    } else if (name == "TintValue") {
      // With BaseColor first and a TintValue of 40 after it, the setup has already run with the
      // default 100 and is run again with 40.
      record.tint = in_.tokenAsDouble();
      // A base read before its value: the name follows the value.
      if (record.baseColorID > 0) VKSetupTintColor(data_, &record);
    } else if (name == "BaseColor") {
      record.BaseColor = VKRef<VKString>::adopt(in_.tokenAsString("Color"));
      // A positive id is a swatch already read. With -1 the setup is put off until the whole part
      // is read, and by then the tint value is known.
      record.baseColorID = in_.swatchIDForReference(record.BaseColor->cString());
      if (record.baseColorID > 0) VKSetupTintColor(data_, &record);
    } else if (name == "ColorOverride") {
      record.ColorOverride = in_.tokenAsEnum(vkIDMLEnumTable::kColorOverride);
    } else if (name == "AlternateSpace") {
      record.AlternateSpace = in_.tokenAsEnum(vkIDMLEnumTable::kColorSpace);
    } else if (name == "AlternateColorValue") {
      record.alternateColorValueCount = in_.tokenAsDoubles(record.AlternateColorValue, 4);
    } else if (name == "SwatchColorGroupReference") {
      record.SwatchColorGroupReference = in_.tokenAsObjectID(nullptr);
    }
    return 0;
  });
  storeSwatch(swatch.get());
  return status;
}

// Reads a plain swatch, which has no colour values of its own: the space, model and tint stay as
// newSwatch set them.
int32_t IDMLGraphicReader::readSwatch() {
  designmap::madeDictionary(&data_->swatches);
  auto swatch = newSwatch(kVKReaderSwatchCreatorID);
  VKColorDataRec &record = swatch->record;
  const int32_t status = in_.readElementItems("Swatch", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLElementReader::kItemNotHandled;
    if (name != "ConvertToHsb" && setSwatchFlag(name, in_.tokenIsTrue(), &record)) return 0;
    if (name == "Self") {
      record.Self = VKRef<VKString>::adopt(in_.tokenAsString("Swatch"));
    } else if (name == "Name") {
      record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
    } else if (name == "SwatchCreatorID") {
      record.SwatchCreatorID = in_.tokenAsInt();
    }
    return 0;
  });
  storeSwatch(swatch.get());
  return status;
}

// Reads a gradient together with its stops. The stops are read inside the element loop and can
// give the gradient its id, so it must not be stored before the loop ends.
int32_t IDMLGraphicReader::readGradient() {
  designmap::madeDictionary(&data_->swatches);
  auto swatch = newSwatch(0);
  VKColorDataRec &record = swatch->record;
  // Replaces the flags from newSwatch, adding the gradient bit; the switches among the attributes
  // then change single bits and leave that one alone.
  record.flags = kVKColorRecordColorEditable | kVKColorRecordGradient;
  record.swatchKind = kSwatchKindGradient;
  const int32_t status =
      in_.readElementItems("Gradient", [&](const std::string &name, bool isChild) {
        if (isChild) {
          if (name != "GradientStop" && name != "GradientStop/")
            return IDMLElementReader::kItemNotHandled;
          return in_.readNamedChild([&] { return readGradientStop(swatch.get()); });
        }
        if (name != "ConvertToHsb" && setSwatchFlag(name, in_.tokenIsTrue(), &record)) return 0;
        if (name == "Self") {
          record.Self = VKRef<VKString>::adopt(in_.tokenAsString("Gradient"));
        } else if (name == "Type") {
          record.Type = in_.tokenAsEnum(vkIDMLEnumTable::kGradientType);
        } else if (name == "Name") {
          record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "SwatchColorGroupReference") {
          record.SwatchColorGroupReference = in_.tokenAsObjectID(nullptr);
        }
        return 0;
      });
  storeSwatch(swatch.get());
  return status;
}

// Reads one stop and appends it to the gradient, which is borrowed and not yet stored. The list is
// made with the first stop.
int32_t IDMLGraphicReader::readGradientStop(VKColorData *gradient) {
  VKColorDataRec &record = gradient->record;
  if (!record.gradientStops) record.gradientStops = VKRef<VKArray>::adopt(new VKArray(2, 2));
  auto stop = VKRef<VKGradientStop>::adopt(new VKGradientStop());
  VKGradientStopRec &fields = stop->record;
  const int32_t status =
      in_.readElementItems("GradientStop", [&](const std::string &name, bool isChild) {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        if (name == "Self") {
          // The gradient takes the id its stops' Self values carry.
          if (record.colorID == -1) {
            const int32_t id = in_.tokenAsObjectID(nullptr);
            // Only a positive id is accepted, so after an unusable Self the next stop can still
            // supply one. Once the gradient has an id, later stops no longer change it.
            if (id > 0) {
              record.colorID = id;
              // The id comes from the element and not from assignSwatchID, so it is reported to
              // the document data here.
              VKMarkObjectIDUsed(data_, id);
            }
          }
        } else if (name == "StopColor") {
          fields.StopColor = VKRef<VKString>::adopt(in_.tokenAsString("Color"));
          // -1 is left when the colour stands later in the part; the kept StopColor text lets the
          // final pass look it up again.
          fields.colorID = in_.swatchIDForReference(fields.StopColor->cString());
        } else if (name == "Location") {
          // Percent to fraction, as for Midpoint below: a location of 50 becomes 0.5.
          fields.Location = in_.tokenAsDouble() / 100;
        } else if (name == "Midpoint") {
          fields.Midpoint = in_.tokenAsDouble() / 100;
        }
        return 0;
      });
  // Appended in the order read, without sorting by Location.
  record.gradientStops->addObject(stop.get());
  return status;
}

// Reads a smooth shade, whose content comes from a properties block as base64 text and is kept as
// decoded bytes in nativeData.
int32_t IDMLGraphicReader::readPastedSmoothShade() {
  designmap::madeDictionary(&data_->swatches);
  auto swatch = newSwatch(0);
  VKColorDataRec &record = swatch->record;
  const int32_t status =
      in_.readElementItems("PastedSmoothShade", [&](const std::string &name, bool isChild) {
        if (isChild) {
          return in_.readPropertiesBlock("PastedSmoothShade", [&](VKBinaryDict *block) {
            // Walks the whole block without stopping at the first match, so if several Contents
            // properties decode, the last one stays.
            for (int64_t index = 0; index < block->count(); ++index) {
              auto *property = static_cast<VKProperty *>(block->objectAtIndex(index));
              if (property == nullptr || !property->record.Name || !property->record.value ||
                  !property->record.Name->isEqualToCString("Contents")) {
                continue;
              }
              const VKString *text = property->record.value.get();
              VKData *contents = in_.decodeBase64(text->cString(), text->length());
              // A null result leaves nativeData as it was; adopt takes over the decoded data
              // otherwise.
              if (contents != nullptr) record.nativeData = VKRef<VKData>::adopt(contents);
            }
          });
        }
        if (name == "Self") {
          record.Self = VKRef<VKString>::adopt(in_.tokenAsString("PastedSmoothShade"));
        } else if (name == "Name") {
          record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "SwatchColorGroupReference") {
          record.SwatchColorGroupReference = in_.tokenAsObjectID(nullptr);
        }
        return 0;
      });
  // The id is copied into the document data just below, so it cannot wait for storeSwatch.
  in_.assignSwatchID(swatch.get());
  // The first shade read is the constant one; the writer writes the two
  // shade swatches by these ids.
  if (data_->pastedSmoothShadeID == 0) data_->swatchReferenceValues[0] = record.colorID;
  // Moves on with every shade, while slot 0 stays with the first. Starting from 0, shades with ids
  // 30, 31 and 32 leave 30 in slot 0 and 32 in slot 1; a single shade fills both.
  data_->swatchReferenceValues[1] = record.colorID;
  data_->pastedSmoothShadeID = record.colorID;
  storeSwatch(swatch.get());
  return status;
}

int32_t IDMLGraphicReader::readStrokeStyle() {
  // Stroke styles are the built-in ones the model knows by name; nothing of
  // the element is kept.
  return in_.readElementItems("StrokeStyle", [](const std::string &, bool isChild) {
    // Attributes are accepted and dropped by returning 0; child elements are reported as not
    // handled.
    return isChild ? IDMLElementReader::kItemNotHandled : 0;
  });
}

// Second try for references that gave -1 while the part was being read, now that the later
// swatches are in the dictionary too. It covers base colours and gradient stops; what still has no
// match keeps the id returned by this lookup.
void IDMLGraphicReader::resolveLaterSwatchReferences() {
  VKBinaryDict *swatches = data_->swatches;
  if (swatches == nullptr) return;
  for (int64_t index = 0; index < swatches->count(); ++index) {
    auto *swatch = static_cast<VKColorData *>(swatches->objectAtIndex(index));
    if (swatch == nullptr) continue;
    VKColorDataRec &record = swatch->record;
    // Both tests are needed: a swatch without a base has no text, and one whose base was found, or
    // was not looked up, has an id other than -1.
    if (record.BaseColor && record.baseColorID == -1) {
      record.baseColorID = in_.swatchIDForReference(record.BaseColor->cString());
      if (record.baseColorID > 0) {
        VKSetupTintColor(data_, &record);
        // Repeats for late groups the mark that readMixedInkElement sets at once; tints have
        // neither sign and skip it.
        if (record.Model == kMixedInkModel || record.mixedInks) {
          if (VKColorData *base = swatchForID(record.baseColorID))
            base->record.flags |= kVKColorRecordMixedInkResolved;
        }
      }
    }
    if (!record.gradientStops) continue;
    for (int64_t stopIndex = 0; stopIndex < record.gradientStops->count(); ++stopIndex) {
      auto *stop = static_cast<VKGradientStop *>(record.gradientStops->objectAtIndex(stopIndex));
      // Stops found on the first try are left alone, and one without StopColor has no text to look
      // up.
      if (stop != nullptr && stop->record.colorID == -1 && stop->record.StopColor) {
        stop->record.colorID = in_.swatchIDForReference(stop->record.StopColor->cString());
      }
    }
  }
}

// Joins the colour groups to the swatches in both directions: the group lists its members and each
// member names its group. It needs the graphic part to be read first and should run once, because
// members are appended to swatchItems and a second run would add them again.
int32_t IDMLGraphicReader::resolveColorGroups() {
  VKBinaryDict *groups = data_->colorGroups;
  // No groups or no swatches is a normal case and gives 0, as does a reference that finds nothing.
  if (groups == nullptr || data_->swatches == nullptr) return 0;
  for (int64_t index = 0; index < groups->count(); ++index) {
    auto *group = static_cast<VKColorGroup *>(groups->objectAtIndex(index));
    if (group == nullptr || !group->record.swatchReferences) continue;
    VKColorGroupRec &record = group->record;
    VKArray *references = record.swatchReferences.get();
    for (int64_t position = 0; position < references->count(); ++position) {
      auto *reference = static_cast<VKString *>(references->objectAtIndex(position));
      if (reference == nullptr) continue;
      // A reference names its swatch as every other swatch reference does:
      // by kind and Self ("Color/u8a", "Swatch/None", "Tint/..."). Looking
      // up the text after its last "/" as a swatch name would find nothing
      // for the object ids packages write there, and the group would lose
      // its members.
      const bool none =
          reference->isEqualToCString("Swatch/None") || reference->isEqualToCString("None");
      // The None swatch is taken from the id held in the document data, since it is not found
      // through an ordinary reference lookup.
      const int32_t id =
          none ? data_->noneSwatchID : in_.swatchIDForReference(reference->cString());
      // The None swatch too, which colour lookups by id pass over.
      auto *swatch =
          id > 0 ? dynamic_cast<VKColorData *>(data_->swatches->objectForKey(id)) : nullptr;
      // A reference without a swatch is skipped and takes no place, so the member ids stay without
      // gaps.
      if (swatch == nullptr) continue;
      if (!record.swatchItems) record.swatchItems = VKRef<VKArray>::adopt(new VKArray(64, 64));
      // The group keeps its swatches themselves and each swatch names its
      // group, with its place there as its member id: the package writer
      // writes a group's members and every swatch's SwatchColorGroupReference
      // from these.
      swatch->record.SwatchColorGroupReference = record.Self;
      // Taken before the swatch is added, so places count from 0. With three references of which
      // the second is unknown, the first member gets 0 and the third reference gets 1. A swatch
      // listed in two groups ends up naming the later one.
      swatch->record.auxID = static_cast<int32_t>(record.swatchItems->count());
      record.swatchItems->addObject(swatch);
    }
  }
  return 0;
}

}  // namespace vkReader
