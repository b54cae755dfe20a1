// Fonts.xml, Graphic.xml and Preferences.xml read from parts held in memory,
// the colour groups of designmap.xml, and the shared option elements.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKTransparencyAttributeTables.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKCompositeFont.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKInk.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/idml/IDMLGraphicReader.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/idml/testing/IDMLTestPackages.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using vkReader::IDMLReader;

// A reader with a new document's defaults and stock colours; each read
// takes one part held in memory.
class Resources {
 public:
  // create returns the reader with reference count 1, so adopt takes that count over instead of
  // adding one. Both arguments are null because no package is opened: the parts come from memory.
  Resources() : reader_(VKRef<IDMLReader>::adopt(IDMLReader::create(nullptr, nullptr))) {
    // Both calls run before any part is read. The tests compare what was read with ids found in
    // this record, such as standardSwatchIDs and noneSwatchID, and with the stock colours looked
    // up by name.
    VKInitDocumentDefaults(reader_->dataRec);
    VKBuildStockColors(reader_->dataRec);
  }
  // doc-> reaches the reader's own methods, while doc. reaches the helpers of this class. Where a
  // plain pointer or reference to the reader is needed, the tests write doc.operator->().
  IDMLReader *operator->() const { return reader_.get(); }
  VKDocumentDataRec *data() const { return reader_->dataRec; }
  // Wraps children in an XML declaration and a root element and reads the result as the part
  // called name. The name selects the part reader; root is only put into the text. The result is
  // the part reader's own: 0 when the part was read, -3 for damaged data.
  int32_t part(const char *name, const char *root, const std::string &children) {
    // The text goes into the member before its bytes are handed over. The reader keeps pointing
    // into them as its open part, so a local string would be gone too early.
    texts_.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" +
                     std::string(root) +
                     " xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
                     "DOMVersion=\"16.0\">\n" +
                     children + "\n</" + root + ">\n");
    const std::string &text = texts_.back();
    return reader_->readPartFromBytes(name, reinterpret_cast<const uint8_t *>(text.data()),
                                      text.size());
  }
  int32_t fonts(const std::string &children) {
    return part("Resources/Fonts.xml", "idPkg:Fonts", children);
  }
  int32_t graphic(const std::string &children) {
    return part("Resources/Graphic.xml", "idPkg:Graphic", children);
  }
  int32_t preferences(const std::string &children) {
    return part("Resources/Preferences.xml", "idPkg:Preferences", children);
  }
  // The root here is a plain Document element, unlike the idPkg: roots of the resource parts
  // above.
  int32_t designmap(const std::string &children) {
    return part("designmap.xml", "Document", children);
  }
  // Reads one element with a reader called on its name, as a part reader
  // would.
  template <typename Read>
  int32_t element(const std::string &xml, Read read) {
    // Nothing is put around the element, so its "<" is the first token of the part and the two
    // reads below take exactly the "<" and the name.
    texts_.push_back(xml);
    const std::string &text = texts_.back();
    // The tokenizer starts afresh with each call, so one reader can take many elements in turn.
    // The caller's callback picks the method that reads the element, not this part name.
    reader_->startMemoryPart("Resources/Preferences.xml",
                             reinterpret_cast<const uint8_t *>(text.data()), text.size());
    // A part reader has already taken "<" and the element name when it calls the method for that
    // element. Both are consumed here too, so that the callback starts at the attributes; with one
    // read fewer it would meet the name where it expects an attribute.
    reader_->readToken(IDMLReader::kTokenName);  // "<"
    reader_->readToken(IDMLReader::kTokenName);  // the name
    return read(reader_.get());
  }

 private:
  VKRef<IDMLReader> reader_;
  // Keeps the texts for as long as the fixture lives, because the reader is given pointers to
  // their bytes and not copies.
  std::vector<std::string> texts_;
};

// A null string becomes "<null>", which keeps a failed expectation readable instead of crashing on
// the pointer. It also tells a string that was not set from one that was set to empty text.
std::string text(const VKString *string) {
  return string != nullptr ? string->cString() : "<null>";
}
template <typename T>
std::string text(const VKRef<T> &string) {
  return text(string.get());
}

// Returns the first swatch whose Name matches exactly, or null when there is none or no swatch
// list. Swatches without a name are passed over. The pointer is borrowed from the list. The
// static_cast relies on the list holding VKColorData objects and nothing else.
VKColorData *swatchNamed(VKDocumentDataRec *data, const char *name) {
  for (int64_t index = 0; data->swatches != nullptr && index < data->swatches->count(); ++index) {
    auto *swatch = static_cast<VKColorData *>(data->swatches->objectAtIndex(index));
    if (swatch != nullptr && swatch->record.Name && swatch->record.Name->isEqualToCString(name))
      return swatch;
  }
  return nullptr;
}

// Compares with the stored Self, which has lost its kind prefix: Self="Tint/Later 30" is found as
// "Later 30". Tints are looked up this way because the ones in these tests have an empty Name or
// none, and their readable name is kept in tintName.
VKColorData *swatchWithSelf(VKDocumentDataRec *data, const char *self) {
  for (int64_t index = 0; data->swatches != nullptr && index < data->swatches->count(); ++index) {
    auto *swatch = static_cast<VKColorData *>(data->swatches->objectAtIndex(index));
    if (swatch != nullptr && swatch->record.Self && swatch->record.Self->isEqualToCString(self))
      return swatch;
  }
  return nullptr;
}

// Gives null for a null dictionary, for a key without an entry and for an entry that is not a
// VKAttribute. Otherwise the result points into the attribute held by the dictionary, so it must
// not be used after the dictionary lets go of that attribute.
const VKAttributeValue *attribute(VKBinaryDict *dictionary, int32_t key) {
  auto *found =
      dictionary != nullptr ? dynamic_cast<VKAttribute *>(dictionary->objectForKey(key)) : nullptr;
  return found != nullptr ? &found->attributeValue : nullptr;
}

// Counts the entries with this code, so that comparing with 1 shows both that the warning was
// given and that it was not repeated. A document without an error list counts as 0.
int64_t errorCount(IDMLReader *reader, int32_t errorID) {
  VKArray *errors = reader->dataRec->errors;
  int64_t count = 0;
  for (int64_t index = 0; errors != nullptr && index < errors->count(); ++index) {
    // The static_cast relies on the error list holding VKDocumentError objects only.
    if (static_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(index))->errorID == errorID)
      ++count;
  }
  return count;
}

// Copies by length and not up to a zero byte, so binary contents compare in full. As in text(),
// null gives "<null>".
std::string bytesOf(const VKData *data) {
  return data != nullptr
             ? std::string(reinterpret_cast<const char *>(data->bytes()), data->length())
             : "<null>";
}

// Reads two font families and two composite fonts in one part. The input mixes what the reader
// must tell apart: names with and without the "$ID/" prefix, a font type it does not know, an
// unknown element around a family, and composite font entries that share an id.
TEST(IDMLFonts, FamiliesFontsAndCompositeFonts) {
  Resources doc;
  ASSERT_EQ(
      doc.fonts(
          "<FontFamily Self=\"di1f\" Name=\"Minion Pro\">\n"
          "<Font Self=\"di1fFontnMinion Pro Regular\" FontFamily=\"Minion Pro\" Name=\"Minion Pro "
          "Regular\" "
          "PostScriptName=\"$ID/MinionPro-Regular\" Status=\"NotAvailable\" "
          "FontStyleName=\"Regular\" "
          "FontType=\"OpenTypeCFF\" WritingScript=\"0\" FullName=\"Minion Pro\" Version=\"2.1\"/>\n"
          "<Font Self=\"x\" FontFamily=\"Minion Pro\" Name=\"Minion Pro Bold\" "
          "PostScriptName=\"MinionPro-Bold\" "
          "Status=\"Installed\" FontStyleName=\"Bold\" FontType=\"TrueType\" "
          "WritingScript=\"4\"/>\n"
          "</FontFamily>\n"
          "<FontFamily Self=\"di20\" Name=\"Cloud\"><Font Name=\"Cloud Regular\" "
          "FontType=\"NoSuchType\" "
          "TypekitID=\"abc\"/></FontFamily>\n"
          "<Unknown><FontFamily Self=\"di99\" Name=\"Hidden\"/></Unknown>\n"
          "<CompositeFont Self=\"CompositeFont/$ID/A\" Name=\"$ID/A\">\n"
          "<CompositeFontEntry Self=\"u1\" Name=\"$ID/Default\" FontStyle=\"W3\" "
          "RelativeSize=\"100\" "
          "HorizontalScale=\"90\" VerticalScale=\"100\" CustomCharacters=\"\" Locked=\"true\" "
          "ScaleOption=\"false\" BaselineShift=\"-1.5\" Kanji=\"true\"><Properties>"
          "<AppliedFont type=\"string\">Kozuka Mincho "
          "Pr6N</AppliedFont></Properties></CompositeFontEntry>\n"
          "</CompositeFont>\n"
          "<CompositeFont Self=\"CompositeFont/B\" Name=\"B\">\n"
          "<CompositeFontEntry Self=\"u2\" Name=\"one\"/><CompositeFontEntry Self=\"u3\" "
          "Name=\"two\"/>"
          "<CompositeFontEntry Self=\"u2\" Name=\"three\"/></CompositeFont>\n"),
      0);
  VKDocumentDataRec *data = doc.data();
  ASSERT_NE(data->fontFamilies, nullptr);
  // Two families, not three: the one with Self "di99" sits inside an unknown element, and such an
  // element is skipped together with its children.
  EXPECT_EQ(data->fontFamilies->count(), 2);
  // A family's key is the hexadecimal number after "di" in its Self: "di1f" is 1 * 16 + 15 = 31,
  // and "di20" below is 2 * 16 = 32.
  auto *family = dynamic_cast<VKFontFamily *>(data->fontFamilies->objectForKey(31));
  ASSERT_NE(family, nullptr);
  EXPECT_EQ(text(family->record.Name), "Minion Pro");
  EXPECT_EQ(family->record.fontType, 7);  // the first font's OpenTypeCFF
  // The fonts give WritingScript 0 and then 4, and the family ends with 4, while its fontType
  // stays with the first font. The two family fields do not come from the same font.
  EXPECT_EQ(family->record.writingScript, 4);
  ASSERT_EQ(family->record.fonts->count(), 2);
  auto *regular = static_cast<VKFontStyle *>(family->record.fonts->objectAtIndex(0));
  auto *bold = static_cast<VKFontStyle *>(family->record.fonts->objectAtIndex(1));
  // The "$ID/" in front of the PostScript name is dropped on reading. The bold font's name is
  // given without it, so both are kept in the same form.
  EXPECT_EQ(text(regular->record.PostScriptName), "MinionPro-Regular");
  EXPECT_EQ(text(regular->record.FontStyleName), "Regular");
  // NotAvailable is stored as 1 and, for the bold font below, Installed as 0.
  EXPECT_EQ(regular->record.Status, 1);
  EXPECT_EQ(text(regular->record.Version), "2.1");
  EXPECT_EQ(text(bold->record.Name), "Minion Pro Bold");
  EXPECT_EQ(bold->record.Status, 0);
  // Neither font of this family has a TypekitID, so the family's flag has to stay clear. The Cloud
  // family below is the opposite case.
  EXPECT_EQ(family->record.flags & kVKFontFamilyHasTypekitFont, 0u);

  auto *cloud = dynamic_cast<VKFontFamily *>(data->fontFamilies->objectForKey(32));
  ASSERT_NE(cloud, nullptr);
  auto *cloudFont = static_cast<VKFontStyle *>(cloud->record.fonts->objectAtIndex(0));
  EXPECT_EQ(cloudFont->record.FontType, 0);  // unknown type names give Type1
  // A single font with a TypekitID marks the whole family: the flag is set and the family's font
  // source becomes Typekit.
  EXPECT_NE(cloud->record.flags & kVKFontFamilyHasTypekitFont, 0u);
  EXPECT_EQ(cloud->record.fontSource, kVKFontSourceTypekit);
  // The reverse lookup goes from the family name to the same id, 31, that came from Self.
  EXPECT_EQ(doc->fontFamilyIDForName("Minion Pro"), 31);

  ASSERT_NE(data->compositeFonts, nullptr);
  ASSERT_EQ(data->compositeFonts->count(), 2);
  // Composite fonts have no number in their Self ("CompositeFont/B"), so they are keyed by their
  // order in the part, starting at 0.
  auto *first = dynamic_cast<VKCompositeFont *>(data->compositeFonts->objectForKey(0));
  auto *second = dynamic_cast<VKCompositeFont *>(data->compositeFonts->objectForKey(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(text(first->record.Name), "A");
  ASSERT_EQ(first->record.entries->count(), 1);
  auto *entry = static_cast<VKCompositeFontEntry *>(first->record.entries->objectAtIndex(0));
  // An entry's Self does hold a number: "u1" is stored as 1. This id decides whether a later entry
  // is new or replaces an earlier one.
  EXPECT_EQ(entry->record.Self, 1);
  EXPECT_EQ(text(entry->record.AppliedFont), "Kozuka Mincho Pr6N");
  EXPECT_EQ(text(entry->record.FontStyle), "W3");
  // The scale stays a percentage here, 90 for "90". StoryGridDataInformation in Preferences.xml is
  // different: there "50" becomes 0.5.
  EXPECT_DOUBLE_EQ(entry->record.HorizontalScale, 90);
  EXPECT_DOUBLE_EQ(entry->record.BaselineShift, -1.5);
  EXPECT_EQ(entry->record.Locked, 1);
  EXPECT_EQ(entry->record.ScaleOption, 0);
  // Entries sharing an id: the later replaces the earlier in its place.
  ASSERT_EQ(second->record.entries->count(), 2);
  // The ids arrive as u2, u3, u2. The third entry, named "three", takes over the place of "one" at
  // index 0, and "two" stays at index 1, which leaves two entries.
  EXPECT_EQ(text(static_cast<VKCompositeFontEntry *>(second->record.entries->objectAtIndex(0))
                     ->record.Name),
            "three");
}

TEST(IDMLFonts, MissingEqualsEndsThePart) {
  Resources doc;
  // The attribute Name has no "=" and no value. The read ends with -3, the code for damaged data,
  // although the element itself is closed properly.
  EXPECT_EQ(doc.fonts("<FontFamily Self=\"di1\" Name>\n</FontFamily>"), -3);
}

// Read in this order the inks get the ids 1, 2 and 3. The first has the "$ID/" prefix of a
// built-in ink, the second has encoded spaces in its Self but plain ones in its Name, and the
// third is an ordinary named ink that the InkList of the mixed ink refers to.
const char *const kInks =
    "<Ink Self=\"Ink/$ID/Process Cyan\" Name=\"$ID/Process Cyan\" Angle=\"75\" "
    "ConvertToProcess=\"false\" "
    "Frequency=\"70\" NeutralDensity=\"0.61\" PrintInk=\"true\" TrapOrder=\"1\" "
    "InkType=\"Normal\"/>\n"
    "<Ink Self=\"Ink/PANTONE%20123%20C\" Name=\"PANTONE 123 C\" InkType=\"Opaque\" "
    "InkIsProcess=\"false\"/>\n"
    "<Ink Self=\"Ink/Gold\" Name=\"Gold\" AliasInkName=\"$ID/\"/>\n";

// Covers the way from ink elements to mixed inks: inks are numbered as they are read, and mixed
// inks and mixed ink groups then turn the ink names in their lists into those numbers.
TEST(IDMLGraphic, ColoursInksAndMixedInks) {
  Resources doc;
  ASSERT_EQ(
      doc.graphic(
          std::string(kInks) +
          "<Color Self=\"Color/C=100 M=0 Y=0 K=0\" Model=\"Process\" Space=\"CMYK\" "
          "ColorValue=\"100 0 0 0\" "
          "ColorOverride=\"Normal\" AlternateSpace=\"NoAlternateColor\" AlternateColorValue=\"\" "
          "Name=\"C=100 M=0 Y=0 K=0\" ColorEditable=\"true\" ColorRemovable=\"true\" "
          "Visible=\"true\" "
          "SwatchCreatorID=\"7937\"/>\n"
          "<Color Self=\"Color/PANTONE 123 C\" Model=\"Spot\" Space=\"LAB\" ColorValue=\"84 8 79\" "
          "Name=\"PANTONE 123 C\" Visible=\"false\" ColorEditable=\"false\"/>\n"
          "<MixedInkGroup Self=\"MixedInkGroup/ua1\" Name=\"Group\" Model=\"Mixedinkmodel\" "
          "InkList=\"Ink/$ID/Process%20Cyan Ink/PANTONE%20123%20C\"/>\n"
          "<MixedInk Self=\"MixedInk/u8\" Name=\"Mix\" Model=\"Mixedinkmodel\" Space=\"MixedInk\" "
          "InkList=\"Ink/Nope Ink/Gold\" InkNameList=\"Ink/$ID/Process%20Cyan "
          "Ink/PANTONE%20123%20C\" "
          "InkPercentages=\"100 50\"/>\n"),
      0);
  VKDocumentDataRec *data = doc.data();
  VKColorData *cyan = swatchNamed(data, "C=100 M=0 Y=0 K=0");
  ASSERT_NE(cyan, nullptr);
  // A colour with the name of a standard swatch takes over that swatch's id from the document's
  // table instead of getting a new one.
  EXPECT_EQ(cyan->record.colorID, data->standardSwatchIDs[3]);
  EXPECT_NE(cyan->record.flags & 8u, 0u);
  // The count follows the numbers in ColorValue: "100 0 0 0" gives 4, and the LAB colour below,
  // "84 8 79", gives 3.
  EXPECT_EQ(cyan->record.colorValueCount, 4);
  EXPECT_DOUBLE_EQ(cyan->record.ColorValue[0], 100);
  // Process is stored as model 1 and Spot, below, as 0. The spaces are 1 for CMYK, 2 for LAB and 3
  // for mixed inks; the alternate space NoAlternateColor is 4.
  EXPECT_EQ(cyan->record.Model, 1);
  EXPECT_EQ(cyan->record.Space, 1);
  EXPECT_EQ(cyan->record.AlternateSpace, 4);
  EXPECT_NE(cyan->record.flags & kVKColorRecordVisible, 0u);

  VKColorData *spot = swatchNamed(data, "PANTONE 123 C");
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->record.Model, 0);
  EXPECT_EQ(spot->record.Space, 2);
  // Bit 0x2000 is expected on this spot colour, and again on the spot colour Gold in the sample
  // package test at the end.
  EXPECT_NE(spot->record.flags & 0x2000u, 0u);
  // Visible="false" and ColorEditable="false" must leave their bits clear. The process colour
  // above, with Visible="true", has to have the visible bit set.
  EXPECT_EQ(spot->record.flags & kVKColorRecordVisible, 0u);
  EXPECT_EQ(spot->record.flags & kVKColorRecordColorEditable, 0u);
  EXPECT_EQ(spot->record.colorValueCount, 3);

  ASSERT_NE(data->inks, nullptr);
  ASSERT_EQ(data->inks->count(), 3);
  // Ink ids start at 1, so key 1 is the first ink read. The ink list of a mixed ink refers to
  // these ids.
  auto *processCyan = dynamic_cast<VKInk *>(data->inks->objectForKey(1));
  auto *pantone = dynamic_cast<VKInk *>(data->inks->objectForKey(2));
  auto *gold = dynamic_cast<VKInk *>(data->inks->objectForKey(3));
  ASSERT_NE(processCyan, nullptr);
  ASSERT_NE(pantone, nullptr);
  ASSERT_NE(gold, nullptr);
  // The "$ID/" prefix makes an ink a built-in one and is then removed from its name. PANTONE 123 C
  // comes without it, so its builtIn is 0.
  EXPECT_EQ(processCyan->record.builtIn, 1);
  EXPECT_EQ(text(processCyan->record.Name), "Process Cyan");
  EXPECT_DOUBLE_EQ(processCyan->record.Angle, 75);
  EXPECT_EQ(processCyan->record.PrintInk, 1);
  EXPECT_EQ(pantone->record.builtIn, 0);
  // The text after "Ink/" in Self is kept with its escapes decoded: "PANTONE%20123%20C" becomes
  // "PANTONE 123 C". References can then be compared by plain name.
  EXPECT_EQ(text(pantone->record.selfText), "PANTONE 123 C");
  EXPECT_EQ(pantone->record.InkType, 2);
  // This new graphic reader has read nothing itself. It finds the inks through the IDMLReader it
  // is given, so what the part reader learned must live in the document and not in the part
  // reader.
  vkReader::IDMLGraphicReader graphic(*doc.operator->());
  // The prefix in front of the name does not have to be "Ink/": the reference "Color/PANTONE 123
  // C" finds ink 2 as well. A name without an ink gives -1, which is not a valid id because ids
  // start at 1.
  EXPECT_EQ(graphic.inkIndexForName("Color/PANTONE 123 C"), 2);
  EXPECT_EQ(graphic.inkIndexForName("Magenta"), -1);

  // The names of InkNameList win over InkList; percentages are fractions.
  VKColorData *mix = swatchNamed(data, "Mix");
  ASSERT_NE(mix, nullptr);
  ASSERT_TRUE(mix->record.mixedInks);
  // The list is split at its spaces before names are decoded, so "Ink/$ID/Process%20Cyan
  // Ink/PANTONE%20123%20C" is two names and not five pieces.
  ASSERT_EQ(mix->record.mixedInks->count(), 2);
  auto *inkA = static_cast<VKMixedInkInfo *>(mix->record.mixedInks->objectAtIndex(0));
  auto *inkB = static_cast<VKMixedInkInfo *>(mix->record.mixedInks->objectAtIndex(1));
  // Ids 1 and 2 come from InkNameList. Had InkList been used, its only known ink, Gold, would have
  // given id 3.
  EXPECT_EQ(inkA->record.inkID, 1);
  EXPECT_EQ(inkB->record.inkID, 2);
  EXPECT_DOUBLE_EQ(inkA->record.tint, 1.0);
  EXPECT_DOUBLE_EQ(inkB->record.tint, 0.5);
  // Each ink entry carries the id of the mixed ink it belongs to.
  EXPECT_EQ(inkA->record.mixedInkID, mix->record.colorID);
  VKColorData *group = swatchNamed(data, "Group");
  ASSERT_NE(group, nullptr);
  // The group element has no Space attribute, and still its space is that of mixed inks, 3.
  EXPECT_EQ(group->record.Space, 3);
  ASSERT_EQ(group->record.mixedInks->count(), 2);
  // The group gives no InkPercentages. Its two entries are made all the same, with a tint of 0.
  EXPECT_DOUBLE_EQ(
      static_cast<VKMixedInkInfo *>(group->record.mixedInks->objectAtIndex(1))->record.tint, 0);
}

// Covers swatches that depend on other swatches. The part puts a tint and a gradient stop before
// the colour "Later" that they name, so references cannot all be resolved at the moment they are
// read.
TEST(IDMLGraphic, TintsGradientsShadesAndLaterBases) {
  Resources doc;
  ASSERT_EQ(
      doc.graphic(
          // A tint of a colour defined further down the part.
          "<Tint Self=\"Tint/Later 30\" TintValue=\"30\" BaseColor=\"Color/Later\" Name=\"\"/>\n"
          "<Color Self=\"Color/C=100 M=0 Y=0 K=0\" Model=\"Process\" Space=\"CMYK\" "
          "ColorValue=\"100 0 0 0\" "
          "Name=\"C=100 M=0 Y=0 K=0\"/>\n"
          "<Tint Self=\"Tint/C=100 M=0 Y=0 K=0 50\" TintValue=\"50\" BaseColor=\"Color/C=100 M=0 "
          "Y=0 K=0\" "
          "Name=\"\" SwatchCreatorID=\"9\"/>\n"
          "<Gradient Self=\"Gradient/u1b\" Type=\"Radial\" Name=\"Grad\">\n"
          "<GradientStop Self=\"u1bGradientStop0\" StopColor=\"Color/C=100 M=0 Y=0 K=0\" "
          "Location=\"0\"/>\n"
          "<GradientStop Self=\"u1bGradientStop1\" StopColor=\"Color/Later\" Location=\"100\" "
          "Midpoint=\"50\"/>\n"
          "</Gradient>\n"
          "<Color Self=\"Color/Later\" Model=\"Process\" Space=\"RGB\" ColorValue=\"255 0 0\" "
          "Name=\"Later\"/>\n"
          "<PastedSmoothShade Self=\"PastedSmoothShade/u30\" Name=\"One\"><Properties>"
          "<Contents><![CDATA[QUJD]]></Contents></Properties></PastedSmoothShade>\n"
          "<PastedSmoothShade Self=\"PastedSmoothShade/u31\" Name=\"Two\"/>\n"
          "<Swatch Self=\"Swatch/None\" Name=\"None\" ColorEditable=\"false\" "
          "ColorRemovable=\"false\" "
          "Visible=\"true\" SwatchCreatorID=\"7937\"/>\n"
          "<StrokeStyle Self=\"StrokeStyle/$ID/Solid\" Name=\"$ID/Solid\"/>\n"),
      0);
  VKDocumentDataRec *data = doc.data();
  const int64_t swatches = data->swatches->count();

  VKColorData *tint = swatchWithSelf(data, "C=100 M=0 Y=0 K=0 50");
  ASSERT_NE(tint, nullptr);
  // The tint's Name is empty, so its readable name is put together from the base colour's name and
  // the tint value: "C=100 M=0 Y=0 K=0" and "50" give "C=100 M=0 Y=0 K=0 50%".
  EXPECT_EQ(text(tint->record.tintName), "C=100 M=0 Y=0 K=0 50%");
  EXPECT_EQ(tint->record.baseColorID, data->standardSwatchIDs[3]);
  // The tint holds the base colour's values as they are, 100 and not 50. The tint value is not
  // multiplied into them.
  EXPECT_DOUBLE_EQ(tint->record.ColorValue[0], 100);
  // Other parts refer to a tint by its readable name, with a percent sign that its Self lacks. The
  // lookup has to accept that form.
  EXPECT_EQ(doc->swatchIDForReference("Tint/C=100 M=0 Y=0 K=0 50%"), tint->record.colorID);

  VKColorData *later = swatchNamed(data, "Later");
  VKColorData *laterTint = swatchWithSelf(data, "Later 30");
  ASSERT_NE(later, nullptr);
  ASSERT_NE(laterTint, nullptr);
  // The tint is the first element of the part and its base colour comes after the gradient. The
  // base id, the tint name and the copied colour values must all be there once the part has been
  // read.
  EXPECT_EQ(laterTint->record.baseColorID, later->record.colorID);
  EXPECT_EQ(text(laterTint->record.tintName), "Later 30%");
  EXPECT_DOUBLE_EQ(laterTint->record.ColorValue[0], 255);

  // The gradient's id is the hexadecimal number in its Self: "u1b" is 1 * 16 + 11 = 27.
  auto *gradient = dynamic_cast<VKColorData *>(data->swatches->objectForKey(27));
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(text(gradient->record.Name), "Grad");
  EXPECT_EQ(gradient->record.swatchKind, 5);
  EXPECT_EQ(gradient->record.Type, 1);
  // The gradient gives no SwatchCreatorID, so the field is 0 and does not carry over the 9 of the
  // tint read just before it.
  EXPECT_EQ(gradient->record.SwatchCreatorID, 0);
  EXPECT_NE(gradient->record.flags & kVKColorRecordGradient, 0u);
  ASSERT_EQ(gradient->record.gradientStops->count(), 2);
  auto *stop0 = static_cast<VKGradientStop *>(gradient->record.gradientStops->objectAtIndex(0));
  auto *stop1 = static_cast<VKGradientStop *>(gradient->record.gradientStops->objectAtIndex(1));
  EXPECT_DOUBLE_EQ(stop0->record.Location, 0);
  // Location and Midpoint are percentages in the part and fractions in the record: 100 becomes 1
  // and 50 becomes 0.5.
  EXPECT_DOUBLE_EQ(stop1->record.Location, 1);
  EXPECT_DOUBLE_EQ(stop1->record.Midpoint, 0.5);
  EXPECT_EQ(stop0->record.colorID, data->standardSwatchIDs[3]);
  // This stop names "Later" before that colour is defined, just like the first tint, and must end
  // up with the id the colour gets afterwards.
  EXPECT_EQ(stop1->record.colorID, later->record.colorID);

  VKColorData *first = swatchNamed(data, "One");
  VKColorData *second = swatchNamed(data, "Two");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Contents holds base64 text in a CDATA section. The four characters "QUJD" decode to the three
  // bytes "ABC", and the record keeps the bytes.
  EXPECT_EQ(bytesOf(first->record.nativeData.get()), "ABC");
  // With two shades in the part, the document's single shade id belongs to the one read last.
  EXPECT_EQ(data->pastedSmoothShadeID, second->record.colorID);
  // The writer's two shade ids: the first shade read is the constant one.
  EXPECT_EQ(data->swatchReferenceValues[0], first->record.colorID);
  EXPECT_EQ(data->swatchReferenceValues[1], second->record.colorID);

  VKColorData *none = swatchNamed(data, "None");
  ASSERT_NE(none, nullptr);
  // The swatch named None does not get a new id but takes the one the document already keeps for
  // it.
  EXPECT_EQ(none->record.colorID, data->noneSwatchID);
  EXPECT_EQ(doc->swatchIDForReference("Swatch/None"), 14);
  // The stroke style added no swatch.
  EXPECT_EQ(data->swatches->count(), swatches);
}

// designmap.xml is read before Graphic.xml, so at that time the swatches of a group do not exist
// yet. A group first keeps the reference strings; resolveColorGroups looks them up once the
// swatches have been read.
TEST(IDMLGraphic, ColourGroupsResolveAfterGraphic) {
  Resources doc;
  ASSERT_EQ(
      doc.designmap(
          "<ColorGroup Self=\"ColorGroup/[Root Color Group]\" Name=\"[Root Color Group]\" "
          "IsRootColorGroup=\"true\">\n"
          "<ColorGroupSwatch Self=\"u12ColorGroupSwatch0\" SwatchItemRef=\"Swatch/None\"/>\n"
          "<ColorGroupSwatch Self=\"u12ColorGroupSwatch1\" SwatchItemRef=\"Color/u8a\"/>\n"
          "<ColorGroupSwatch Self=\"u12ColorGroupSwatch2\" SwatchItemRef=\"Color/Missing\"/>\n"
          "</ColorGroup>\n"
          "<ColorGroup Self=\"ColorGroup/Brand\" Name=\"Brand\" IsRootColorGroup=\"false\">"
          "<ColorGroupSwatch SwatchItemRef=\"Tint/Red 50%\"/></ColorGroup>\n"),
      0);
  // The colour u8a has no Name, so the group can find it only by its Self. The tint has the Self
  // "Red 50", while the group asks for "Red 50%", its readable name.
  ASSERT_EQ(doc.graphic(
                "<Swatch Self=\"Swatch/None\" Name=\"None\"/>\n"
                "<Color Self=\"Color/u8a\" Model=\"Process\" Space=\"RGB\" ColorValue=\"1 2 3\"/>\n"
                "<Color Self=\"Color/Red\" Model=\"Process\" Space=\"RGB\" ColorValue=\"255 0 0\" "
                "Name=\"Red\"/>\n"
                "<Tint Self=\"Tint/Red 50\" TintValue=\"50\" BaseColor=\"Color/Red\"/>\n"),
            0);
  // Must follow both reads above. A graphic reader made just for this call is enough, because the
  // groups and the swatches are in the document's record.
  ASSERT_EQ(vkReader::IDMLGraphicReader(*doc.operator->()).resolveColorGroups(), 0);
  VKDocumentDataRec *data = doc.data();
  ASSERT_NE(data->colorGroups, nullptr);
  ASSERT_EQ(data->colorGroups->count(), 2);
  auto *root = static_cast<VKColorGroup *>(data->colorGroups->objectAtIndex(0));
  EXPECT_EQ(root->record.IsRootColorGroup, 1);
  EXPECT_EQ(text(root->record.Name), "[Root Color Group]");
  // All three references stay in the list, but there are only two resolved items: "Color/Missing"
  // names no swatch and is left out without an error. The two lists therefore cannot be walked by
  // the same index.
  ASSERT_EQ(root->record.swatchReferences->count(), 3);
  ASSERT_TRUE(root->record.swatchItems);
  ASSERT_EQ(root->record.swatchItems->count(), 2);
  auto *none = static_cast<VKColorData *>(root->record.swatchItems->objectAtIndex(0));
  auto *unnamed = static_cast<VKColorData *>(root->record.swatchItems->objectAtIndex(1));
  EXPECT_EQ(none->record.colorID, data->noneSwatchID);
  EXPECT_EQ(text(unnamed->record.Self), "u8a");
  // A resolved swatch is given the Self of its group, which is the way back from the swatch to the
  // group.
  EXPECT_EQ(unnamed->record.SwatchColorGroupReference, root->record.Self);
  // auxID numbers the swatches within the group in order: None is 0 and u8a is 1.
  EXPECT_EQ(none->record.auxID, 0);
  EXPECT_EQ(unnamed->record.auxID, 1);
  auto *brand = static_cast<VKColorGroup *>(data->colorGroups->objectAtIndex(1));
  EXPECT_EQ(text(brand->record.Name), "Brand");
  ASSERT_TRUE(brand->record.swatchItems);
  ASSERT_EQ(brand->record.swatchItems->count(), 1);
  EXPECT_EQ(
      text(
          static_cast<VKColorData *>(brand->record.swatchItems->objectAtIndex(0))->record.tintName),
      "Red 50%");
}

// Reads option elements one by one into records owned by the test. What matters most is what
// happens to values already in a record when an attribute is absent, short or of an unexpected
// form.
TEST(IDMLSharedSettings, FramePreferencesAndSplitting) {
  Resources doc;
  VKTextFramePreferenceRec frame;
  // Set beforehand to show that an element without attributes changes no value. It marks the
  // record as given and nothing else, which is why the flags are compared as a whole.
  frame.TextColumnCount = 3;
  ASSERT_EQ(doc.element("<TextFramePreference/>",
                        [&](IDMLReader *r) { return r->readTextFramePreference(&frame); }),
            0);
  EXPECT_EQ(frame.flags, static_cast<uint32_t>(kVKTextFramePreferenceGiven));
  EXPECT_EQ(frame.TextColumnCount, 3);

  // Four items, then two: the two leave bottom and right as they were.
  for (const char *items :
       {"<ListItem type=\"unit\">1</ListItem><ListItem type=\"unit\">2</ListItem>"
        "<ListItem type=\"unit\">3</ListItem><ListItem type=\"unit\">4</ListItem>",
        "<ListItem type=\"unit\">5</ListItem><ListItem type=\"unit\">6</ListItem>"}) {
    const std::string xml =
        std::string(
            "<TextFramePreference TextColumnCount=\"2\" UseFixedColumnWidth=\"true\" "
            "VerticalJustification=\"JustifyAlign\" FootnotesSpaceBetween=\"6\">"
            "<Properties><InsetSpacing type=\"list\">") +
        items + "</InsetSpacing></Properties></TextFramePreference>";
    // Both rounds fill the same record, so the second one starts with the values the first one
    // left.
    ASSERT_EQ(doc.element(xml, [&](IDMLReader *r) { return r->readTextFramePreference(&frame); }),
              0);
  }
  // The items stand for top, left, bottom and right in that order. After "1 2 3 4" and then "5 6"
  // the insets are 5, 6, 3 and 4.
  EXPECT_DOUBLE_EQ(frame.InsetSpacing.top, 5);
  EXPECT_DOUBLE_EQ(frame.InsetSpacing.left, 6);
  EXPECT_DOUBLE_EQ(frame.InsetSpacing.bottom, 3);
  EXPECT_DOUBLE_EQ(frame.InsetSpacing.right, 4);
  EXPECT_EQ(frame.TextColumnCount, 2);
  EXPECT_EQ(frame.VerticalJustification, 3);
  // The attribute is called FootnotesSpaceBetween, while the field it fills is called
  // SpaceBetweenFootnotes.
  EXPECT_DOUBLE_EQ(frame.SpaceBetweenFootnotes, 6);
  EXPECT_NE(frame.flags & kVKTextFrameUseFixedColumnWidth, 0u);

  struct OpticalCase {
    const char *value;
    int32_t stored;
  };
  // Only the exact text "true" turns the alignment on. "1" and "TRUE" count as off, just like
  // "false".
  for (const OpticalCase &row : {OpticalCase{"true", kOpticalMarginOn}, OpticalCase{"false", 0},
                                 OpticalCase{"1", 0}, OpticalCase{"TRUE", 0}}) {
    VKStoryPreferenceRec story;
    // Starts at 5, which is none of the expected results, so a 0 afterwards shows that the
    // attribute was stored and not passed over.
    story.OpticalMarginAlignment = 5;
    const std::string xml = std::string("<StoryPreference OpticalMarginAlignment=\"") + row.value +
                            "\" OpticalMarginSize=\"12\" StoryDirection=\"RightToLeftDirection\"/>";
    ASSERT_EQ(doc.element(xml, [&](IDMLReader *r) { return r->readStoryPreference(&story); }), 0);
    EXPECT_EQ(story.OpticalMarginAlignment, row.stored) << row.value;
    EXPECT_EQ(story.StoryDirection, 2);
    EXPECT_EQ(story.flags, static_cast<uint32_t>(kVKStoryPreferenceGiven));
  }
  // The same rule as for the frame above: an empty element marks the record as given and keeps the
  // size of 7.
  VKStoryPreferenceRec bare;
  bare.OpticalMarginSize = 7;
  ASSERT_EQ(doc.element("<StoryPreference/>",
                        [&](IDMLReader *r) { return r->readStoryPreference(&bare); }),
            0);
  EXPECT_EQ(bare.flags, static_cast<uint32_t>(kVKStoryPreferenceGiven));
  EXPECT_DOUBLE_EQ(bare.OpticalMarginSize, 7);

  // One element fills two records: the wrap's own attributes and offsets go into the first, its
  // ContourOption child into the second.
  VKTextWrapRec wrap;
  VKContourRec contour;
  ASSERT_EQ(
      doc.element(
          "<TextWrapPreference Inverse=\"true\" TextWrapSide=\"RightSide\" "
          "TextWrapMode=\"BoundingBoxTextWrap\"><Properties><TextWrapOffset Top=\"1\" Left=\"2\" "
          "Bottom=\"3\" Right=\"4\"/></Properties><ContourOption ContourType=\"GraphicFrame\" "
          "IncludeInsideEdges=\"true\" ContourPathName=\"$ID/\"><PathGeometry/></ContourOption>"
          "</TextWrapPreference>",
          [&](IDMLReader *r) { return r->readTextWrapPreference(&wrap, &contour); }),
      0);
  EXPECT_EQ(wrap.value, 1);
  // Inverse is kept in the flags. The field value is not its place: that is 1 in the contour
  // record too, whose element has no such attribute.
  EXPECT_EQ(wrap.flags, static_cast<uint32_t>(kVKTextWrapInverse));
  EXPECT_EQ(wrap.TextWrapSide, 2);
  EXPECT_EQ(wrap.TextWrapMode, 3);
  // These offsets come from named attributes and not from a list of items, so their order in the
  // element does not matter.
  EXPECT_DOUBLE_EQ(wrap.TextWrapOffset.left, 2);
  EXPECT_DOUBLE_EQ(wrap.TextWrapOffset.right, 4);
  // ContourOption stands next to Properties and not inside it. Its PathGeometry child is passed
  // over without ending the read.
  EXPECT_EQ(contour.value, 1);
  EXPECT_EQ(contour.ContourType, 4);
  EXPECT_EQ(contour.IncludeInsideEdges, 1);

  // With no record to fill, the element is still read to its end and the result is 0. A caller
  // that has nowhere to put the values can go on with the next element.
  EXPECT_EQ(doc.element("<FrameFittingOption LeftCrop=\"1\"/>",
                        [&](IDMLReader *r) { return r->readFrameFittingOption(nullptr); }),
            0);

  struct SplitCase {
    const char *token;
    int32_t split;
    std::vector<std::string> pieces;
  };
  // With split 1 every space separates, so the two spaces in "a  b" give an empty piece between
  // them. With split 0 "a b" stays whole, but "x%20y z" is split: its encoded space shows that the
  // plain one is a separator. Pieces keep their escapes, and an empty token gives an empty list.
  for (const SplitCase &row : std::vector<SplitCase>{{"a  b", 1, {"a", "", "b"}},
                                                     {"a b", 0, {"a b"}},
                                                     {"x%20y z", 0, {"x%20y", "z"}},
                                                     {"", 1, {}}}) {
    // Sets the current token directly, so the splitting is tested without any XML around it.
    doc->setToken(row.token);
    // The list comes back with a reference that the caller has to release, so it is adopted and
    // not retained.
    auto list = VKRef<VKArray>::adopt(doc->tokenAsStringList(row.split));
    std::vector<std::string> pieces;
    for (int64_t index = 0; index < list->count(); ++index) {
      pieces.push_back(static_cast<VKString *>(list->objectAtIndex(index))->cString());
    }
    EXPECT_EQ(pieces, row.pieces) << row.token;
  }
}

// Stops keep locations from 0 to 1 and, on the stop that starts a segment,
// the absolute place of the midpoint IDML gives on the stop that ends it.
TEST(IDMLSharedSettings, OpacityStopsTakeTheModelsUnits) {
  Resources doc;
  // Copies the stops out of the setting's raw buffer. The copy does not depend on the buffer,
  // which a later read into the same setting may change or replace.
  const auto stopsOf = [&](const VKGradientFeatherSetting &setting) {
    std::vector<VKOpacityGradientStopRec> stops;
    if (!setting.gradientStops) return stops;
    // The buffer is untyped, so its element size is checked against the record before it is read
    // as an array of stops. This is an EXPECT because the ASSERT macros return without a value,
    // which does not compile in a lambda that returns a vector.
    EXPECT_EQ(setting.gradientStops->elementSize(),
              static_cast<int64_t>(sizeof(VKOpacityGradientStopRec)));
    const auto *first =
        reinterpret_cast<const VKOpacityGradientStopRec *>(setting.gradientStops->bytes());
    // count() is the number of records here, not of bytes, so it can be added to the typed pointer
    // as it is.
    stops.assign(first, first + setting.gradientStops->count());
    return stops;
  };
  // Reads into the setting the caller passes in and does not clear it first: stops already there
  // stay, and new ones are added after them.
  const auto read = [&](const std::string &stops, VKGradientFeatherSetting *setting) {
    return doc.element(
        "<GradientFeatherSetting Applied=\"true\">" + stops + "</GradientFeatherSetting>",
        [&](IDMLReader *r) { return r->readGradientFeatherSetting(setting); });
  };
  const struct {
    const char *name;
    std::string xml;
    // In the first case the second stop's Midpoint of 25 lies in the segment from 0 to 0.4, so the
    // first stop gets 0 + 0.25 * 0.4 = 0.1. The third stop's 70 gives the second stop 0.4 + 0.7 *
    // 0.6 = 0.82. The last stop starts no segment and takes its own location, 1. The first stop's
    // own Midpoint ends no segment and has no effect.
    std::vector<std::array<double, 3>> stops;  // location, midpoint, opacity
  } cases[] = {
      {"three stops",
       "<OpacityGradientStop Self=\"u1\" Opacity=\"100\" Location=\"0\" Midpoint=\"50\"/>"
       "<OpacityGradientStop Self=\"u2\" Opacity=\"40\" Location=\"40\" Midpoint=\"25\"/>"
       "<OpacityGradientStop Self=\"u3\" Opacity=\"0\" Location=\"100\" Midpoint=\"70\"/>",
       {{0, 0.1, 100}, {0.4, 0.82, 40}, {1, 1, 0}}},
      {"midpoint not given: halfway",
       "<OpacityGradientStop Location=\"20\" Opacity=\"10\"/>"
       "<OpacityGradientStop Location=\"60\"/>",
       {{0.2, 0.4, 10}, {0.6, 0.6, 0}}},
      {"one stop",
       "<OpacityGradientStop Location=\"30\" Opacity=\"5\" Midpoint=\"20\"/>",
       {{0.3, 0.3, 5}}},
      {"no stops", "", {}},
  };
  for (const auto &test : cases) {
    // Each case needs a new setting, since a read adds to the stops that are there.
    VKGradientFeatherSetting setting;
    ASSERT_EQ(read(test.xml, &setting), 0) << test.name;
    const std::vector<VKOpacityGradientStopRec> stops = stopsOf(setting);
    ASSERT_EQ(stops.size(), test.stops.size()) << test.name;
    for (size_t index = 0; index < stops.size(); ++index) {
      // In the second case no Midpoint is given, so 50 is assumed: 0.2 + 0.5 * (0.6 - 0.2) = 0.4.
      // A single stop has its midpoint at its own location, 0.3, whatever its Midpoint says.
      // Opacity stays a percentage, and is 0 when it is not given.
      EXPECT_DOUBLE_EQ(stops[index].location, test.stops[index][0]) << test.name << index;
      EXPECT_DOUBLE_EQ(stops[index].midpoint, test.stops[index][1]) << test.name << index;
      EXPECT_DOUBLE_EQ(stops[index].opacity, test.stops[index][2]) << test.name << index;
      // The unused fields are part of the bytes in the buffer, so they have to be zero and not
      // whatever was in memory.
      EXPECT_EQ(stops[index].unused[0], 0) << test.name;
      EXPECT_EQ(stops[index].unused[1], 0) << test.name;
    }
  }

  // A record copied from another appends to a buffer of its own.
  VKGradientFeatherSetting defaults;
  ASSERT_EQ(read("<OpacityGradientStop Location=\"0\" Opacity=\"100\"/>", &defaults), 0);
  // The copy starts out with the stops of the original. Reading into it must not reach the
  // original's list, which would change the defaults for every later frame.
  VKGradientFeatherSetting copy = defaults;
  ASSERT_EQ(read("<OpacityGradientStop Location=\"100\" Opacity=\"0\"/>", &copy), 0);
  EXPECT_EQ(stopsOf(defaults).size(), 1u);
  ASSERT_EQ(stopsOf(copy).size(), 2u);
  // While a stop is the last one its midpoint is its own location, here 0. In the copy a second
  // stop at 1 follows, and this makes the first stop's midpoint 0 + 0.5 * 1 = 0.5. Adding a stop
  // therefore also rewrites the one before it.
  EXPECT_DOUBLE_EQ(stopsOf(defaults)[0].midpoint, 0);
  EXPECT_DOUBLE_EQ(stopsOf(copy)[0].midpoint, 0.5);

  // A buffer of other records than stops is not read as stops.
  VKGradientFeatherSetting foreign;
  foreign.gradientStops = VKRef<VKData>::adopt(new VKData(8, 3, 0, 0, true));
  ASSERT_EQ(read("<OpacityGradientStop Location=\"50\" Opacity=\"60\"/>", &foreign), 0);
  // Exactly one stop: the unsuitable buffer was replaced by a new one. Appending to it would have
  // mixed two kinds of record in one buffer.
  ASSERT_EQ(stopsOf(foreign).size(), 1u);
  EXPECT_DOUBLE_EQ(stopsOf(foreign)[0].location, 0.5);
}

// Reads the nested effect elements into a group of settings. Each child goes to its own member of
// the group, and members whose element does not occur keep their initial values.
TEST(IDMLSharedSettings, EffectGroups) {
  Resources doc;
  VKTransparencyGroup group;
  // A value that no swatch lookup is expected to give. The test reads no Graphic.xml, and the
  // EffectColor reference in the element must leave this 77 alone.
  group.dropShadow.effectColor = 77;
  ASSERT_EQ(
      doc.element(
          "<TransparencySetting>\n<BlendingSetting BlendMode=\"Multiply\" Opacity=\"50\" "
          "KnockoutGroup=\"true\"/>\n<Unknown A=\"1\"><BlendingSetting "
          "BlendMode=\"Screen\"/></Unknown>\n"
          "<DropShadowSetting Mode=\"Drop\" EffectColor=\"Color/Black\" Distance=\"7\" "
          "UseGlobalLight=\"true\"/>\n<GradientFeatherSetting Applied=\"true\" Type=\"Radial\" "
          "GradientStart=\"1 2\">\n<OpacityGradientStop Self=\"u5\" Opacity=\"100\" Location=\"0\" "
          "Midpoint=\"50\"/>\n<OpacityGradientStop Self=\"u6\" Opacity=\"0\" Location=\"100\" "
          "Midpoint=\"50\"/>\n</GradientFeatherSetting>\n</TransparencySetting>",
          [&](IDMLReader *r) { return r->readEffectSettings(&group); }),
      0);
  // Multiply is 1. The second BlendingSetting, with Screen, is inside an unknown element and must
  // not overwrite it.
  EXPECT_EQ(group.blending.blendMode, 1);
  EXPECT_DOUBLE_EQ(group.blending.opacity, 50);
  EXPECT_EQ(group.blending.flags, kVKBlendingKnockoutGroup);
  EXPECT_EQ(group.dropShadow.mode, 1);
  EXPECT_EQ(group.dropShadow.effectColor, 77);
  EXPECT_DOUBLE_EQ(group.dropShadow.distance, 7);
  EXPECT_EQ(group.gradientFeather.type, 1);
  // GradientStart is one attribute with two numbers in it: "1 2" fills the elements 0 and 1.
  EXPECT_DOUBLE_EQ(group.gradientFeather.gradientStart[1], 2);
  ASSERT_TRUE(group.gradientFeather.gradientStops);
  ASSERT_EQ(group.gradientFeather.gradientStops->count(), 2);
  const auto *stops = reinterpret_cast<const VKOpacityGradientStopRec *>(
      group.gradientFeather.gradientStops->bytes());
  EXPECT_DOUBLE_EQ(stops[0].opacity, 100);
  // The second stop's Midpoint of 50 is stored here, on the stop that begins the segment: 0 + 0.5
  // * (1 - 0) = 0.5.
  EXPECT_DOUBLE_EQ(stops[0].midpoint, 0.5);
  EXPECT_DOUBLE_EQ(stops[1].location, 1);
  EXPECT_FALSE(group.feather.mode);

  // A blend mode name may carry the "$ID/" prefix and means the same with it. A name that is not
  // known gives 0, the normal value, and no error.
  for (const char *mode : {"$ID/Multiply", "Nothing"}) {
    VKBlendingSetting blending;
    const std::string xml = std::string("<BlendingSetting BlendMode=\"") + mode + "\"/>";
    ASSERT_EQ(doc.element(xml,
                          [&](IDMLReader *r) {
                            // Calls the table-driven reader directly. The table says which
                            // attribute goes into which field of the record.
                            return r->readAttributeTable(kVKBlendingSettingAttributes, &blending);
                          }),
              0);
    EXPECT_EQ(blending.blendMode, std::string(mode) == "Nothing" ? 0 : 1);
  }
  VKGradientFeatherSetting feather;
  ASSERT_EQ(doc.element("<GradientFeatherSetting Applied=\"true\"/>",
                        [&](IDMLReader *r) { return r->readGradientFeatherSetting(&feather); }),
            0);
  // The buffer for stops is made only when a stop is read, so users of the setting have to expect
  // null here.
  EXPECT_FALSE(feather.gradientStops);
}

TEST(IDMLSharedSettings, NestedSettingsCountAgainstTheDepthLimit) {
  Resources doc;
  std::string xml = "<TransparencySetting>";
  // With TransparencySetting the nesting is 601 elements deep, and none of them is closed. The
  // read is expected to give up with -3.
  for (int level = 0; level < 600; ++level) xml += "<Unknown>";
  VKTransparencyGroup group;
  EXPECT_EQ(doc.element(xml, [&](IDMLReader *r) { return r->readEffectSettings(&group); }), -3);
}

// Tests that refer to "Color/Black" read this part first, so that the reference can be turned into
// the document's black swatch id.
const char *const kBlackAndDefaults =
    "<Color Self=\"Color/Black\" Model=\"Process\" Space=\"CMYK\" ColorValue=\"0 0 0 100\" "
    "ColorOverride=\"Specialblack\" Name=\"Black\"/>\n";

TEST(IDMLPreferences, RootLoopAndDefaults) {
  Resources empty;
  // A copy taken before the read. An empty root element must leave the document's defaults as they
  // were.
  const VKDocumentPreference before = empty.data()->documentPreference;
  ASSERT_EQ(empty.preferences(""), 0);
  EXPECT_DOUBLE_EQ(empty.data()->documentPreference.PageWidth, before.PageWidth);

  Resources doc;
  // Graphic.xml comes first, as it does in a package, because Preferences.xml refers to swatches
  // by name.
  ASSERT_EQ(doc.graphic(kBlackAndDefaults), 0);
  VKDocumentDataRec *data = doc.data();
  // Without the dictionary the first FrameFittingOption has nothing to write to. The
  // PageItemDefault after it makes a new dictionary, which the second FrameFittingOption can then
  // fill.
  VKReleaseAndNull(&data->graphicDefaults);
  // Set beforehand to show that reading changes single bits: this flag is not mentioned in the
  // element and has to survive, as the comparison below shows.
  data->documentPreference.flags = VKDocumentPreference::kAllowPageShuffle;
  const int32_t gridColor = data->gridPreference.GridColor;
  ASSERT_EQ(
      doc.preferences(
          "<FrameFittingOption LeftCrop=\"4\"/>\n"
          "<DocumentPreference PageWidth=\"612\" PageHeight=\"792\" FacingPages=\"false\" "
          "PagesPerDocument=\"4\" "
          "DocumentBleedTopOffset=\"9\" Intent=\"WebIntent\"><Properties><ColumnGuideColor "
          "type=\"enumeration\">"
          "Violet</ColumnGuideColor></Properties></DocumentPreference>\n"
          "<NotAPreference A=\"1\"><DocumentPreference PageWidth=\"1\"/></NotAPreference>\n"
          "<MarginPreference ColumnCount=\"x\" ColumnGutter=\"12\" Top=\"36\" Left=\"18\"/>\n"
          "<TransparencyDefaultContainerObject><FillTransparencySetting><BlendingSetting "
          "BlendMode=\"Screen\"/>"
          "</FillTransparencySetting></TransparencyDefaultContainerObject>\n"
          "<PageItemDefault FillColor=\"Color/Black\" StrokeType=\"StrokeStyle/$ID/Dashed\" "
          "TopLeftCornerRadius=\"3\" CornerRadius=\"9\" OverprintFill=\"true\" "
          "EndJoin=\"RoundEndJoin\" "
          "LeftLineEnd=\"CircleArrowHead\" StrokeAlignment=\"InsideAlignment\" "
          "AppliedGraphicObjectStyle=\"ObjectStyle/$ID/[None]\"><StrokeTransparencySetting>"
          "<BlendingSetting Opacity=\"40\"/></StrokeTransparencySetting></PageItemDefault>\n"
          "<FrameFittingOption LeftCrop=\"5\" FittingOnEmptyFrame=\"Proportionally\"/>\n"
          "<GuidePreference RulerGuidesViewThreshold=\"5\" GuidesLocked=\"true\"/>\n"
          "<ViewPreference HorizontalMeasurementUnits=\"Millimeters\" "
          "VerticalMeasurementUnits=\"Pixels\" LineMeasurementUnits=\"Inches\" "
          "TypographicMeasurementUnits=\"Millimeters\" TextSizeMeasurementUnits=\"Picas\" "
          "ShowRulers=\"true\"/>\n"
          "<GridPreference BaselineStart=\"36\" BaselineDivision=\"12\" "
          "BaselineViewThreshold=\"75\">"
          "<Properties><GridColor type=\"list\"><ListItem type=\"double\">1</ListItem></GridColor>"
          "</Properties></GridPreference>\n"
          "<StoryGridDataInformation HorizontalScale=\"100\" VerticalScale=\"50\" FontStyle=\"W3\" "
          "GridAlignment=\"AlignEmCenter\"><Properties><AppliedFont "
          "type=\"string\">Kozuka</AppliedFont>"
          "</Properties></StoryGridDataInformation>\n"
          "<TextPreference TypographersQuotes=\"true\" KerningKeyIncrement=\"20\"/>\n"),
      0);
  // The second DocumentPreference, with a width of 1, is inside an unknown element and is skipped
  // with it, so the width remains 612.
  EXPECT_DOUBLE_EQ(data->documentPreference.PageWidth, 612);
  EXPECT_DOUBLE_EQ(data->documentPreference.PageHeight, 792);
  EXPECT_EQ(data->documentPreference.flags,
            static_cast<uint32_t>(VKDocumentPreference::kAllowPageShuffle));
  EXPECT_DOUBLE_EQ(data->documentPreference.DocumentBleedTopOffset, 9);
  EXPECT_EQ(data->documentPreference.Intent, 1);
  EXPECT_EQ(data->documentPreference.ColumnGuideColor, VKStockColorIDForEnumName(data, "Violet"));
  // ColumnCount is "x". Text that is not a number reads as 0 and does not end the part; the
  // attributes after it are read as usual.
  EXPECT_EQ(data->marginPreference.ColumnCount, 0);
  EXPECT_DOUBLE_EQ(data->marginPreference.ColumnGutter, 12);
  EXPECT_DOUBLE_EQ(data->marginPreference.Left, 18);
  // Screen is 2. It was given for the fill only, so the blend mode of the object as a whole stays
  // 0.
  EXPECT_EQ(data->defaultTransparency.groups[kVKTransparencyFill].blending.blendMode, 2);
  EXPECT_EQ(data->defaultTransparency.groups[kVKTransparencyObject].blending.blendMode, 0);
  // The transparency inside PageItemDefault has a record of its own, separate from the container
  // defaults checked above.
  EXPECT_DOUBLE_EQ(data->pageItemTransparency.groups[kVKTransparencyStroke].blending.opacity, 40);

  VKBinaryDict *graphic = data->graphicDefaults;
  ASSERT_NE(graphic, nullptr);
  ASSERT_NE(attribute(graphic, 28264), nullptr);
  // The graphic defaults are attributes under numeric keys. Swatches are stored as ids and flags
  // as bytes, and the stroke type is a pair, so each check has to read the member in which the
  // attribute's value is kept.
  EXPECT_EQ(attribute(graphic, 28264)->value.int32, data->blackSwatchID);
  ASSERT_NE(attribute(graphic, 28270), nullptr);
  EXPECT_EQ(attribute(graphic, 28270)->value.pair[0], kStrokeDashed);
  EXPECT_EQ(attribute(graphic, 28270)->value.pair[1], kVKSolidStrokeType);
  // TopLeftCornerRadius and CornerRadius share this key. Their values are 3 and 9 in the element,
  // and the later one replaces the earlier.
  EXPECT_DOUBLE_EQ(attribute(graphic, 28272)->value.real, 9);  // the corner radius read last
  EXPECT_EQ(attribute(graphic, 28266)->value.byte, 1);
  EXPECT_EQ(attribute(graphic, 28268)->value.int32, 1);
  EXPECT_EQ(attribute(graphic, 28273)->value.int32, 7);
  EXPECT_EQ(attribute(graphic, 28300)->value.int32, 1);
  // Key 0 has to stay empty: no attribute may be stored without a key of its own.
  EXPECT_EQ(attribute(graphic, 0), nullptr);
  // Only the frame fitting after the page-item defaults had somewhere to go.
  ASSERT_NE(attribute(graphic, 28286), nullptr);
  EXPECT_DOUBLE_EQ(attribute(graphic, 28286)->value.real, 5);
  EXPECT_EQ(attribute(graphic, 28290)->value.int32, 2);

  // Thresholds are percentages in the part and fractions in the record: 5 becomes 0.05, and the
  // baseline grid's 75 below becomes 0.75.
  EXPECT_DOUBLE_EQ(data->guidePreference.RulerGuidesViewThreshold, 0.05);
  EXPECT_NE(data->guidePreference.flags & VKGuidePreference::kGuidesLocked, 0);
  // Units are stored as codes: 4613 for millimetres, 4609 for pixels, 4611 for inches and 4610 for
  // picas.
  EXPECT_EQ(data->viewPreference.HorizontalMeasurementUnits, 4613);
  EXPECT_EQ(data->viewPreference.VerticalMeasurementUnits, 4609);
  EXPECT_EQ(data->viewPreference.LineMeasurementUnits, 4611);
  EXPECT_EQ(data->viewPreference.TypographicMeasurementUnits, 4613);
  EXPECT_EQ(data->viewPreference.TextSizeMeasurementUnits, 4610);
  EXPECT_NE(data->viewPreference.flags & VKViewPreference::kShowRulers, 0);
  // A colour given as a list needs three components. This list has one, so the colour from before
  // the read is kept.
  EXPECT_EQ(data->gridPreference.GridColor, gridColor);
  EXPECT_DOUBLE_EQ(data->gridPreference.BaselineStart, 36);
  EXPECT_DOUBLE_EQ(data->gridPreference.BaselineViewThreshold, 0.75);
  EXPECT_DOUBLE_EQ(data->storyGridDataInformation.VerticalScale, 0.5);
  EXPECT_DOUBLE_EQ(data->storyGridDataInformation.HorizontalScale, 1.0);
  EXPECT_EQ(data->storyGridDataInformation.GridAlignment, 3);
  EXPECT_EQ(text(data->storyGridDataInformation.AppliedFont), "Kozuka");
  // The kerning step is given in thousandths: 20 / 1000 = 0.02.
  EXPECT_DOUBLE_EQ(data->textPreference.KerningKeyIncrement, 0.02);
  EXPECT_NE(data->textPreference.flags & VKTextPreference::kTypographersQuotes, 0u);
}

// Covers the longer tail of preference elements. Several occur twice, to show that a second
// element updates the record and does not reset what the first one set.
TEST(IDMLPreferences, TextFootnoteIndexAndExport) {
  Resources doc;
  ASSERT_EQ(doc.graphic(kBlackAndDefaults), 0);
  VKDocumentDataRec *data = doc.data();
  // A bit that the element does not mention. It must still be set after the quotes flag is added.
  data->textPreference.flags = 1u << 24;
  // The list exists but is empty before the read, so the two script names must arrive even though
  // the pointer is not null.
  data->ePubExportPreference.Javascripts = new VKArray();
  ASSERT_EQ(
      doc.preferences(
          "<TextPreference TypographersQuotes=\"true\"/>\n"
          "<FootnoteOption StartAt=\"3\" FootnoteTextStyle=\"ParagraphStyle/Notes\" "
          "FootnoteMarkerStyle=\"CharacterStyle/$ID/[No character style]\" "
          "SeparatorText=\"&lt;x&gt;\" "
          "RuleOn=\"true\" RuleLineWeight=\"0.5\"><Properties>"
          "<MarkerPositioning type=\"enumeration\">RubyMarker</MarkerPositioning>"
          "<FootnoteNumberingStyle type=\"enumeration\">LowerRoman</FootnoteNumberingStyle>"
          "<RuleColor type=\"object\">Color/Black</RuleColor>"
          "<RuleType "
          "type=\"object\">StrokeStyle/$ID/Dashed</RuleType></Properties></FootnoteOption>\n"
          "<FootnoteOption><Properties><MarkerPositioning type=\"enumeration\">SuperscriptMarker"
          "</MarkerPositioning></Properties></FootnoteOption>\n"
          "<DictionaryPreference Composition=\"Both\" MergeUserDictionary=\"true\"/>\n"
          "<IndexOptions Title=\"Index\" TitleStyle=\"ParagraphStyle/Index Title\" "
          "IncludeHiddenEntries=\"true\" "
          "IndexFormat=\"RuninFormat\"/>\n"
          "<IndexHeaderSetting HeaderSetName=\"Latin\" IndexHeaderSetHandler=\"2\"><Properties>"
          "<ListOfIndexHeaderGroup type=\"list\">"
          "<SectionHeaderArray type=\"list\"><SectionHeaderType "
          "SortingHeaderString=\"z\"/></SectionHeaderArray>"
          "<IndexHeaderGroupType InternalName=\"Symbols\" UIString=\"s\" DocumentString=\"d\" "
          "Visibility=\"true\"/>"
          "<SectionHeaderArray type=\"list\"><SectionHeaderType SortingHeaderString=\"a\" "
          "DocumentHeaderString=\"A\" UIHeaderString=\"A\" Language=\"1\"/><SectionHeaderType "
          "SortingHeaderString=\"b\"/><SectionHeaderType "
          "SortingHeaderString=\"c\"/></SectionHeaderArray>"
          "<IndexHeaderGroupType InternalName=\"Latin\" Visibility=\"false\"/>"
          "<SectionHeaderArray type=\"list\"><SectionHeaderType "
          "SortingHeaderString=\"d\"/><SectionHeaderType "
          "SortingHeaderString=\"e\"/><SectionHeaderType "
          "SortingHeaderString=\"f\"/></SectionHeaderArray>"
          "<SectionHeaderArray type=\"list\"><SectionHeaderType "
          "SortingHeaderString=\"g\"/></SectionHeaderArray>"
          "</ListOfIndexHeaderGroup></Properties></IndexHeaderSetting>\n"
          "<XMLPreference DefaultStoryTagName=\"Story\" "
          "DeleteElementOnContentDeletion=\"true\"><Properties>"
          "<DefaultStoryTagColor type=\"enumeration\">LightBlue</DefaultStoryTagColor></Properties>"
          "</XMLPreference>\n"
          "<XMLExportPreference Ruby=\"true\" FileEncoding=\"UTF16\" "
          "GIFOptionsInterlaced=\"true\"><Properties>"
          "<PreferredBrowser type=\"file\">Nothing</PreferredBrowser>"
          "<TransformFilename "
          "type=\"file\">my.xsl</TransformFilename></Properties></XMLExportPreference>\n"
          "<ExportForWebPreference CopyFormattedImages=\"true\" CopyOptimizedImages=\"false\" "
          "CopyOriginalImages=\"true\"/>\n"
          "<EPubExportPreference ImageExportResolution=\"Ppi150\" Javascripts=\"a.js b.js\" "
          "Version=\"Epub3\"/>\n"
          "<EPubExportPreference Javascripts=\"\"/>\n"
          "<EPubFixedLayoutExportPreference ImageExportResolution=\"Ppi999\" "
          "ExternalStyleSheets=\"x y z\" ExternalCSSPath=\"w\" ExportOrder=\"LayoutOrder\" "
          "SpaceUnit=\"CssEm\" Version=\"Epub3\" AllowTextScalingForAnimation=\"true\" "
          "EpubCreatePageNavigation=\"true\"/>\n"
          "<HTMLExportPreference ExportSelection=\"true\" ImageExportResolution=\"Ppi300\"/>\n"
          "<DataMergeOption FittingOption=\"FillProportional\" LinkImages=\"true\" "
          "DocumentSize=\"7\"/>\n"
          "<PrintBookletOption BookletType=\"TwoUpPerfectBound\" Creep=\"2\"><Properties>"
          "<PageRange type=\"string\">1-4</PageRange></Properties></PrintBookletOption>\n"
          "<PrintBookletOption AutoAdjustMargins=\"true\"/>\n"),
      0);
  EXPECT_EQ(data->textPreference.flags, (1u << 24) | VKTextPreference::kTypographersQuotes);

  const VKFootnoteOption &footnote = data->footnoteOption;
  // The second FootnoteOption has no attributes at all, so this 3 and the values below still come
  // from the first one.
  EXPECT_EQ(footnote.StartAt, 3);
  EXPECT_EQ(text(footnote.FootnoteTextStyle), "Notes");
  // Two prefixes are dropped, the kind "CharacterStyle/" and then "$ID/". What remains is the
  // plain style name.
  EXPECT_EQ(text(footnote.FootnoteMarkerStyle), "[No character style]");
  EXPECT_EQ(text(footnote.separatorText), "<x>");
  EXPECT_EQ(footnote.flags & VKFootnoteOption::kRuleOn, VKFootnoteOption::kRuleOn);
  EXPECT_DOUBLE_EQ(footnote.RuleLineWeight, 0.5);
  EXPECT_EQ(footnote.FootnoteNumberingStyle, 1);
  // The rule's colour and type are given as elements inside Properties, not as attributes, and are
  // resolved to a swatch id and a stroke type.
  EXPECT_EQ(footnote.RuleColor, data->blackSwatchID);
  EXPECT_EQ(footnote.RuleType, kStrokeDashed);
  // Ruby, then superscript: the position follows the last, the mark stays.
  EXPECT_EQ(footnote.markerPosition, 1);
  EXPECT_EQ(footnote.rubyMarker, 1);
  EXPECT_EQ(footnote.subscriptMarker, 0);

  EXPECT_EQ(data->dictionaryPreference.Composition, 2);
  EXPECT_NE(data->dictionaryPreference.flags & VKDictionaryPreference::kMergeUserDictionary, 0);
  EXPECT_EQ(text(data->indexOptions.Title), "Index");
  EXPECT_EQ(text(data->indexOptions.TitleStyle), "Index Title");
  EXPECT_NE(data->indexOptions.flags & (1u << 2), 0u);
  EXPECT_EQ(data->indexOptions.IndexFormat, 1);

  auto *headers = dynamic_cast<VKIndexHeaderSetting *>(data->indexHeaderSettings);
  ASSERT_NE(headers, nullptr);
  EXPECT_EQ(text(headers->record.HeaderSetName), "Latin");
  EXPECT_EQ(headers->record.IndexHeaderSetHandler, 2);
  ASSERT_TRUE(headers->record.groups);
  // An array of section headers belongs to the group element before it. The array with "z" comes
  // before any group and is dropped; "a b c" goes to Symbols and "d e f" to Latin.
  ASSERT_EQ(headers->record.groups->count(), 2);
  for (int64_t index = 0; index < 2; ++index) {
    auto *group = static_cast<VKIndexHeaderGroup *>(headers->record.groups->objectAtIndex(index));
    ASSERT_TRUE(group->record.SectionHeaderArray);
    // Latin is followed by a second array, with only "g". Adding it would give 4 headers and
    // replacing would give 1, so a count of 3 shows that the first array is kept.
    EXPECT_EQ(group->record.SectionHeaderArray->count(), 3);
  }
  auto *symbols = static_cast<VKIndexHeaderGroup *>(headers->record.groups->objectAtIndex(0));
  EXPECT_EQ(text(symbols->record.InternalName), "Symbols");
  EXPECT_EQ(symbols->record.Visibility, 1);
  EXPECT_EQ(
      text(static_cast<VKIndexSectionHeader *>(symbols->record.SectionHeaderArray->objectAtIndex(0))
               ->record.SortingHeaderString),
      "a");

  EXPECT_EQ(text(data->xmlPreference.DefaultStoryTagName), "Story");
  EXPECT_EQ(data->xmlPreference.DeleteElementOnContentDeletion, 1);
  EXPECT_EQ(data->xmlPreference.DefaultStoryTagColor, VKStockColorIDForEnumName(data, "LightBlue"));
  // The text "Nothing" stands for no file, so the browser stays null. The transform file below has
  // a real name and is stored.
  EXPECT_EQ(data->xmlExportPreference.PreferredBrowser, nullptr);
  EXPECT_EQ(text(data->xmlExportPreference.TransformFilename), "my.xsl");
  // The export switches are spread over two words, flags and moreFlags, and the element turns on
  // one in each.
  EXPECT_NE(data->xmlExportPreference.flags & (1u << 2), 0u);
  EXPECT_NE(data->xmlExportPreference.moreFlags & (1u << 1), 0u);
  EXPECT_EQ(data->xmlExportPreference.FileEncoding, 1);
  // Two of the three attributes are "true", yet exactly one bit is expected. They act as one
  // choice among three and not as independent switches.
  EXPECT_EQ(data->exportForWebPreference.flags, 1u << 2);

  EXPECT_DOUBLE_EQ(data->ePubExportPreference.ImageExportResolution, 150);
  ASSERT_NE(data->ePubExportPreference.Javascripts, nullptr);
  EXPECT_EQ(data->ePubExportPreference.Javascripts->count(), 2);  // the empty value kept them
  EXPECT_EQ(data->ePubExportPreference.Version, 1);
  // "Ppi150" above is read as 150, but "Ppi999" is not one of the known resolutions and gives 72.
  EXPECT_EQ(data->ePubFixedLayoutExportPreference.ImageExportResolution, 72);
  ASSERT_NE(data->ePubFixedLayoutExportPreference.ExternalStyleSheets, nullptr);
  EXPECT_EQ(data->ePubFixedLayoutExportPreference.ExternalStyleSheets->count(), 3);
  // Each list with its own count; the settings the writer does not give back
  // are kept all the same.
  ASSERT_NE(data->ePubFixedLayoutExportPreference.ExternalCSSPath, nullptr);
  // The three style sheets come from "x y z" and the single path from "w". A count shared between
  // the two lists would show up here.
  EXPECT_EQ(data->ePubFixedLayoutExportPreference.ExternalCSSPath->count(), 1);
  EXPECT_EQ(data->ePubFixedLayoutExportPreference.ExportOrder, 1);
  EXPECT_EQ(data->ePubFixedLayoutExportPreference.SpaceUnit, 1);
  EXPECT_EQ(data->ePubFixedLayoutExportPreference.Version, 1);
  EXPECT_EQ(data->ePubFixedLayoutExportPreference.AllowTextScalingForAnimation, 1);
  EXPECT_EQ(data->ePubFixedLayoutExportPreference.accessibility.EpubCreatePageNavigation, 1);
  EXPECT_EQ(data->htmlExportPreference.flags & 3u, 1u);
  EXPECT_EQ(data->htmlExportPreference.ImageExportResolution, 300);
  EXPECT_EQ(data->dataMergeOption.FittingOption, 4);
  EXPECT_EQ(data->dataMergeOption.flags, static_cast<uint32_t>(VKDataMergeOption::kLinkImages));
  EXPECT_EQ(data->dataMergeOption.DocumentSize, 7);

  auto *booklet = dynamic_cast<VKPrintBookletOption *>(data->printBookletOption);
  ASSERT_NE(booklet, nullptr);
  // The second PrintBookletOption only gives AutoAdjustMargins. It goes into the same object:
  // type, creep and page range remain from the first, and the flag is added.
  EXPECT_EQ(booklet->record.BookletType, 1);
  EXPECT_DOUBLE_EQ(booklet->record.Creep, 2);
  EXPECT_EQ(booklet->record.flags, 1u);
  EXPECT_EQ(text(booklet->record.PageRange), "1-4");
}

// Index styles and separators, EPUB metadata and accessibility texts, HTML
// paths with their escapes decoded, and the object styles new frames take
// (found once Styles.xml is read).
TEST(IDMLPreferences, DocumentTextsListsAndDefaultObjectStyles) {
  Resources doc;
  ASSERT_EQ(doc.graphic(kBlackAndDefaults), 0);
  ASSERT_EQ(doc.preferences(
                "<IndexOptions Title=\"Q &amp; A\" TitleStyle=\"ParagraphStyle/A &amp; B\" "
                "Level3Style=\"ParagraphStyle/Third\" CrossReferenceStyle=\"CharacterStyle/$ID/[No "
                "character style]\" BetweenEntriesSeparator=\"^t&amp;\" EntryEndSeparator=\"\"/>\n"
                "<PageItemDefault AppliedGraphicObjectStyle=\"ObjectStyle/Pictures\" "
                "AppliedTextObjectStyle=\"ObjectStyle/$ID/[None]\" "
                "AppliedGridObjectStyle=\"ObjectStyle/Missing\"/>\n"
                "<EPubExportPreference EpubTitle=\"Tom &amp; Jerry\" "
                "EpubAccessibilityModeSufficient=\"textual\" "
                "EpubCreatePageNavigation=\"true\" FootnotePlacement=\"FootnoteAfterParagraph\"/>\n"
                "<EPubFixedLayoutExportPreference EpubPublisher=\"P &amp; Q\" Id=\"urn:x\" "
                "TocStyleName=\"Toc\"/>\n"
                "<EPubExportPreference EpubPublisher=\"R &amp; S\" "
                "CoverImageFile=\"/covers/my%20cover.png\"/>\n"
                "<HTMLExportPreference ServerPath=\"/srv/a%20b\" ImageExtension=\".gif\" "
                "ExternalCSSPath=\"$ID/\" "
                "JavascriptURL=\"$ID/\" ExternalStyleSheets=\"/c/one.css /c/two%2520words.css\" "
                "Javascripts=\"\"/>"),
            0);
  VKDocumentDataRec *data = doc.data();
  // Hides the file's text() inside this test and takes plain pointers only, which is why nameOf
  // below passes a reference's get().
  auto text = [](const VKString *string) {
    return string != nullptr ? std::string(string->cString()) : "<null>";
  };
  EXPECT_EQ(text(data->indexOptions.Level3Style), "Third");
  // The style name loses its kind prefix and has its entity decoded: "ParagraphStyle/A &amp; B"
  // becomes "A & B".
  EXPECT_EQ(text(data->indexOptions.TitleStyle), "A & B");
  EXPECT_EQ(text(data->indexOptions.CrossReferenceStyle), "[No character style]");
  EXPECT_EQ(text(data->indexOptions.Title), "Q & A");
  EXPECT_EQ(text(data->indexOptions.BetweenEntriesSeparator), "^t&");
  // An attribute given as empty text is stored as an empty string, while one that is absent, such
  // as Level1Style below, leaves null.
  EXPECT_EQ(text(data->indexOptions.EntryEndSeparator), "");
  EXPECT_EQ(text(data->indexOptions.Level1Style), "<null>");
  EXPECT_EQ(text(data->ePubExportPreference.EpubTitle), "Tom & Jerry");
  EXPECT_EQ(
      text(data->ePubExportPreference.accessibility.texts[VKEpubAccessibility::kModeSufficient]),
      "textual");
  EXPECT_EQ(data->ePubExportPreference.accessibility.EpubCreatePageNavigation, 1);
  EXPECT_EQ(data->ePubExportPreference.FootnotePlacement, 1);
  // The fixed layout and the reflowable EPUB preferences are separate records, so their two
  // publishers do not overwrite each other.
  EXPECT_EQ(text(data->ePubFixedLayoutExportPreference.EpubPublisher), "P & Q");
  EXPECT_EQ(text(data->ePubFixedLayoutExportPreference.Id), "urn:x");
  EXPECT_EQ(text(data->ePubExportPreference.EpubPublisher), "R & S");
  EXPECT_EQ(text(data->ePubExportPreference.CoverImageFile), "/covers/my cover.png");
  const VKHTMLExportPreference &html = data->htmlExportPreference;
  EXPECT_EQ(text(html.ServerPath), "/srv/a b");
  EXPECT_EQ(text(html.ImageExtension), ".gif");
  EXPECT_EQ(html.JavascriptURL, nullptr);  // "$ID/": no list
  EXPECT_EQ(html.Javascripts, nullptr);
  ASSERT_NE(html.ExternalStyleSheets, nullptr);
  ASSERT_EQ(html.ExternalStyleSheets->count(), 2);
  // Entries of a list are decoded twice, once as part of the list and once as a path:
  // "two%2520words" becomes "two%20words" and then "two words". A single path such as ServerPath
  // has one level of escapes.
  EXPECT_EQ(text(static_cast<VKString *>(html.ExternalStyleSheets->objectAtIndex(1))),
            "/c/two words.css");

  // Only now do the object styles get their ids. Preferences.xml was read earlier, so the three
  // names had to be kept as text until this part was done.
  ASSERT_EQ(doc.part("Resources/Styles.xml", "idPkg:Styles",
                     "<RootObjectStyleGroup Self=\"u80\">"
                     "<ObjectStyle Self=\"ObjectStyle/$ID/[None]\" Name=\"$ID/[None]\"/>"
                     "<ObjectStyle Self=\"ObjectStyle/Pictures\" Name=\"Pictures\"/>"
                     "</RootObjectStyleGroup>"),
            0);
  auto *group = dynamic_cast<VKStylesGroup *>(data->objectStyleGroup);
  ASSERT_NE(group, nullptr);
  auto nameOf = [&](int32_t id) {
    auto *style = dynamic_cast<VKStyle *>(group->record.styles->objectForKey(id));
    return style != nullptr ? text(style->record.Name.get()) : "<none>";
  };
  EXPECT_EQ(nameOf(group->record.defaultStyleID), "Pictures");
  EXPECT_EQ(nameOf(group->record.defaultTextFrameStyleID), "[None]");
  EXPECT_EQ(group->record.defaultGridStyleID, 0);  // no such style: unchanged
}

// An object style's paragraph style is found by its decoded name; "n"
// applies none.
TEST(IDMLStyles, ObjectStylesFindTheirParagraphStyleByItsDecodedName) {
  Resources doc;
  ASSERT_EQ(doc.graphic(kBlackAndDefaults), 0);
  ASSERT_EQ(
      doc.part(
          "Resources/Styles.xml", "idPkg:Styles",
          "<RootParagraphStyleGroup Self=\"u70\">"
          "<ParagraphStyle Self=\"ParagraphStyle/Head%3aTitle\" Name=\"Head:Title\"/>"
          "</RootParagraphStyleGroup>"
          "<RootObjectStyleGroup Self=\"u80\">"
          "<ObjectStyle Self=\"ObjectStyle/Headed\" Name=\"Headed\" "
          "AppliedParagraphStyle=\"ParagraphStyle/Head%3aTitle\"/>"
          "<ObjectStyle Self=\"ObjectStyle/Plain\" Name=\"Plain\" AppliedParagraphStyle=\"n\"/>"
          "</RootObjectStyleGroup>"),
      0);
  // Both groups are in one part, the paragraph styles first, so the paragraph style exists when
  // the object styles look for it.
  auto *group = dynamic_cast<VKStylesGroup *>(doc.data()->objectStyleGroup);
  ASSERT_NE(group, nullptr);
  const VKStyle *headed = nullptr, *plain = nullptr;
  for (int64_t index = 0; index < group->record.styles->count(); ++index) {
    auto *style = dynamic_cast<VKStyle *>(group->record.styles->objectAtIndex(index));
    if (style == nullptr || !style->record.Name) continue;
    if (std::string(style->record.Name->cString()) == "Headed") headed = style;
    if (std::string(style->record.Name->cString()) == "Plain") plain = style;
  }
  ASSERT_NE(headed, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(headed->record.thirdName);
  EXPECT_STREQ(headed->record.thirdName->cString(), "Head:Title");
  // A nonzero id shows that the style was really found. The name alone would only show that the
  // reference had been decoded, from "Head%3aTitle" to "Head:Title".
  EXPECT_NE(headed->record.objectStyle.appliedParagraphStyle, 0);
  EXPECT_FALSE(plain->record.thirdName);
  EXPECT_EQ(plain->record.objectStyle.appliedParagraphStyle, 0);
}

TEST(IDMLStyles, NextStyleNamesAndPreviewColours) {
  Resources doc;
  ASSERT_EQ(doc.graphic(kBlackAndDefaults), 0);
  // Builds the preview colour in either of its two forms: a colour name with type "enumeration",
  // or a list of components with type "list".
  auto preview = [](const char *type, const char *value) {
    return std::string("<Properties><PreviewColor type=\"") + type + "\">" + value +
           "</PreviewColor></Properties>";
  };
  const std::string rgb =
      "<ListItem type=\"double\">0</ListItem><ListItem type=\"double\">128</ListItem>"
      "<ListItem type=\"double\">255</ListItem>";
  ASSERT_EQ(doc.part("Resources/Styles.xml", "idPkg:Styles",
                     "<RootCharacterStyleGroup Self=\"u60\">"
                     "<CharacterStyle Self=\"CharacterStyle/Em\" Name=\"Em\">" +
                         preview("enumeration", "GridBlue") +
                         "</CharacterStyle></RootCharacterStyleGroup>"
                         "<RootParagraphStyleGroup Self=\"u70\">"
                         "<ParagraphStyle Self=\"ParagraphStyle/Head%3aTitle\" Name=\"Head:Title\" "
                         "NextStyle=\"ParagraphStyle/Body\">" +
                         preview("enumeration", "Red") +
                         "</ParagraphStyle>"
                         "<ParagraphStyle Self=\"ParagraphStyle/Body\" Name=\"Body\" "
                         "NextStyle=\"ParagraphStyle/Head%3aTitle\">" +
                         preview("list", rgb.c_str()) +
                         "</ParagraphStyle>"
                         "<ParagraphStyle Self=\"ParagraphStyle/Plain\" Name=\"Plain\">" +
                         preview("enumeration", "Nothing") +
                         "</ParagraphStyle></RootParagraphStyleGroup>"),
            0);
  // Returns null when the object is not a styles group or has no style of that name. The cast is
  // made once, and a null result keeps the loop from starting.
  auto named = [](VKObject *family, const char *name) -> const VKStyle * {
    auto *group = dynamic_cast<VKStylesGroup *>(family);
    for (int64_t index = 0; group != nullptr && index < group->record.styles->count(); ++index) {
      auto *style = dynamic_cast<VKStyle *>(group->record.styles->objectAtIndex(index));
      if (style != nullptr && style->record.Name && style->record.Name->isEqualToCString(name))
        return style;
    }
    return nullptr;
  };
  const VKStyle *head = named(doc.data()->paragraphStyleGroup, "Head:Title");
  const VKStyle *body = named(doc.data()->paragraphStyleGroup, "Body");
  const VKStyle *plain = named(doc.data()->paragraphStyleGroup, "Plain");
  const VKStyle *em = named(doc.data()->characterStyleGroup, "Em");
  ASSERT_TRUE(head && body && plain && em);
  // The two styles name each other, so one of the references must point forward, to a style that
  // has not been read. The one back to Head:Title is also written with an escape.
  EXPECT_EQ(text(head->record.nextStyleName), "Body");
  EXPECT_EQ(head->record.NextStyle, body->record.Self);
  EXPECT_EQ(text(body->record.nextStyleName), "Head:Title");
  EXPECT_EQ(body->record.NextStyle, head->record.Self);
  EXPECT_FALSE(plain->record.nextStyleName);

  EXPECT_EQ(head->record.previewColor, VKStockColorIDForEnumName(doc.data(), "Red"));
  EXPECT_EQ(em->record.previewColor, VKStockColorIDForEnumName(doc.data(), "GridBlue"));
  // Without this check the comparison above would also hold if both sides were 0.
  EXPECT_NE(em->record.previewColor, 0);
  // "Nothing" is the name used for no preview colour, and it is stored as 0.
  EXPECT_EQ(plain->record.previewColor, 0);
  uint16_t components[3] = {};
  ASSERT_NE(body->record.previewColor, 0);
  VKGetStockColorRGB(doc.data(), body->record.previewColor, components);
  EXPECT_EQ(components[0], 0);
  // A colour given as a list becomes a stock colour with 16-bit components. Each 8-bit value is
  // multiplied by 257, so 128 becomes 32896 and 255 becomes exactly 65535.
  EXPECT_EQ(components[1], 128 * 257);
  EXPECT_EQ(components[2], 65535);
}

TEST(IDMLPreferences, MilsFollowThePreferredLanguage) {
  struct Case {
    const char *language;
    int32_t units;
  };
  // Mils have no code of their own. In French, German and Norwegian they become millimetres, 4613;
  // in English and Japanese they get 4609, the code that Pixels has in the test above.
  for (const Case &row :
       {Case{"fr", 4613}, Case{"de", 4613}, Case{"nb", 4613}, Case{"en", 4609}, Case{"ja", 4609}}) {
    // Set before the reader is made and declared before it, so the language is in place for the
    // whole life of this turn's reader.
    ardix::testing::ScopedEnvironmentVariable language("LANGUAGE", row.language);
    Resources doc;
    ASSERT_EQ(doc.preferences("<ViewPreference HorizontalMeasurementUnits=\"Mils\"/>"), 0);
    EXPECT_EQ(doc.data()->viewPreference.HorizontalMeasurementUnits, row.units) << row.language;
  }
}

// The print elements are not taken apart but kept as XML text, so the end of the element has to be
// found exactly.
TEST(IDMLPreferences, PrintElementsAreKeptWhole) {
  Resources doc;
  // Made to mislead a plain text search: an attribute value contains "/PrintPreference>", and a
  // comment contains a complete end tag. Stopping at either would cut the element short.
  const std::string print =
      "<PrintPreference Self=\"p\" PrinterName=\"a/PrintPreference>b\" Copies=\"1\">\n"
      "<Properties><PageRange type=\"enumeration\">AllPages</PageRange><!-- </PrintPreference> "
      "--></Properties>\n"
      "</PrintPreference>";
  ASSERT_EQ(
      doc.preferences(
          print + "\n<PrintBookletPrintPreference/>\n<TextPreference KerningKeyIncrement=\"30\"/>"),
      0);
  VKDocumentDataRec *data = doc.data();
  // The element is stored unchanged, with a tab in front and a line end behind it.
  EXPECT_EQ(bytesOf(data->printPreferenceXML), "\t" + print + "\n");
  EXPECT_EQ(bytesOf(data->printBookletPrintPreferenceXML), "\t<PrintBookletPrintPreference/>\n");
  // Shows that reading goes on at the right place after both kept elements: 30 / 1000 = 0.03.
  EXPECT_DOUBLE_EQ(data->textPreference.KerningKeyIncrement, 0.03);

  // An empty element ends at its own "/>"; the one after it is read.
  Resources empty;
  ASSERT_EQ(empty.preferences("<PrintPreference Self=\"p\" Copies=\"2\"/>\n<TextPreference "
                              "KerningKeyIncrement=\"40\"/>"),
            0);
  EXPECT_EQ(bytesOf(empty.data()->printPreferenceXML),
            "\t<PrintPreference Self=\"p\" Copies=\"2\"/>\n");
  EXPECT_DOUBLE_EQ(empty.data()->textPreference.KerningKeyIncrement, 0.04);

  // Elements that are not well formed are dropped with a warning.
  for (const char *broken : {"<PrintPreference Self=\"p\"><Properties></PrintPreference>",
                             "<PrintPreference Self=\"p\"><Properties>"}) {
    Resources bad;
    // Built by hand and not with preferences(), which would add an end tag for the root. In the
    // second case the input then simply stops inside the print element.
    const std::string part = std::string("<?xml version=\"1.0\"?>\n<idPkg:Preferences>\n") + broken;
    // The result is still 0: a broken print element costs only itself. A damaged attribute in an
    // ordinary element, as in the next test, ends the part with -3.
    EXPECT_EQ(bad->readPartFromBytes("Resources/Preferences.xml",
                                     reinterpret_cast<const uint8_t *>(part.data()), part.size()),
              0)
        << broken;
    EXPECT_EQ(bad.data()->printPreferenceXML, nullptr) << broken;
    // One warning for the dropped element, neither none nor one for each thing wrong inside it.
    EXPECT_EQ(errorCount(bad.operator->(), kVKIDMLErrorDroppedPrintElement), 1) << broken;
  }
}

TEST(IDMLPreferences, DamagedAttributeEndsThePart) {
  Resources doc;
  EXPECT_EQ(doc.preferences("<DocumentPreference PageWidth>\n</DocumentPreference>"), -3);
}

// Takes a sample package apart, adds swatches and a colour group to its parts, packs it again and
// reads it as a whole. Here the reader itself has to keep the right order between designmap.xml,
// Graphic.xml and the resolving of groups.
TEST(IDMLResourcesCorpus, SwatchesAddedToASamplePackage) {
  const std::string package = ardix::testing::corpusFile("idml/idmllib-example.idml").string();
  ARDIX_REQUIRE_SHARED(std::filesystem::path(package));
  // The package is unpacked with the unzip tool, so the test is skipped and does not fail where
  // that is not installed.
  if (ardix::testing::toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  std::vector<ardix::testing::ZipTestEntry> entries;
  std::istringstream names(ardix::testing::toolOutput("unzip -Z1 '" + package + "'"));
  std::string entryName;
  while (std::getline(names, entryName)) {
    // Names ending in "/" are folders and have no contents to copy.
    if (entryName.empty() || entryName.back() == '/') continue;
    entries.emplace_back(
        entryName, ardix::testing::toolOutput("unzip -p '" + package + "' '" + entryName + "'"),
        entryName != "mimetype");
  }
  // Returns an iterator into entries. It stays valid below because only the text inside the
  // entries is changed; no entry is added or removed.
  auto entry = [&entries](const char *name) {
    return std::find_if(
        entries.begin(), entries.end(),
        [name](const ardix::testing::ZipTestEntry &item) { return item.name == name; });
  };
  auto graphic = entry("Resources/Graphic.xml");
  auto designmap = entry("designmap.xml");
  ASSERT_NE(graphic, entries.end());
  ASSERT_NE(designmap, entries.end());
  // Tints before and after their bases, a spot colour without a name, a mixed
  // ink group and a mixed ink; a second colour group naming them.
  const size_t firstColor = graphic->data.find("<Color ");
  ASSERT_NE(firstColor, std::string::npos);
  graphic->data.insert(
      firstColor,
      "<Tint Self=\"Tint/Gold 50\" TintValue=\"50\" BaseColor=\"Color/Gold\"/>\n"
      "<Color Self=\"Color/Gold\" Model=\"Spot\" Space=\"CMYK\" ColorValue=\"0 20 80 10\" "
      "Name=\"Gold\" ColorEditable=\"true\" ColorRemovable=\"true\" Visible=\"true\"/>\n"
      "<Color Self=\"Color/u8a\" Model=\"Spot\" Space=\"RGB\" ColorValue=\"1 2 3\"/>\n"
      "<Tint Self=\"Tint/u8b\" TintValue=\"25\" BaseColor=\"Color/Black\"/>\n");
  // Searched for after the first insertion, which moved everything behind it. At the end of the
  // part the mixed inks come after the ink elements they name.
  const size_t graphicEnd = graphic->data.find("</idPkg:Graphic>");
  ASSERT_NE(graphicEnd, std::string::npos);
  graphic->data.insert(
      graphicEnd,
      "<MixedInkGroup Self=\"MixedInkGroup/u90\" Name=\"Group\" Model=\"Mixedinkmodel\" "
      "InkList=\"Ink/$ID/Process%20Cyan Ink/$ID/Process%20Black\"/>\n"
      "<MixedInk Self=\"MixedInk/u91\" Name=\"Mix\" Model=\"Mixedinkmodel\" Space=\"MixedInk\" "
      "BaseColor=\"MixedInkGroup/u90\" InkList=\"Ink/$ID/Process%20Cyan Ink/$ID/Process%20Black\" "
      "InkPercentages=\"100 50\"/>\n");
  const size_t group = designmap->data.find("<ColorGroup ");
  ASSERT_NE(group, std::string::npos);
  designmap->data.insert(
      group,
      "<ColorGroup Self=\"ColorGroup/Added\" Name=\"Added\" IsRootColorGroup=\"false\">"
      "<ColorGroupSwatch Self=\"a0\" SwatchItemRef=\"Color/u8a\"/>"
      "<ColorGroupSwatch Self=\"a1\" SwatchItemRef=\"Tint/Gold 50%\"/>"
      "<ColorGroupSwatch Self=\"a2\" SwatchItemRef=\"MixedInk/u91\"/></ColorGroup>\n");

  ardix::testing::TemporaryDirectory folder;
  const std::string path = (folder.path() / "added.idml").string();
  ardix::testing::WriteZip(path, entries);
  auto filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  auto reader = VKRef<IDMLReader>::adopt(IDMLReader::create(filePath.get(), nullptr));
  // The stream is null because the reader already has its path from create. The calls have to come
  // in this order: openFile, prepareToRead, read.
  ASSERT_EQ(reader->openFile(nullptr), 0);
  reader->prepareToRead();
  ASSERT_EQ(reader->read(), 0);
  VKDocumentDataRec *data = reader->dataRec;

  VKColorData *gold = swatchNamed(data, "Gold");
  VKColorData *goldTint = swatchWithSelf(data, "Gold 50");
  ASSERT_NE(gold, nullptr);
  ASSERT_NE(goldTint, nullptr);
  EXPECT_NE(gold->record.flags & 0x2000u, 0u);
  EXPECT_EQ(text(goldTint->record.tintName), "Gold 50%");
  // The tint was inserted in front of Gold, so its base was not known when it was read.
  EXPECT_EQ(goldTint->record.baseColorID, gold->record.colorID);
  EXPECT_EQ(reader->swatchIDForReference("Tint/Gold 50%"), goldTint->record.colorID);
  VKColorData *blackTint = swatchWithSelf(data, "u8b");
  ASSERT_NE(blackTint, nullptr);
  EXPECT_EQ(text(blackTint->record.tintName), "[Black] 25%");  // a special colour in brackets

  VKColorData *mix = swatchNamed(data, "Mix");
  VKColorData *mixGroup = swatchNamed(data, "Group");
  ASSERT_NE(mix, nullptr);
  ASSERT_NE(mixGroup, nullptr);
  // The mixed ink names its group through BaseColor, and that reference becomes the group's swatch
  // id.
  EXPECT_EQ(mix->record.baseColorID, mixGroup->record.colorID);
  EXPECT_NE(mixGroup->record.flags & kVKColorRecordMixedInkResolved, 0u);
  ASSERT_TRUE(mix->record.mixedInks);
  ASSERT_EQ(mix->record.mixedInks->count(), 2);
  EXPECT_DOUBLE_EQ(
      static_cast<VKMixedInkInfo *>(mix->record.mixedInks->objectAtIndex(0))->record.tint, 1);
  EXPECT_DOUBLE_EQ(
      static_cast<VKMixedInkInfo *>(mix->record.mixedInks->objectAtIndex(1))->record.tint, 0.5);
  // Ink ids count from 1 in the order of the part, so 4 means that Process Black is the fourth ink
  // of this package.
  EXPECT_EQ(static_cast<VKMixedInkInfo *>(mix->record.mixedInks->objectAtIndex(1))->record.inkID,
            4);

  VKColorGroup *added = nullptr;
  for (int64_t index = 0; data->colorGroups != nullptr && index < data->colorGroups->count();
       ++index) {
    auto *candidate = static_cast<VKColorGroup *>(data->colorGroups->objectAtIndex(index));
    if (text(candidate->record.Name) == "Added") added = candidate;
  }
  ASSERT_NE(added, nullptr);
  ASSERT_TRUE(added->record.swatchItems);
  // All three references resolve, each by a different way: a colour without a name by its Self, a
  // tint by its name with the percent sign, and a mixed ink by its Self.
  ASSERT_EQ(added->record.swatchItems->count(), 3);
  EXPECT_EQ(
      text(static_cast<VKColorData *>(added->record.swatchItems->objectAtIndex(0))->record.Self),
      "u8a");
  // Compares pointers and not contents: a group holds the same swatch objects as the document's
  // swatch list, so a change to a swatch is seen through both.
  EXPECT_EQ(static_cast<VKColorData *>(added->record.swatchItems->objectAtIndex(1)), goldTint);
  EXPECT_EQ(static_cast<VKColorData *>(added->record.swatchItems->objectAtIndex(2)), mix);
}

}  // namespace
