// Resources/Fonts.xml: the document's font families with their fonts, and
// its composite fonts with their entries.

#include <string>

#include "engine/fonts_colours/fonts/VKStyleFonts.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"
#include "engine/readers/idml/IDMLFontsReader.h"

namespace vkReader {

namespace {}  // namespace

// Reads the fonts part through a borrowed element reader and fills the font families and composite
// fonts of that reader's document data. Control goes from readPart through readChild to one method
// per element, each of which makes an object, fills its record from the attribute and child
// callback, and attaches it to its parent. The tokenizer's current token is the state they share:
// a callback must take its value from in_ before the loop moves on. The element reader is held by
// reference and must outlive this object.
IDMLFontsReader::IDMLFontsReader(IDMLElementReader &reader)
    : in_(reader), data_(reader.documentData()) {}

int32_t IDMLFontsReader::readPart() {
  return in_.readRootLoop("idPkg:Fonts", [this] { return readChild(); });
}

// Chooses by the raw token, which may still carry the slash of an empty element;
// in_.readNamedChild is given it in that form. An unknown name returns -1 and nothing is read from
// it here.
int32_t IDMLFontsReader::readChild() {
  if (in_.tokenText() == "FontFamily" || in_.tokenText() == "FontFamily/")
    return in_.readNamedChild([this] { return readFontFamily(); });
  if (in_.tokenText() == "CompositeFont" || in_.tokenText() == "CompositeFont/") {
    return in_.readNamedChild([this] { return readCompositeFont(); });
  }
  return -1;
}

// Builds the family in a local reference and puts it into the dictionary only after its attributes
// and fonts are read, since the key is not known before that.
int32_t IDMLFontsReader::readFontFamily() {
  // The result is not needed here, but the call is: the store at the end uses data_->fontFamilies
  // directly.
  designmap::madeDictionary(&data_->fontFamilies);
  auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
  VKFontFamilyRec &record = family->record;
  const int32_t status =
      in_.readElementItems("FontFamily", [&](const std::string &name, bool isChild) {
        if (isChild) {
          if (name != "Font" && name != "Font/") return IDMLElementReader::kItemNotHandled;
          return in_.readNamedChild([&] { return readFont(family.get()); });
        }
        if (name == "Self") {
          record.Self = in_.tokenAsObjectID("di");
          // secondID repeats Self, so a change to how the id is read must reach both fields.
          record.secondID = record.Self;
        } else if (name == "Name" || name == "FontFamily") {
          // Either attribute may supply the name, and the later one in the element replaces the
          // earlier.
          record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        }
        return 0;
      });
  data_->fontFamilies->setObjectForKey(family.get(), record.Self, 0, 0);
  // Must follow the store, so that the family just read is among those the styles can be matched
  // with. It is repeated for every family.
  VKResolveStyleFonts(data_);
  return status;
}

// Reads one font from its attributes alone and adds it to the family passed in, which is borrowed
// and not yet in the dictionary at this point.
int32_t IDMLFontsReader::readFont(VKFontFamily *family) {
  auto font = VKRef<VKFontStyle>::adopt(new VKFontStyle());
  VKFontStyleRec &record = font->record;
  // Each call adopts a new string into the slot, so a repeated attribute replaces the earlier
  // value instead of leaking it.
  auto text = [this](VKRef<VKString> *slot) {
    *slot = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
  };
  const int32_t status = in_.readElementItems("Font", [&](const std::string &name, bool isChild) {
    // Child elements are refused before the name is compared, so a child called "Name" cannot be
    // taken for the attribute.
    if (isChild) return IDMLElementReader::kItemNotHandled;
    if (name == "FontFamily")
      text(&record.FontFamily);
    else if (name == "Name")
      text(&record.Name);
    else if (name == "PostScriptName")
      text(&record.PostScriptName);
    else if (name == "Status")
      record.Status = in_.tokenAsEnum(vkIDMLEnumTable::kFontStatus);
    else if (name == "FontStyleName")
      text(&record.FontStyleName);
    else if (name == "FontType")
      record.FontType = in_.tokenAsEnum(vkIDMLEnumTable::kFontTypes);
    else if (name == "WritingScript")
      record.WritingScript = in_.tokenAsInt();
    else if (name == "FullName")
      text(&record.FullName);
    else if (name == "FullNameNative")
      text(&record.FullNameNative);
    else if (name == "FontStyleNameNative")
      text(&record.FontStyleNameNative);
    else if (name == "PlatformName")
      text(&record.PlatformName);
    else if (name == "Version")
      text(&record.Version);
    else if (name == "TypekitID")
      text(&record.TypekitID);
    return 0;
  });
  // Attached regardless of status, so a font that was cut short still appears in its family.
  VKFontFamilyAddFont(family, font.get());
  return status;
}

int32_t IDMLFontsReader::readCompositeFont() {
  VKBinaryDict *fonts = designmap::madeDictionary(&data_->compositeFonts);
  auto font = VKRef<VKCompositeFont>::adopt(new VKCompositeFont());
  VKCompositeFontRec &record = font->record;
  // Composite fonts are numbered by position, not by an id from the element: with two already
  // stored, this one becomes 2 and is stored under key 2. Removing fonts during the read would
  // make numbers repeat.
  record.Self = static_cast<int32_t>(fonts->count());
  const int32_t status =
      in_.readElementItems("CompositeFont", [&](const std::string &name, bool isChild) {
        if (isChild) {
          if (name != "CompositeFontEntry" && name != "CompositeFontEntry/")
            return IDMLElementReader::kItemNotHandled;
          return in_.readNamedChild([&] { return readCompositeFontEntry(font.get()); });
        }
        if (name == "Name") record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        return 0;
      });
  // Stored after its entries are read, so that the count used for numbering does not change in
  // between.
  fonts->setObjectForKey(font.get(), record.Self, 0, 0);
  return status;
}

// Reads an entry completely before looking at the font's list, because the id that decides between
// replacing and appending is known only then.
int32_t IDMLFontsReader::readCompositeFontEntry(VKCompositeFont *font) {
  auto entry = VKRef<VKCompositeFontEntry>::adopt(new VKCompositeFontEntry());
  VKCompositeFontEntryRec &record = entry->record;
  auto text = [this](VKRef<VKString> *slot) {
    *slot = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
  };
  const int32_t status =
      in_.readElementItems("CompositeFontEntry", [&](const std::string &name, bool isChild) {
        if (isChild) {
          // Only AppliedFont is taken from the block; the other properties are passed over.
          return in_.readPropertiesBlock("CompositeFontEntry", [&](VKBinaryDict *block) {
            if (VKString *applied = designmap::propertyValue(block, "AppliedFont")) {
              // adopt takes over the reference that propertyValue gives out, so there is no
              // separate release.
              record.AppliedFont = VKRef<VKString>::adopt(applied);
            }
          });
        }
        if (name == "Self")
          record.Self = in_.tokenAsObjectID(nullptr);
        else if (name == "Name")
          text(&record.Name);
        else if (name == "FontStyle")
          text(&record.FontStyle);
        else if (name == "CustomCharacters")
          text(&record.CustomCharacters);
        else if (name == "RelativeSize")
          record.RelativeSize = in_.tokenAsDouble();
        else if (name == "HorizontalScale")
          record.HorizontalScale = in_.tokenAsDouble();
        else if (name == "VerticalScale")
          record.VerticalScale = in_.tokenAsDouble();
        else if (name == "BaselineShift")
          record.BaselineShift = in_.tokenAsDouble();
        else if (name == "Locked")
          record.Locked = in_.tokenIsTrue() ? 1 : 0;
        else if (name == "ScaleOption")
          record.ScaleOption = in_.tokenIsTrue() ? 1 : 0;
        return 0;
      });
  // Entries are the model's list in document order, which the package
  // writer walks as it stands; a later entry with the same id replaces the
  // earlier one in its place. The list's length is the entry count: a count
  // of every entry read would name entries the list does not hold.
  VKArray *entries = font->record.entries ? font->record.entries.get() : nullptr;
  // The list is made with the first entry, so a composite font without entries keeps a null list
  // and code that walks it has to allow for that.
  if (entries == nullptr) {
    font->record.entries = VKRef<VKArray>::adopt(new VKArray());
    entries = font->record.entries.get();
  }
  for (int64_t index = 0; index < entries->count(); ++index) {
    auto *other = static_cast<VKCompositeFontEntry *>(entries->objectAtIndex(index));
    // Only Self is compared. For ids 5, 7, 5 the third entry lands at index 0, giving two entries
    // with the newer 5 first.
    if (other != nullptr && other->record.Self == record.Self) {
      VKObject *replaced = entries->replaceObjectAtIndex(entry.get(), index);
      // The replaced entry comes back to the caller, who has to drop that reference.
      VKReleaseAndNull(&replaced);
      return status;
    }
  }
  entries->addObject(entry.get());
  return status;
}

}  // namespace vkReader
