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
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLReader.h"

namespace vkReader {

namespace {

// Turns the FontFamily and CompositeFont elements of the fonts part into model objects held by the
// document's data record. The root loop hands each child to readFontsChild, which picks a reader
// and runs it through readNamedChild, so that empty elements and ordinary ones take the same path.
// Each element reader makes its object, fills the record from a callback that gets attributes and
// child elements alike, and then attaches the object to its parent. The dictionaries in dataRec
// are made on demand, and a family has to be stored before the style fonts are resolved.
constexpr int32_t kFontStatusTable = 100;
constexpr int32_t kFontTypeTable = 101;

}  // namespace

// Takes the slash of an empty element off the token before the reader runs: "Font/" becomes "Font"
// with the empty flag set. A failure recorded in the reader wins over the callback's own status,
// so an error from deeper down is not lost.
int32_t IDMLReader::readNamedChild(const std::function<int32_t()> &reader) {
  // A lone "/" is left as it is, since stripping it would leave an empty name.
  if (tokenText().size() > 1 && tokenText().back() == '/') {
    setToken(tokenText().substr(0, tokenText().size() - 1));
    setEmptyElement(true);
  }
  const int32_t status = reader();
  // The flag is state of the whole reader, so it must not outlive this element; the next one may
  // have content.
  setEmptyElement(false);
  return failureStatus() != 0 ? failureStatus() : status;
}

int32_t IDMLReader::readFontsPart() {
  return readRootLoop("idPkg:Fonts", &IDMLReader::readFontsChild);
}

// Both spellings are tested because the slash is still on the token here and readNamedChild needs
// to see it. Other names give -1 with the token unchanged.
int32_t IDMLReader::readFontsChild() {
  if (tokenText() == "FontFamily" || tokenText() == "FontFamily/")
    return readNamedChild([this] { return readFontFamily(); });
  if (tokenText() == "CompositeFont" || tokenText() == "CompositeFont/") {
    return readNamedChild([this] { return readCompositeFont(); });
  }
  return -1;
}

int32_t IDMLReader::readFontFamily() {
  // Made before the element is read, because the store below goes through dataRec->fontFamilies
  // without a null check.
  designmap::madeDictionary(&dataRec->fontFamilies);
  auto family = VKRef<VKFontFamily>::adopt(new VKFontFamily());
  VKFontFamilyRec &record = family->record;
  const int32_t status = readElementItems("FontFamily", [&](const std::string &name, bool isChild) {
    if (isChild) {
      if (name != "Font" && name != "Font/") return kItemNotHandled;
      // Fonts join the family while its element is being read, so the family already holds them
      // when it is stored.
      return readNamedChild([&] { return readFont(family.get()); });
    }
    if (name == "Self") {
      record.Self = tokenAsObjectID("di");
      record.secondID = record.Self;
    } else if (name == "Name" || name == "FontFamily") {
      // Two attribute names fill this one field; if both occur, the one read last stays.
      record.Name = VKRef<VKString>::adopt(tokenAsString(nullptr));
    }
    return 0;
  });
  // The key is Self, so this has to wait until the attributes are read. It runs whatever the
  // status is: a family that failed part way is kept with what it had.
  dataRec->fontFamilies->setObjectForKey(family.get(), record.Self, 0, 0);
  // Runs after each family, not once at the end, so it works on a dictionary that already holds
  // this one.
  VKResolveStyleFonts(dataRec);
  return status;
}

int32_t IDMLReader::readFont(VKFontFamily *family) {
  auto font = VKRef<VKFontStyle>::adopt(new VKFontStyle());
  VKFontStyleRec &record = font->record;
  auto text = [this](VKRef<VKString> *slot) {
    *slot = VKRef<VKString>::adopt(tokenAsString(nullptr));
  };
  const int32_t status = readElementItems("Font", [&](const std::string &name, bool isChild) {
    if (isChild) return kItemNotHandled;
    if (name == "FontFamily")
      text(&record.FontFamily);
    else if (name == "Name")
      text(&record.Name);
    else if (name == "PostScriptName")
      text(&record.PostScriptName);
    else if (name == "Status")
      record.Status = tokenAsEnum(kFontStatusTable);
    else if (name == "FontStyleName")
      text(&record.FontStyleName);
    else if (name == "FontType")
      record.FontType = tokenAsEnum(kFontTypeTable);
    else if (name == "WritingScript")
      record.WritingScript = tokenAsInt();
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
  // The font is added even if its element ended with an error; the status goes back to the
  // family's loop.
  VKFontFamilyAddFont(family, font.get());
  return status;
}

int32_t IDMLReader::readCompositeFont() {
  VKBinaryDict *fonts = designmap::madeDictionary(&dataRec->compositeFonts);
  auto font = VKRef<VKCompositeFont>::adopt(new VKCompositeFont());
  VKCompositeFontRec &record = font->record;
  // The id is the number of composite fonts stored so far, so from an empty dictionary they get 0,
  // 1, 2 in document order. The count rises only at the store below, after the entries are read.
  record.Self = static_cast<int32_t>(fonts->count());
  const int32_t status =
      readElementItems("CompositeFont", [&](const std::string &name, bool isChild) {
        if (isChild) {
          if (name != "CompositeFontEntry" && name != "CompositeFontEntry/") return kItemNotHandled;
          return readNamedChild([&] { return readCompositeFontEntry(font.get()); });
        }
        if (name == "Name") record.Name = VKRef<VKString>::adopt(tokenAsString(nullptr));
        return 0;
      });
  fonts->setObjectForKey(font.get(), record.Self, 0, 0);
  return status;
}

int32_t IDMLReader::readCompositeFontEntry(VKCompositeFont *font) {
  auto entry = VKRef<VKCompositeFontEntry>::adopt(new VKCompositeFontEntry());
  VKCompositeFontEntryRec &record = entry->record;
  auto text = [this](VKRef<VKString> *slot) {
    *slot = VKRef<VKString>::adopt(tokenAsString(nullptr));
  };
  const int32_t status =
      readElementItems("CompositeFontEntry", [&](const std::string &name, bool isChild) {
        // The child's name is not tested here: it is read as a properties block, from which only
        // AppliedFont is kept.
        if (isChild) {
          return readPropertiesBlock("CompositeFontEntry", [&](VKBinaryDict *block) {
            if (VKString *applied = designmap::propertyValue(block, "AppliedFont")) {
              record.AppliedFont = VKRef<VKString>::adopt(applied);
            }
          });
        }
        if (name == "Self")
          record.Self = tokenAsObjectID(nullptr);
        else if (name == "Name")
          text(&record.Name);
        else if (name == "FontStyle")
          text(&record.FontStyle);
        else if (name == "CustomCharacters")
          text(&record.CustomCharacters);
        else if (name == "RelativeSize")
          record.RelativeSize = tokenAsDouble();
        else if (name == "HorizontalScale")
          record.HorizontalScale = tokenAsDouble();
        else if (name == "VerticalScale")
          record.VerticalScale = tokenAsDouble();
        else if (name == "BaselineShift")
          record.BaselineShift = tokenAsDouble();
        else if (name == "Locked")
          record.Locked = tokenIsTrue() ? 1 : 0;
        else if (name == "ScaleOption")
          record.ScaleOption = tokenIsTrue() ? 1 : 0;
        return 0;
      });
  // Entries keep document order; a later entry with the same id replaces
  // the earlier one in its place.
  VKArray *entries = font->record.entries ? font->record.entries.get() : nullptr;
  if (entries == nullptr) {
    font->record.entries = VKRef<VKArray>::adopt(new VKArray());
    entries = font->record.entries.get();
  }
  // With ids 5 and 7 in the list, another entry with id 5 takes index 0 and the list stays two
  // long.
  for (int64_t index = 0; index < entries->count(); ++index) {
    auto *other = static_cast<VKCompositeFontEntry *>(entries->objectAtIndex(index));
    if (other != nullptr && other->record.Self == record.Self) {
      // The array hands back the entry it gave up, and that reference is released here.
      VKObject *replaced = entries->replaceObjectAtIndex(entry.get(), index);
      VKReleaseAndNull(&replaced);
      return status;
    }
  }
  entries->addObject(entry.get());
  return status;
}

}  // namespace vkReader
