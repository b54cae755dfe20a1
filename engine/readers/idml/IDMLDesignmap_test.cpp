// designmap.xml: the Document element, the part lists and the document-level
// element readers, read from parts held in memory and from a corpus package
// with elements added.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKDocLayer.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKPreflight.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/defaults/VKDocumentLanguages.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/navigation/VKCrossReference.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/styles/VKCompositionSettings.h"
#include "engine/model/styles/VKLanguageSettings.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/idml/testing/IDMLTestPackages.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using vkReader::IDMLReader;

// A reader with a new document's defaults and stock colours; each read
// takes a designmap.xml held in memory.
class Designmap {
 public:
  // Both arguments of create are null because no package file is opened: the parts come from
  // memory through readPartFromBytes. The defaults and stock colours go into the data record
  // before any read, so a test can tell a value the designmap set from one that was there before
  // it, such as the application name the label test uses.
  Designmap() : reader_(VKRef<IDMLReader>::adopt(IDMLReader::create(nullptr, nullptr))) {
    VKInitDocumentDefaults(reader_->dataRec);
    VKBuildStockColors(reader_->dataRec);
  }
  // Lets a test write designmap->storyParts(). Where a plain IDMLReader pointer is needed, as for
  // errorCount, the tests call designmap.operator->() by name.
  IDMLReader *operator->() const { return reader_.get(); }
  // The record is reached through the reader, so the pointer is for use while this Designmap
  // lives. Every read on the same object goes into the same record, which is why independent cases
  // make a Designmap of their own.
  VKDocumentDataRec *data() const { return reader_->dataRec; }
  // Reads children inside a Document element (with the attributes given).
  int32_t read(const std::string &children, const std::string &attributes = "") {
    // The attributes are pasted directly after "<Document", so a non-empty argument has to begin
    // with a space, as in " DOMVersion=\"13.1\"". The children stand on lines of their own inside
    // the element.
    text_ = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Document" +
            attributes + ">\n" + children + "\n</Document>\n";
    // This passes the member itself, so readWhole assigns text_ to text_; std::string allows that
    // and the text stays as it is.
    return readWhole(text_);
  }
  // Takes a complete part, for tests that need something before the Document element or a damaged
  // start tag. The answer is the reader's status, 0 or -3 in the tests here.
  int32_t readWhole(const std::string &text) {
    // The copy keeps the bytes alive as long as the fixture, so the pointer passed below does not
    // depend on a temporary string of the caller.
    text_ = text;
    // The length is passed beside the pointer, so the end of the part is given by size and not by
    // a terminating zero.
    return reader_->readPartFromBytes(
        "designmap.xml", reinterpret_cast<const uint8_t *>(text_.data()), text_.size());
  }

 private:
  VKRef<IDMLReader> reader_;
  std::string text_;
};

// A null string gives "<null>", so a missing string and an empty one compare differently, and a
// failed expectation prints a readable value instead of dereferencing null.
std::string text(const VKString *string) {
  return string != nullptr ? string->cString() : "<null>";
}
// The same for a string held in a VKRef: an empty reference yields a null pointer and so "<null>".
template <typename T>
std::string text(const VKRef<T> &string) {
  return text(string.get());
}

// Fetches an entry of an array or a dictionary by position, as the type the caller names;
// Container is deduced. Null comes back for a null container, for an index at or past the count
// and, through dynamic_cast, for an object of another type. A caller that goes straight on to
// ->record therefore needs to know that the entry exists. Indexes must not be negative, as the
// lower end is not tested.
template <typename T, typename Container>
T *at(const Container *container, int64_t index) {
  if (container == nullptr || index >= container->count()) return nullptr;
  return dynamic_cast<T *>(container->objectAtIndex(index));
}

// A null array counts as 0, because the readers make containers on first use: a designmap without
// the element in question can leave the slot null.
int64_t countOf(const VKArray *array) { return array != nullptr ? array->count() : 0; }
// The dictionary counterpart, with the same rule that null counts as 0.
int64_t countOf(const VKBinaryDict *dictionary) {
  return dictionary != nullptr ? dictionary->count() : 0;
}

// Counts the entries of the document's error list that carry errorID. Tests compare the exact
// number, so a warning reported twice fails as much as one that is lacking.
int64_t errorCount(IDMLReader *reader, int32_t errorID) {
  VKArray *errors = reader->dataRec->errors;
  int64_t count = 0;
  // The null test stands in the loop condition, so a document without an error list gives 0
  // without a separate branch.
  for (int64_t index = 0; errors != nullptr && index < errors->count(); ++index) {
    // The static_cast checks nothing: it relies on the error list holding VKDocumentError objects
    // and nothing else.
    if (static_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(index))->errorID == errorID)
      ++count;
  }
  return count;
}

// Finds the id of a stock colour by its table name. Ids start at 24, so row 0 has id 24 and row 5
// has id 29. Names are compared exactly, spaces included: the table has "Grid Blue" where a
// designmap may write "GridBlue".
int32_t stockID(const char *name) {
  for (int32_t index = 0; index < kVKStockColorCount; ++index) {
    if (std::string(VKStockColorTable[index].name) == name) return 24 + index;
  }
  // With -1 for an unknown name, a misspelt name in a test does not pass for one of the ids from
  // 24 on.
  return -1;
}

// Follows the Document start tag and the "aid" instruction before it into the data record, then
// checks a later DOM version and a malformed start tag.
TEST(IDMLDesignmap, DocumentAttributesAndVersions) {
  Designmap first;
  // The instruction stands before the Document element, so this text is given whole. Its
  // readerVersion of 6.0 differs from the DOMVersion of 8.2, which shows below which of the two
  // the version fields follow. The attribute named Unknown must not disturb the result.
  ASSERT_EQ(
      first.readWhole(
          "<?xml version=\"1.0\"?>\n<?aid style=\"50\" type=\"document\" readerVersion=\"6.0\" "
          "featureSet=\"257\" product=\"8.0(370)\" ?>\n<Document DOMVersion=\"8.2\" Self=\"d\" "
          "StoryList=\"ud6 u82\" ZeroPoint=\"12 -3.5\" ActiveLayer=\"ua3\" "
          "SolidColorIntent=\"Perceptual\" AfterBlendingIntent=\"UseColorSettings\" "
          "RGBPolicy=\"ColorPolicyOff\" CMYKPolicy=\"CombinationOfPreserveAndSafeCmyk\" "
          "AccurateLABSpots=\"false\" AppliedMathMLRgbColor=\"1 0.5 0\" "
          "Unknown=\"x\">\n</Document>"),
      0);
  VKDocumentDataRec *data = first.data();
  // One DOMVersion text feeds several fields: the number 8.2, the major and minor parts below and
  // the text itself, kept as "8.2".
  EXPECT_DOUBLE_EQ(data->versionNumber, 8.2);
  // The major version is held times 256: 8 gives 2048 here, and 13 gives 3328 in the later case.
  EXPECT_EQ(data->inDesignVersion, 2048);
  EXPECT_EQ(data->inDesignVersionMinor, 16);
  EXPECT_EQ(text(data->domVersion), "8.2");
  // This comes from the product attribute of the "aid" instruction and not from the Document
  // element.
  EXPECT_EQ(text(data->productVersion), "8.0(370)");
  EXPECT_EQ(data->outputVersionLevel, 100);
  ASSERT_NE(data->StoryList, nullptr);
  // The list is held as packed 32-bit ids, and count() gives the number of ids, not of bytes: "ud6
  // u82" makes 2.
  ASSERT_EQ(data->StoryList->count(), 2);
  // An id drops its leading "u" and is read as hexadecimal, so "ud6" becomes 0xd6, which is 214.
  // The order of the attribute is kept.
  EXPECT_EQ(reinterpret_cast<const int32_t *>(data->StoryList->bytes())[0], 0xd6);
  EXPECT_EQ(reinterpret_cast<const int32_t *>(data->StoryList->bytes())[1], 0x82);
  EXPECT_DOUBLE_EQ(data->ZeroPoint[0], 12);
  EXPECT_DOUBLE_EQ(data->ZeroPoint[1], -3.5);
  // A single reference is decoded in the same way: "ua3" gives 0xa3, or 163.
  EXPECT_EQ(data->ActiveLayer, 0xa3);
  // Perceptual has the value 0, so it cannot be told from a zeroed field here; the next line shows
  // that UseColorSettings is set apart from it as -1.
  EXPECT_EQ(data->SolidColorIntent, 0);
  EXPECT_EQ(data->AfterBlendingIntent, -1);
  // The policies are stored as four-character codes with the first character in the highest byte:
  // 0x6f 'o', 0x66 'f', 0x66 'f' and 0x20 for the closing space.
  EXPECT_EQ(data->RGBPolicy, 0x6f666620u);   // 'off '
  EXPECT_EQ(data->CMYKPolicy, 0x7064696cu);  // 'pdil'
  EXPECT_EQ(data->AccurateLABSpots, 1);
  // The attribute is a list of numbers separated by spaces; "1 0.5 0" puts 0.5 at index 1.
  EXPECT_DOUBLE_EQ(data->AppliedMathMLRgbColor[1], 0.5);

  // The fraction of a later version is dropped; the level stays as it was.
  Designmap later;
  // The values are taken before the read and compared afterwards, so the test needs no knowledge
  // of what the defaults are.
  const double level = later.data()->inDesignVersionMinor;
  const int32_t spots = later.data()->AccurateLABSpots;
  ASSERT_EQ(later.read("", " DOMVersion=\"13.1\""), 0);
  // 13 times 256 is 3328; the ".1" adds nothing to it.
  EXPECT_EQ(later.data()->inDesignVersion, 3328);
  EXPECT_EQ(later.data()->inDesignVersionMinor, level);
  // The start tag has no AccurateLABSpots, and an absent attribute must leave the default alone.
  EXPECT_EQ(later.data()->AccurateLABSpots, spots);

  // A listed attribute without "=" ends the read with -3.
  Designmap broken;
  // DOMVersion is an attribute the reader looks for, so a missing "=" counts as damage, where the
  // attribute named Unknown above was passed over.
  EXPECT_EQ(broken.readWhole("<Document DOMVersion \"8.0\"><Layer Self=\"u1\"/></Document>"), -3);
  // A null dictionary shows that the read stopped in the start tag: the Layer behind it would have
  // made one.
  EXPECT_EQ(broken.data()->layers, nullptr);
}

// Checks which src paths land in the three part lists and in what order.
TEST(IDMLDesignmap, PartListsInDocumentOrder) {
  Designmap designmap;
  // The numbers in the names run against the document order (u9 before u5, u2 before u1, u4 before
  // u3), so a list sorted by name would fail. The lines also vary the form: a space before "/>", a
  // separate end tag and a "$ID/" prefix. The Graphic part belongs to none of the three lists.
  ASSERT_EQ(designmap.read("<idPkg:Graphic src=\"Resources/Graphic.xml\"/>\n"
                           "<idPkg:Story Self=\"x\" src=\"Stories/Story_u0.xml\"/>\n"
                           "<idPkg:MasterSpread src=\"MasterSpreads/MasterSpread_u2.xml\"/>\n"
                           "<idPkg:Spread src=\"Spreads/Spread_u4.xml\"/>\n"
                           "<idPkg:Story src=\"Stories/Story_u9.xml\"/>\n"
                           "<idPkg:MasterSpread src=\"MasterSpreads/MasterSpread_u1.xml\"/>\n"
                           "<idPkg:Spread src=\"Spreads/Spread_u3.xml\" />\n"
                           "<idPkg:Story src=\"$ID/Stories/Story_u5.xml\"></idPkg:Story>\n"),
            0);
  // Story_u0 is absent: its element has Self before src, and such an entry is not taken into the
  // list. Story_u5 appears without its "$ID/" prefix.
  EXPECT_EQ(designmap->storyParts(),
            (std::vector<std::string>{"Stories/Story_u9.xml", "Stories/Story_u5.xml"}));
  // The two kinds of spread share no list, although their elements are mixed in the designmap.
  EXPECT_EQ(designmap->masterSpreadParts(),
            (std::vector<std::string>{"MasterSpreads/MasterSpread_u2.xml",
                                      "MasterSpreads/MasterSpread_u1.xml"}));
  EXPECT_EQ(designmap->spreadParts(),
            (std::vector<std::string>{"Spreads/Spread_u4.xml", "Spreads/Spread_u3.xml"}));
}

// Puts elements that must leave no layer behind in front of one real layer. A reader that consumed
// too little would pick up the layer inside Unknown, and one that consumed too much would lose the
// layer at the end.
TEST(IDMLDesignmap, SkippedElementsLeaveTheRestReadable) {
  Designmap designmap;
  // Topic and CrossReference stand here outside an Index, and the ColorGroup and its swatch lack
  // their usual attributes; none of this may end the read.
  ASSERT_EQ(
      designmap.read(
          "<HyphenationException Self=\"h\" Name=\"x\"/>\n<Condition Self=\"c\"/>\n<Unknown>\n"
          "<Layer Self=\"u9\" Name=\"inside unknown\"/>\n</Unknown>\n<Topic Self=\"t\"/>\n"
          "<CrossReference Self=\"x\"/>\n<ColorGroup Self=\"g\"><ColorGroupSwatch/></ColorGroup>\n"
          "<Layer Self=\"u1\" Name=\"after\"/>"),
      0);
  ASSERT_NE(designmap.data()->layers, nullptr);
  // Exactly one: the Layer nested in Unknown goes with its parent and is not taken for a document
  // layer.
  ASSERT_EQ(designmap.data()->layers->count(), 1);
  EXPECT_EQ(text(at<VKDocLayer>(designmap.data()->layers, 0)->record.Name), "after");
}

// Reads one language the built-in table names and two it does not, and checks the records, the
// numbers and the warnings.
TEST(IDMLDesignmap, Languages) {
  Designmap designmap;
  // The language containers are filled before the read, so the Language elements meet a document
  // that already has languages, and the entry for English can be looked up by its fixed number.
  VKInitDocumentLanguages(designmap.data(), 0);
  ASSERT_EQ(
      designmap.read(
          "<Language Self=\"Language/$ID/English%3a USA\" Name=\"$ID/English: USA\" Id=\"269\" "
          "SingleQuotes=\"&#x2018;&#x2019;\" PrimaryLanguageName=\"$ID/English\"/>\n"
          "<Language Self=\"Language/$ID/Klingon\" Name=\"$ID/Klingon\"/>\n"
          "<Language Self=\"Language/$ID/Elvish\" Name=\"$ID/Elvish\"/>"),
      0);
  VKDocumentDataRec *data = designmap.data();
  // The lookup goes by language number, not by name: the element named "English: USA" has to end
  // up under the table's number for it.
  auto *english =
      dynamic_cast<VKLinguistic *>(data->linguistics->objectForKey(kVKLanguageNumberEnglishUSA));
  ASSERT_NE(english, nullptr);
  // Self loses "Language/$ID/" but keeps its percent escape, so the colon stays "%3a" here, while
  // the Name attribute has a plain colon.
  EXPECT_EQ(text(english->record.Self), "English%3a USA");
  EXPECT_EQ(english->record.Id, 269);
  EXPECT_EQ(text(english->record.PrimaryLanguageName), "English");
  // Languages the table does not name keep numbers of their own, with a
  // warning each.
  std::vector<std::string> unknown;
  // The whole list is searched because it can hold languages from before the read; the position of
  // the two new ones is not assumed.
  for (int64_t index = 0; index < data->languages->count(); ++index) {
    auto *language = dynamic_cast<VKLanguage *>(data->languages->objectAtIndex(index));
    const std::string name = text(language->record.Name);
    if (name == "Klingon" || name == "Elvish") {
      unknown.push_back(name);
      // Numbers above kVKLanguageNumberFarsi keep the unnamed languages from colliding with that
      // number or one below it.
      EXPECT_GT(language->record.number, kVKLanguageNumberFarsi);
      // The language list and the linguistics dictionary must agree: the number in the one is a
      // key in the other.
      EXPECT_NE(data->linguistics->objectForKey(language->record.number), nullptr);
    }
  }
  // Without this count the loop would pass even if neither language had been added, since its
  // checks run for matching names alone.
  EXPECT_EQ(unknown.size(), 2u);
  EXPECT_EQ(errorCount(designmap.operator->(), kVKIDMLErrorUnknownLanguage), 2);
  // The name list holds known and unknown languages alike, without "$ID/" and in document order.
  // The position in it can therefore differ from the language number.
  EXPECT_EQ(designmap->designmapLanguages(),
            (std::vector<std::string>{"English: USA", "Klingon", "Elvish"}));
}

// Covers the tables kept in dictionaries under keys the reader gives out, with a different first
// key for mojikumi tables than for the others.
TEST(IDMLDesignmap, CompositionTablesListsAndGrids) {
  Designmap designmap;
  // The input varies where a built-in name can be found: the first kinsoku table has it in Self
  // and Name, the third in Name alone, and the first mojikumi table in Self alone, its Name being
  // "x". The Label block before the override list has to be passed over to reach the list.
  ASSERT_EQ(
      designmap.read(
          "<KinsokuTable Self=\"KinsokuTable/$ID/kSoftKinsokuName\" Name=\"$ID/kSoftKinsokuName\" "
          "CantBeginLineChars=\"abc\"/>\n<KinsokuTable Self=\"KinsokuTable/mine\" Name=\"mine\"/>\n"
          "<KinsokuTable Name=\"$ID/kTradChineseKinsokuName\"/>\n"
          "<MojikumiTable Self=\"MojikumiTable/$ID/kMojikumiDefaultName3\" Name=\"x\" "
          "BasedOnMojikumiSet=\"LineEndAllOneHalfEmEnum\"><Properties><Label><KeyValuePair "
          "Key=\"k\" Value=\"v\"/></Label><OverrideMojikumiAkiList>"
          "<OverrideMojikumiAkiType TargetMojikumiClass=\"1\" SideMojikumiClass=\"2\" "
          "SideIsAfterTarget=\"true\" Minimum=\"-0.25\" Desired=\"0.5\" Maximum=\"1\" "
          "CompressionPriority=\"3\" AkiDoesNotFloat=\"true\"/>"
          "<OverrideMojikumiAkiType TargetMojikumiClass=\"22\" SideMojikumiClass=\"4\"/>"
          "</OverrideMojikumiAkiList></Properties></MojikumiTable>\n"
          "<MojikumiTable Self=\"MojikumiTable/custom\" Name=\"custom\"/>\n"
          "<NumberingList Self=\"NumberingList/a\" Name=\"a\" "
          "ContinueNumbersAcrossStories=\"true\"/>\n"
          "<NamedGrid Self=\"NamedGrid/g\" Name=\"$ID/[Page Grid]\"><GridDataInformation "
          "FontStyle=\"Regular\" "
          "PointSize=\"12\" HorizontalScale=\"150\" VerticalScale=\"80\" GridView=\"ZnViewEnum\">"
          "<Properties><AppliedFont type=\"string\">Kozuka Mincho Pr6N</AppliedFont></Properties>"
          "</GridDataInformation></NamedGrid>"),
      0);
  VKDocumentDataRec *data = designmap.data();
  ASSERT_EQ(data->kinsokuTables->count(), 3);
  // The kinds of the three tables in document order; 0 belongs to "mine", which is no built-in
  // name.
  const int32_t kinds[] = {2, 0, 5};
  for (int64_t index = 0; index < 3; ++index) {
    // Keys follow document order from 1, so position 0 is found under key 1.
    auto *table = dynamic_cast<VKKinsoku *>(
        data->kinsokuTables->objectForKey(static_cast<int32_t>(index + 1)));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->record.kind, kinds[index]) << index;
  }
  EXPECT_EQ(text(dynamic_cast<VKKinsoku *>(data->kinsokuTables->objectForKey(1))
                     ->record.CantBeginLineChars),
            "abc");
  // Mojikumi tables are numbered from 1000, so the second one, which has no built-in name, is
  // 1001.
  auto *builtIn = dynamic_cast<VKMojikumi *>(data->mojikumiTables->objectForKey(1000));
  auto *custom = dynamic_cast<VKMojikumi *>(data->mojikumiTables->objectForKey(1001));
  ASSERT_NE(builtIn, nullptr);
  ASSERT_NE(custom, nullptr);
  // The 3 comes from kMojikumiDefaultName3 in Self; the Name "x" would not give it.
  EXPECT_EQ(builtIn->record.builtInSet, 3);
  EXPECT_EQ(builtIn->record.basedOnSet, 1);
  // The override list keeps its entries in order; absent values stay 0.
  ASSERT_TRUE(builtIn->record.overrides);
  // The overrides are held as packed VKMojikumiOverride records, and count() gives records, not
  // bytes.
  ASSERT_EQ(builtIn->record.overrides->count(), 2);
  // The bytes are read through the struct itself, so reader and test have to agree on its layout.
  const auto *entries =
      reinterpret_cast<const VKMojikumiOverride *>(builtIn->record.overrides->bytes());
  EXPECT_EQ(entries[0].targetClass, 1);
  EXPECT_EQ(entries[0].sideClass, 2);
  EXPECT_EQ(entries[0].sideIsAfterTarget, 1);
  EXPECT_DOUBLE_EQ(entries[0].minimum, -0.25);
  EXPECT_DOUBLE_EQ(entries[0].desired, 0.5);
  EXPECT_DOUBLE_EQ(entries[0].maximum, 1);
  EXPECT_EQ(entries[0].compressionPriority, 3);
  EXPECT_EQ(entries[0].akiDoesNotFloat, 1);
  // The second entry names just its two classes, 22 and 4, so its other fields show what absent
  // attributes leave.
  EXPECT_EQ(entries[1].targetClass, 22);
  EXPECT_EQ(entries[1].sideIsAfterTarget, 0);
  EXPECT_DOUBLE_EQ(entries[1].maximum, 0);
  EXPECT_EQ(custom->record.builtInSet, 0);
  // A table without an override list keeps an empty reference, not a list of length 0, so code
  // that uses it has to test for null first.
  EXPECT_FALSE(custom->record.overrides);
  // Numbering lists have keys of their own from 1; the same number is used for a kinsoku table and
  // a named grid without conflict, as each kind has its own dictionary.
  auto *list = dynamic_cast<VKNumberingList *>(data->numberingLists->objectForKey(1));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->record.ContinueNumbersAcrossStories, 1);
  auto *grid = dynamic_cast<VKNamedGrid *>(data->namedGrids->objectForKey(1));
  ASSERT_NE(grid, nullptr);
  // "$ID/" is removed, but the brackets belong to the name and stay.
  EXPECT_EQ(text(grid->record.Name), "[Page Grid]");
  const VKGridDataInformationRec &info = grid->record.gridDataInformation->record;
  EXPECT_EQ(info.value, 1);
  // Scales are written in percent and held as factors: 150 becomes 1.5, and 80 becomes 0.8 on the
  // next line. The point size of 12 is not scaled.
  EXPECT_DOUBLE_EQ(info.HorizontalScale, 1.5);
  EXPECT_DOUBLE_EQ(info.VerticalScale, 0.8);
  EXPECT_DOUBLE_EQ(info.PointSize, 12);
  EXPECT_EQ(info.GridView, 1);
  // The font is taken from the Properties block and not from an attribute of the element.
  EXPECT_EQ(text(info.AppliedFont), "Kozuka Mincho Pr6N");
}

// Reads the option elements that occur once per document and write into the data record directly.
TEST(IDMLDesignmap, DocumentOptions) {
  Designmap designmap;
  VKDocumentDataRec *data = designmap.data();
  // The flag words are cleared first, so the bits expected below can come from this read alone and
  // not from the defaults.
  data->layoutAdjustmentPreference.flags = 0;
  data->linkedStoryOptions = 0;
  data->linkedPageItemOption.flags = 0;
  // 7 is a marker: if it turns into 0, the read wrote the field; if it stays, the read left it
  // alone.
  data->ActiveConditionSet = 7;
  // The closing ParaStyleMapping and PublishExportPreference have no expectation of their own;
  // they must merely not end the read.
  ASSERT_EQ(
      designmap.read(
          "<AdjustLayoutPreference EnableAdjustLayout=\"true\" MinimumFontSize=\"6\"/>\n"
          "<LinkedStoryOption UpdateWhileSaving=\"false\" ApplyStyleMappings=\"true\"/>\n"
          "<LinkedPageItemOption PreserveSizeAndShape=\"true\" PreserveOthers=\"true\"/>\n"
          "<TaggedPDFPreference StructureOrder=\"UseXMLStructure\"/>\n"
          "<WatermarkPreference WatermarkVisibility=\"true\" WatermarkDrawInBack=\"true\" "
          "WatermarkText=\"Draft\" WatermarkOpacity=\"50\" "
          "WatermarkHorizontalPosition=\"WatermarkHRight\">"
          "<Properties><WatermarkFontColor type=\"enumeration\">LightBlue</WatermarkFontColor>"
          "</Properties></WatermarkPreference>\n"
          "<ConditionalTextPreference ShowConditionIndicators=\"HideIndicators\" "
          "ActiveConditionSet=\"n\"/>\n"
          "<TextFrameFootnoteOptionsObject EnableOverrides=\"true\" "
          "SpaceBetweenFootnotes=\"4.5\"/>\n"
          "<EndnoteOption EndnoteTitle=\"Notes\" StartEndnoteNumberAt=\"3\" "
          "EndnoteNumberingStyle=\"UpperRoman\"><Properties><ScopeValue type=\"enumeration\">"
          "EndnoteDocumentScope</ScopeValue></Properties></EndnoteOption>\n"
          "<ParaStyleMapping Self=\"p\" SourceStyle=\"x\"/>\n<PublishExportPreference A=\"b\"/>"),
      0);
  // One attribute is true, and one bit, 2, is set in the word cleared above; the font size beside
  // it goes to a field of its own.
  EXPECT_EQ(data->layoutAdjustmentPreference.flags, 2u);
  EXPECT_DOUBLE_EQ(data->layoutAdjustmentPreference.MinimumFontSize, 6);
  // Two bits, 0x10 and 0x01, stand in a word that began as 0, with one attribute given as "true"
  // and the other as "false".
  EXPECT_EQ(data->linkedStoryOptions, 0x11);
  // Two attributes are "true", and two bits are set: 0x40 and 0x04.
  EXPECT_EQ(data->linkedPageItemOption.flags, 0x44);
  EXPECT_EQ(data->StructureOrder, 1);
  const VKWatermarkPreference &watermark = data->watermarkPreference;
  // 0x5 is 0x4 and 0x1 together, for the visibility and draw-in-back attributes. The text, opacity
  // and position have fields of their own.
  EXPECT_EQ(watermark.flags, 0x5);
  EXPECT_EQ(text(watermark.WatermarkText), "Draft");
  EXPECT_EQ(watermark.WatermarkOpacity, 50);
  EXPECT_EQ(watermark.WatermarkHorizontalPosition, 2);
  // "LightBlue" stands in the Properties block and yields 24, the id stockID gives to row 0 of the
  // colour table.
  EXPECT_EQ(watermark.WatermarkFontColor, 24);
  EXPECT_EQ(data->ShowConditionIndicators, 2);
  // The reference "n" means none and is stored as 0, replacing the marker 7.
  EXPECT_EQ(data->ActiveConditionSet, 0);
  // The element is named TextFrameFootnoteOptionsObject, but its values go into the record's
  // textFramePreference.
  EXPECT_EQ(data->textFramePreference.EnableOverrides, 1);
  EXPECT_DOUBLE_EQ(data->textFramePreference.SpaceBetweenFootnotes, 4.5);
  EXPECT_EQ(text(data->endnoteOption.EndnoteTitle), "Notes");
  EXPECT_EQ(data->endnoteOption.StartEndnoteNumberAt, 3);
  // The scope is an enumeration in the Properties block; EndnoteDocumentScope has the value 1.
  EXPECT_EQ(data->endnoteOption.ScopeValue, 1);
  // A numbering style written as an attribute is not read.
  EXPECT_EQ(data->endnoteOption.EndnoteNumberingStyle, 0);

  // A second document for the two cases that must not store what they were given.
  Designmap other;
  other.data()->ActiveConditionSet = 7;
  ASSERT_EQ(
      other.read(
          "<ConditionalTextPreference ActiveConditionSet=\"u12\"/>\n<WatermarkPreference>"
          "<Properties><WatermarkFontColor type=\"enumeration\">Chartreuse</WatermarkFontColor>"
          "</Properties></WatermarkPreference>"),
      0);
  // Unlike "n" above, the reference "u12" does not change the field, so the marker 7 is still
  // there.
  EXPECT_EQ(other.data()->ActiveConditionSet, 7);
  // A colour name that is in no table gives 0, which is below the first stock colour id of 24.
  EXPECT_EQ(other.data()->watermarkPreference.WatermarkFontColor, 0);
}

// Checks which key/value pairs of the document's Label block are kept: a value longer than 256
// characters and three reserved keys are dropped, an empty value is not.
TEST(IDMLDesignmap, DocumentLabels) {
  Designmap designmap;
  // The name is dereferenced on the next line, so the test stops here if the defaults did not set
  // it.
  ASSERT_NE(designmap.data()->applicationName, nullptr);
  // The application name is itself one of the reserved keys, so it is taken from the record and
  // not written out in the test. The copy is made before the read.
  const std::string application = designmap.data()->applicationName->cString();
  // The two values lie on either side of the length limit: 256 characters is the longest that is
  // kept, and 257 is already too long.
  const std::string value256(256, 'v');
  const std::string value257(257, 'w');
  // Seven pairs go in. "too long", the two export option keys and the application name fall out,
  // which leaves "first", "long" and "last" in that order.
  ASSERT_EQ(designmap.read("<Properties><Label><KeyValuePair Key=\"first\" Value=\"1\"/>"
                           "<KeyValuePair Key=\"long\" Value=\"" +
                           value256 +
                           "\"/>"
                           "<KeyValuePair Key=\"too long\" Value=\"" +
                           value257 +
                           "\"/>"
                           "<KeyValuePair Key=\"XHTMLExportOptions\" Value=\"x\"/>"
                           "<KeyValuePair Key=\"OEBExportOptions\" Value=\"x\"/>"
                           "<KeyValuePair Key=\"" +
                           application +
                           "\" Value=\"x\"/>"
                           "<KeyValuePair Key=\"last\" Value=\"\"/>"
                           "</Label></Properties>\n<Layer Self=\"u2\"/>"),
            0);
  VKArray *labels = designmap.data()->keyValues;
  ASSERT_NE(labels, nullptr);
  ASSERT_EQ(labels->count(), 3);
  EXPECT_EQ(text(at<VKKeyValue>(labels, 0)->record.Key), "first");
  // The whole value is compared, so one cut short at the limit would fail too.
  EXPECT_EQ(text(at<VKKeyValue>(labels, 1)->record.Value), value256);
  // "last" has an empty value and is still kept; it also shows that the dropped pairs before it
  // did not end the list.
  EXPECT_EQ(text(at<VKKeyValue>(labels, 2)->record.Key), "last");
  // The layer stands after the Properties block, so this shows that the block was consumed up to
  // its end tag.
  EXPECT_NE(designmap.data()->layers, nullptr);
}

// Reads six variables with various preference children and one without any, and checks the fields
// that share a record.
TEST(IDMLDesignmap, TextVariables) {
  Designmap designmap;
  ASSERT_EQ(
      designmap.read(
          "<TextVariable Self=\"dTextVariable9\" Name=\"File\" VariableType=\"FileNameType\">\n"
          "<FileNameVariablePreference TextBefore=\"[\" IncludePath=\"true\" "
          "IncludeExtension=\"false\"/>\n"
          "</TextVariable>\n"
          "<TextVariable Self=\"dTextVariable3\" Name=\"Head\" "
          "VariableType=\"MatchParagraphStyleType\">\n"
          "<MatchParagraphStylePreference AppliedParagraphStyle=\"ParagraphStyle/Heading 1\" "
          "SearchStrategy=\"LastOnPage\" ChangeCase=\"Uppercase\" "
          "DeleteEndPunctuation=\"true\"/>\n</TextVariable>\n"
          "<TextVariable Self=\"x\" Name=\"None\" VariableType=\"MatchParagraphStyleType\">\n"
          "<MatchParagraphStylePreference AppliedParagraphStyle=\"n\"/>\n</TextVariable>\n"
          "<TextVariable Self=\"y\" Name=\"Custom\" VariableType=\"CustomTextType\">\n"
          "<CustomTextVariablePreference><Properties><Contents type=\"string\">Hello "
          "there</Contents>"
          "</Properties></CustomTextVariablePreference>\n</TextVariable>\n"
          "<TextVariable Self=\"z\" Name=\"$ID/&lt;?AID 001b?&gt;TV Last\" "
          "VariableType=\"LastPageNumberType\"/>\n"
          "<TextVariable Self=\"w\" Name=\"Page\" VariableType=\"LastPageNumberType\">"
          "<PageNumberVariablePreference Format=\"UpperRoman\" "
          "Scope=\"SectionScope\"/></TextVariable>"),
      0);
  VKBinaryDict *variables = designmap.data()->textVariables;
  ASSERT_NE(variables, nullptr);
  ASSERT_EQ(variables->count(), 6);
  // Keys run from 1 in document order. The "9" and "3" at the end of the first two Self values
  // have no part in them.
  for (int32_t id = 1; id <= 6; ++id) EXPECT_NE(variables->objectForKey(id), nullptr) << id;
  const VKTextVariableRec &file =
      dynamic_cast<VKTextVariable *>(variables->objectForKey(1))->record;
  EXPECT_EQ(file.VariableType, kVKVariableFileName);
  // The flags are compared as a whole, so IncludeExtension="false" must leave its bit clear.
  EXPECT_EQ(file.flags, static_cast<uint32_t>(kVKTextVariableIncludePath));
  EXPECT_EQ(text(file.TextBefore), "[");
  const VKTextVariableRec &head =
      dynamic_cast<VKTextVariable *>(variables->objectForKey(2))->record;
  // The style is kept by name, without the "ParagraphStyle/" prefix.
  EXPECT_EQ(text(head.AppliedParagraphStyle), "Heading 1");
  EXPECT_EQ(head.SearchStrategy, 1);
  EXPECT_EQ(head.ChangeCase, 1);
  EXPECT_EQ(head.flags, static_cast<uint32_t>(kVKTextVariableDeleteEndPunctuation));
  // "n" stands for no style and leaves the reference empty; it is not stored as a style called
  // "n".
  EXPECT_FALSE(
      dynamic_cast<VKTextVariable *>(variables->objectForKey(3))->record.AppliedParagraphStyle);
  // The custom text comes from Contents in the Properties block and is held in formatOrContents.
  EXPECT_EQ(
      text(dynamic_cast<VKTextVariable *>(variables->objectForKey(4))->record.formatOrContents),
      "Hello there");
  const VKTextVariableRec &last =
      dynamic_cast<VKTextVariable *>(variables->objectForKey(5))->record;
  // Two steps lie behind this name: the XML entities turn into "<?AID 001b?>", and that marker
  // turns into the character 0x1b. In the C++ literal the escape ends before "T", which is no
  // hexadecimal digit.
  EXPECT_EQ(text(last.Name), "\x1bTV Last");
  EXPECT_EQ(last.VariableType, kVKVariableLastPageNumber);
  const VKTextVariableRec &page =
      dynamic_cast<VKTextVariable *>(variables->objectForKey(6))->record;
  // For a page number the format is an enumeration held as a number, 2 for UpperRoman;
  // SectionScope gives 1 on the next line.
  EXPECT_EQ(page.formatOrProvider, 2);
  EXPECT_EQ(page.Scope, 1);
  // The type id is turned back into its IDML name, which closes the circle from the attribute read
  // above.
  EXPECT_STREQ(VKTextVariableTypeName(page.VariableType), "LastPageNumberType");
}

// Each preference kind takes only its own attributes; one another kind owns
// sets nothing, and a child that is no preference is skipped.
TEST(IDMLDesignmap, TextVariablePreferenceTakesOnlyItsOwnAttributes) {
  // One preference element as XML and the fields it should leave in the variable. A null string
  // pointer means that the field stays absent. The rows are filled by position, so the order of
  // the members matters.
  struct Case {
    const char *preference;
    int32_t formatOrProvider;
    int32_t scope;
    uint32_t flags;
    const char *textBefore;
    const char *contents;
    const char *characterStyle;
    const char *paragraphStyle;
  };
  // Every row but the caption and running header ones mixes attributes or contents of its own kind
  // with those of another. Format shows the difference: it becomes the number 2 for a chapter
  // number, the text "MMMM" for a date, and nothing for a file name. RunningHeaderPreference is no
  // known preference, so even its Contents are lost.
  const Case cases[] = {
      {"<ChapterNumberVariablePreference TextBefore=\"c\" Format=\"UpperRoman\" "
       "Scope=\"SectionScope\" IncludePath=\"true\"/>",
       2, 0, 0, "c", nullptr, nullptr, nullptr},
      {"<DateVariablePreference Format=\"MMMM\" Scope=\"SectionScope\" "
       "DeleteEndPunctuation=\"true\"/>",
       0, 0, 0, nullptr, "MMMM", nullptr, nullptr},
      {"<FileNameVariablePreference IncludeExtension=\"true\" Format=\"UpperRoman\" "
       "AppliedCharacterStyle=\"CharacterStyle/C\"/>",
       0, 0, kVKTextVariableIncludeExtension, nullptr, nullptr, nullptr, nullptr},
      {"<PageNumberVariablePreference Scope=\"SectionScope\" ChangeCase=\"Uppercase\" "
       "AppliedParagraphStyle=\"ParagraphStyle/P\"/>",
       0, 1, 0, nullptr, nullptr, nullptr, nullptr},
      {"<MatchCharacterStylePreference Format=\"UpperRoman\" Scope=\"SectionScope\" "
       "AppliedParagraphStyle=\"ParagraphStyle/P\" AppliedCharacterStyle=\"CharacterStyle/C\"/>",
       0, 0, 0, nullptr, nullptr, "C", nullptr},
      {"<MatchParagraphStylePreference AppliedCharacterStyle=\"CharacterStyle/C\" "
       "IncludePath=\"true\" AppliedParagraphStyle=\"ParagraphStyle/P\"/>",
       0, 0, 0, nullptr, nullptr, nullptr, "P"},
      {"<CaptionMetadataVariablePreference Format=\"UpperRoman\" IncludePath=\"true\"/>", 0, 0, 0,
       nullptr, nullptr, nullptr, nullptr},
      {"<CustomTextVariablePreference TextBefore=\"[\" Format=\"UpperRoman\"><Properties>"
       "<Contents type=\"string\">kept</Contents></Properties></CustomTextVariablePreference>",
       0, 0, 0, nullptr, "kept", nullptr, nullptr},
      {"<RunningHeaderPreference TextBefore=\"x\" Format=\"UpperRoman\"><Properties>"
       "<Contents type=\"string\">lost</Contents></Properties></RunningHeaderPreference>",
       0, 0, 0, nullptr, nullptr, nullptr, nullptr},
  };
  // Turns a null expectation into the "<null>" that text() gives for a missing string, so both
  // sides of a comparison use the same mark.
  const auto absentOr = [](const char *expected) {
    return std::string(expected != nullptr ? expected : "<null>");
  };
  for (const Case &test : cases) {
    // Adds the XML of the current row to a failure message, since the expectations below are
    // shared by all rows.
    SCOPED_TRACE(test.preference);
    // A new document per row, so the variable under test has key 1 and nothing carries over from
    // the row before.
    Designmap designmap;
    // The VariableType is CustomTextType in every row, so the name of the preference element has
    // to decide which attributes count. A second variable follows, to show where reading went on.
    ASSERT_EQ(designmap.read(std::string("<TextVariable Self=\"v\" Name=\"V\" "
                                         "VariableType=\"CustomTextType\">") +
                             test.preference +
                             "</TextVariable>\n<TextVariable Self=\"w\" Name=\"After\" "
                             "VariableType=\"FileNameType\"/>"),
              0);
    VKBinaryDict *variables = designmap.data()->textVariables;
    ASSERT_NE(variables, nullptr);
    ASSERT_EQ(variables->count(), 2);
    const VKTextVariableRec &variable =
        dynamic_cast<VKTextVariable *>(variables->objectForKey(1))->record;
    EXPECT_EQ(variable.formatOrProvider, test.formatOrProvider);
    EXPECT_EQ(variable.Scope, test.scope);
    // Neither this field nor ChangeCase is set by any row: the one ChangeCase in the table stands
    // on a page number preference, which does not own it.
    EXPECT_EQ(variable.SearchStrategy, 0);
    EXPECT_EQ(variable.ChangeCase, 0);
    EXPECT_EQ(variable.flags, test.flags);
    EXPECT_EQ(text(variable.TextBefore), absentOr(test.textBefore));
    EXPECT_EQ(text(variable.formatOrContents), absentOr(test.contents));
    EXPECT_EQ(text(variable.AppliedCharacterStyle), absentOr(test.characterStyle));
    EXPECT_EQ(text(variable.AppliedParagraphStyle), absentOr(test.paragraphStyle));
    // Finding "After" under key 2 shows that the preference and the end tag of the first variable
    // were consumed, also for the skipped kind.
    EXPECT_EQ(text(dynamic_cast<VKTextVariable *>(variables->objectForKey(2))->record.Name),
              "After");
  }
}

// Checks how ids, flags and colours are taken from layers, sections and users, with and without a
// Self.
TEST(IDMLDesignmap, LayersSectionsAndUsers) {
  Designmap designmap;
  ASSERT_EQ(designmap.read(
                "<Layer Self=\"ua3\" Name=\"Layer 1\" Visible=\"true\" Printable=\"false\" "
                "Locked=\"true\">"
                "<Properties><LayerColor "
                "type=\"enumeration\">GridBlue</LayerColor></Properties></Layer>\n"
                "<Layer Name=\"no self\"><Properties><LayerColor type=\"list\"><ListItem "
                "type=\"double\">1</ListItem>"
                "</LayerColor></Properties></Layer>\n"
                "<Section Self=\"uc9\" Length=\"4\" Name=\"\" PageNumberStart=\"5\" "
                "PageStart=\"ud8\" Marker=\"Intro\" "
                "ContinueNumbering=\"false\" IncludeSectionPrefix=\"true\"><Properties>"
                "<PageNumberStyle "
                "type=\"enumeration\">LowerRoman</PageNumberStyle></Properties></Section>\n"
                "<DocumentUser Self=\"du1\" UserName=\"$ID/Unknown User Name\"><Properties>"
                "<UserColor type=\"enumeration\">Lemon</UserColor></Properties></DocumentUser>\n"
                "<DocumentUser Self=\"du2\" UserName=\"second\"/>"),
            0);
  VKDocumentDataRec *data = designmap.data();
  // The key is the id from Self: "ua3" is 0xa3, in decimal 163.
  auto *layer = dynamic_cast<VKDocLayer *>(data->layers->objectForKey(163));
  ASSERT_NE(layer, nullptr);
  // Printable="false" leaves its bit clear, and comparing the whole word shows it.
  EXPECT_EQ(layer->record.flags, static_cast<uint32_t>(kVKDocLayerVisible | kVKDocLayerLocked));
  // The designmap writes "GridBlue" and the table "Grid Blue"; the space must not prevent the
  // match.
  EXPECT_EQ(layer->record.LayerColor, stockID("Grid Blue"));
  uint16_t rgb[3] = {};
  // A layer keeps the colour id and also the three RGB values that belong to it; the expected
  // values are fetched for the same id.
  VKGetStockColorRGB(data, stockID("Grid Blue"), rgb);
  EXPECT_EQ(std::vector<uint16_t>(layer->record.layerColor, layer->record.layerColor + 3),
            std::vector<uint16_t>(rgb, rgb + 3));
  // Without a Self the provisional id stays; a colour list changes nothing.
  auto *second = dynamic_cast<VKDocLayer *>(data->layers->objectForKey(2));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->record.LayerColor, 0);
  EXPECT_EQ(std::vector<uint16_t>(second->record.layerColor, second->record.layerColor + 3),
            std::vector<uint16_t>(3, 0));
  // "uc9" is hexadecimal, so the section is found under 0xc9.
  auto *section = dynamic_cast<VKSection *>(data->sections->objectForKey(0xc9));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->record.Length, 4);
  // PageNumberStart is a decimal number, whereas PageStart on the next line is a reference: "ud8"
  // becomes 0xd8.
  EXPECT_EQ(section->record.PageNumberStart, 5);
  EXPECT_EQ(section->record.PageStart, 0xd8);
  EXPECT_EQ(text(section->record.Marker), "Intro");
  // ContinueNumbering="false" adds no bit, so the prefix flag stands alone.
  EXPECT_EQ(section->record.flags, static_cast<uint32_t>(kVKSectionIncludeSectionPrefix));
  EXPECT_EQ(section->record.PageNumberStyle, kVKPageNumberLowerRoman);
  ASSERT_EQ(data->documentUsers->count(), 2);
  EXPECT_EQ(text(at<VKDocUser>(data->documentUsers, 0)->record.UserName), "Unknown User Name");
  // User colours have a numbering of their own: Lemon is 4, which lies below the first stock
  // colour id of 24.
  EXPECT_EQ(at<VKDocUser>(data->documentUsers, 0)->record.UserColor, 4);
  EXPECT_EQ(text(at<VKDocUser>(data->documentUsers, 1)->record.UserName), "second");
}

// Checks that a Hyperlink fills two lists side by side, that three kinds of destination share one
// list, and how building blocks and nested bookmarks are read.
TEST(IDMLDesignmap, HyperlinksDestinationsBookmarksAndFormats) {
  Designmap designmap;
  ASSERT_EQ(
      designmap.read(
          "<Hyperlink></Hyperlink>\n"
          "<Hyperlink Self=\"ufb\" Name=\"site\" Source=\"uf8\" Visible=\"true\" Width=\"Thick\" "
          "Hidden=\"true\" "
          "DestinationUniqueKey=\"7\"><Properties><BorderColor "
          "type=\"enumeration\">Red</BorderColor>"
          "<Destination "
          "type=\"object\">HyperlinkURLDestination/http%3a//example.com</Destination></Properties>"
          "</Hyperlink>\n"
          "<Hyperlink Self=\"u1\"><Properties><Destination "
          "type=\"object\">HyperlinkPageDestination/p</Destination>"
          "</Properties></Hyperlink>\n"
          "<HyperlinkPageDestination Self=\"HyperlinkPageDestination/a\" "
          "Name=\"HyperlinkPageDestination/a\" "
          "NameManually=\"true\" ViewPercentage=\"150\" ViewSetting=\"FitWidth\" "
          "DestinationPage=\"ud1\"/>\n"
          "<HyperlinkPageDestination Name=\"b\" NameManually=\"false\" ViewPercentage=\"66.7\"/>\n"
          "<HyperlinkPageDestination Name=\"c\"><Properties><ViewBounds "
          "type=\"list\"/></Properties>"
          "</HyperlinkPageDestination>\n"
          "<HyperlinkURLDestination Self=\"HyperlinkURLDestination/x\" DestinationUniqueKey=\"1\" "
          "Name=\"x\" "
          "DestinationURL=\"http%3a//www.adobe.com\"/>\n"
          "<HyperlinkExternalPageDestination Self=\"e\" DocumentPath=\"/a.indd\"/>\n"
          "<HyperlinkPageItemSource Self=\"s\" SourcePageItem=\"u3\"/>\n"
          "<Bookmark Self=\"b1\" Name=\"one\"><Bookmark Self=\"b2\" Name=\"two\"><Bookmark "
          "Self=\"b3\" "
          "Name=\"three\"/></Bookmark></Bookmark>\n"
          "<CrossReferenceFormat Self=\"u8b\" Name=\"Page &amp; Number\" "
          "AppliedCharacterStyle=\"n\">"
          "<BuildingBlock BlockType=\"CustomStringBuildingBlock\" CustomText=\"see \" "
          "AppliedDelimiter=\"x\"/>"
          "<BuildingBlock BlockType=\"PageNumberBuildingBlock\" "
          "AppliedCharacterStyle=\"CharacterStyle/Bold\"/>"
          "<BuildingBlock BlockType=\"ParagraphNumberBuildingBlock\" "
          "IncludeDelimiter=\"true\"></BuildingBlock>"
          "</CrossReferenceFormat>\n<Layer Self=\"u4\"/>"),
      0);
  VKDocumentDataRec *data = designmap.data();
  // Three Hyperlink elements make three entries here and three in the next list, at matching
  // positions. HyperlinkPageItemSource adds none, or the count would be 4.
  ASSERT_EQ(data->hyperlinkSources->count(), 3);
  ASSERT_EQ(data->hyperlinks->count(), 3);
  const VKHyperlinkAppearanceRec &bare = at<VKHyperlinkAppearance>(data->hyperlinks, 0)->record;
  // The first Hyperlink is empty and still has an entry in both lists; its border colour is 32
  // without any BorderColor element.
  EXPECT_EQ(bare.BorderColor, 32);
  EXPECT_EQ(bare.lastValue, 1);
  const VKHyperlinkSourceRec &source = at<VKHyperlinkSource>(data->hyperlinkSources, 1)->record;
  EXPECT_EQ(source.Self, 0xfb);
  EXPECT_EQ(source.Source, 0xf8);
  // Hidden belongs to the source record, while Visible, Width and the border colour go to the
  // appearance record checked next.
  EXPECT_EQ(source.flags, static_cast<uint32_t>(kVKHyperlinkHidden));
  EXPECT_EQ(text(source.Name), "site");
  const VKHyperlinkAppearanceRec &look = at<VKHyperlinkAppearance>(data->hyperlinks, 1)->record;
  EXPECT_EQ(look.Visible, 1);
  EXPECT_EQ(look.Width, 2);
  EXPECT_EQ(look.DestinationUniqueKey, 7);
  EXPECT_EQ(look.BorderColor, stockID("Red"));
  // "HyperlinkURLDestination/" is removed, but the percent escape in the rest is not decoded.
  EXPECT_EQ(text(look.destinationText), "http%3a//example.com");
  EXPECT_EQ(text(look.destinationTextCopy), "http%3a//example.com");
  // A page destination keeps its prefix, so the text itself still tells the two kinds of
  // destination apart.
  EXPECT_EQ(text(at<VKHyperlinkAppearance>(data->hyperlinks, 2)->record.destinationText),
            "HyperlinkPageDestination/p");

  // Three page destinations, one URL and one external page, in document order; the kind field says
  // which one an entry is.
  ASSERT_EQ(data->hyperlinkDestinations->count(), 5);
  const VKHyperlinkDestinationRec &page =
      at<VKHyperlinkDestination>(data->hyperlinkDestinations, 0)->record;
  EXPECT_EQ(page.kind, kVKDestinationPage);
  // The Name in the input repeats the element's prefix, "HyperlinkPageDestination/a", and is kept
  // as "a".
  EXPECT_EQ(text(page.Name), "a");
  // The field holds the reverse of the attribute: "true" gives 0 and "false" gives 1. The third
  // destination has no such attribute and stays at 0.
  EXPECT_EQ(page.NameManually, 0);
  // The percentage is held as a factor, so 150 becomes 1.5.
  EXPECT_DOUBLE_EQ(page.ViewPercentage, 1.5);
  EXPECT_EQ(page.ViewSetting, 2);
  EXPECT_EQ(page.DestinationPage, 0xd1);
  const VKHyperlinkDestinationRec &cut =
      at<VKHyperlinkDestination>(data->hyperlinkDestinations, 1)->record;
  EXPECT_EQ(cut.NameManually, 1);
  // The decimals are dropped before the division: 66.7 becomes 66 and then 0.66, not 0.667.
  EXPECT_DOUBLE_EQ(cut.ViewPercentage, 0.66);
  EXPECT_EQ(at<VKHyperlinkDestination>(data->hyperlinkDestinations, 2)->record.NameManually, 0);
  const VKHyperlinkDestinationRec &url =
      at<VKHyperlinkDestination>(data->hyperlinkDestinations, 3)->record;
  EXPECT_EQ(url.kind, kVKDestinationURL);
  EXPECT_EQ(text(url.DestinationURL), "http%3a//www.adobe.com");
  EXPECT_EQ(at<VKHyperlinkDestination>(data->hyperlinkDestinations, 4)->record.kind,
            kVKDestinationExternalPage);

  ASSERT_EQ(data->crossReferenceFormats->count(), 1);
  const VKCrossReferenceRec &format = at<VKCrossReference>(data->crossReferenceFormats, 0)->record;
  EXPECT_EQ(format.Self, 0x8b);
  // XML entities in names are decoded, in contrast to the percent escapes above.
  EXPECT_EQ(text(format.Name), "Page & Number");
  // As with the text variables, "n" stands for no style.
  EXPECT_FALSE(format.AppliedCharacterStyle);
  ASSERT_EQ(format.buildingBlocks->count(), 3);
  const VKBuildingBlockRec &custom = at<VKBuildingBlock>(format.buildingBlocks.get(), 0)->record;
  // CustomStringBuildingBlock has the value 0, so it is the text below that shows the block was
  // read.
  EXPECT_EQ(custom.BlockType, 0);
  EXPECT_EQ(text(custom.CustomText), "see ");
  // The delimiter "x" is not one the reader knows, and 0 is stored for it.
  EXPECT_EQ(custom.AppliedDelimiter, 0);
  EXPECT_EQ(text(at<VKBuildingBlock>(format.buildingBlocks.get(), 1)->record.AppliedCharacterStyle),
            "Bold");
  // This block has a separate end tag, unlike the two before it, and is still the third entry.
  EXPECT_EQ(at<VKBuildingBlock>(format.buildingBlocks.get(), 2)->record.IncludeDelimiter, 1);
  // The bookmarks were read through: the layer after them is read.
  EXPECT_NE(data->layers->objectForKey(4), nullptr);
}

// Checks how a tree of topics becomes a flat list, and what happens to nesting without end.
TEST(IDMLDesignmap, IndexTopicsAndTheDepthLimit) {
  Designmap designmap;
  ASSERT_EQ(
      designmap.read(
          "<Index Self=\"u1f\"><Topic Self=\"ui/Topicfirst\" Name=\"first\" SortOrder=\"a\">"
          "<Topic Self=\"ui/Topicfirst/Topicsub\" Name=\"sub\"/>"
          "<CrossReference Self=\"x\" ReferencedTopic=\"y\" CrossReferenceType=\"See\"/></Topic>"
          "<Topic Self=\"ui/Topicsecond\" Name=\"second\"></Topic><Topic/></Index>\n"
          "<IndexingSortOption Self=\"s\" Name=\"$ID/Symbol\" Include=\"true\"/>\n<Index "
          "Self=\"uj\"/>"),
      0);
  VKBinaryDict *indexes = designmap.data()->indexTopics;
  ASSERT_NE(indexes, nullptr);
  ASSERT_EQ(indexes->count(), 2);
  auto *index = dynamic_cast<VKTopicIndex *>(indexes->objectAtIndex(0));
  EXPECT_EQ(index->record.Self, 0x1f);
  // The nested topic and the one without attributes count too. The list is flat: "sub" stands
  // beside its parent and not inside it.
  ASSERT_EQ(index->record.topics->count(), 4);
  std::vector<std::string> names;
  for (int64_t position = 0; position < 4; ++position) {
    auto *topic = at<VKTopic>(index->record.topics.get(), position);
    ASSERT_EQ(topic->record.texts->count(), 1);
    names.push_back(text(at<VKTopicStr>(topic->record.texts.get(), 0)->record.Name));
  }
  // The order is that of the start tags, a parent before its children. "sub" follows "first"
  // although the element of "first" ends later.
  EXPECT_EQ(names, (std::vector<std::string>{"first", "sub", "second", "<null>"}));
  // Each topic keeps its nesting level and a key of its own.
  std::vector<int32_t> levels;
  // A set drops duplicates, so its size below shows whether the four keys differ.
  std::set<int32_t> keys;
  for (int64_t position = 0; position < 4; ++position) {
    auto *topic = at<VKTopic>(index->record.topics.get(), position);
    // values[1] holds the nesting level, which is what remains of the tree once the list is flat.
    levels.push_back(at<VKTopicStr>(topic->record.texts.get(), 0)->record.values[1]);
    keys.insert(topic->record.Self);
  }
  EXPECT_EQ(levels, (std::vector<int32_t>{1, 2, 1, 1}));
  EXPECT_EQ(keys.size(), 4u);
  auto *empty = dynamic_cast<VKTopicIndex *>(indexes->objectAtIndex(1));
  // An Index without topics has an empty list and not a null one, unlike the reference of a
  // mojikumi table without overrides.
  ASSERT_TRUE(empty->record.topics);
  EXPECT_EQ(empty->record.topics->count(), 0);

  // Topics and bookmarks nested past the depth limit end the read with -3
  // and one error entry.
  for (const char *element : {"Topic", "Bookmark"}) {
    Designmap deep;
    // Topics need an Index around them to be read as topics; bookmarks stand directly in the
    // Document element.
    std::string nested = std::string(element) == "Topic" ? "<Index Self=\"ux\">" : "";
    // 2000 start tags without end tags go well past the limit, so the test does not depend on its
    // exact value.
    for (int level = 0; level < 2000; ++level)
      nested += std::string("<") + element + " Name=\"n\">";
    EXPECT_EQ(deep.read(nested), -3) << element;
    // One entry and not one per level: the failure is reported once, however many nested calls it
    // passes on its way out.
    EXPECT_EQ(errorCount(deep.operator->(), kVKIDMLErrorDamagedPart), 1) << element;
  }
}

// Cross-references name topics by Self, also topics further on; the
// model names them by key. An unknown topic leaves no key.
TEST(IDMLDesignmap, IndexCrossReferencesFindTheirTopics) {
  Designmap designmap;
  // The reference to u20TopicnC comes before that topic, so it cannot be resolved while it is
  // read; it has to wait until the index is complete. The second reference names a topic that does
  // not exist.
  ASSERT_EQ(
      designmap.read(
          "<Index Self=\"u20\"><Topic Self=\"u20TopicnA\" Name=\"A\">"
          "<CrossReference Self=\"u41\" ReferencedTopic=\"u20TopicnC\" "
          "CrossReferenceType=\"CustomCrossReferenceBefore\" CustomTypeString=\"see &amp; go\"/>"
          "<CrossReference Self=\"u42\" ReferencedTopic=\"u20Topicnowhere\"/></Topic>"
          "<Topic Self=\"u20TopicnC\" Name=\"C\"/></Index>"),
      0);
  auto *index = dynamic_cast<VKTopicIndex *>(designmap.data()->indexTopics->objectAtIndex(0));
  ASSERT_EQ(countOf(index->record.topics.get()), 2);
  auto *first = at<VKTopic>(index->record.topics.get(), 0);
  auto *target = at<VKTopic>(index->record.topics.get(), 1);
  // A topic's references are held in a slot for general objects, so the type has to be checked.
  // With another type the cast gives null, and the count below fails as 0.
  auto *references = dynamic_cast<VKArray *>(
      at<VKTopicStr>(first->record.texts.get(), 0)->record.readerObjects[1].get());
  ASSERT_EQ(countOf(references), 2);
  auto *see = at<VKIndexXRef>(references, 0);
  EXPECT_EQ(see->record.Self, 0x41);
  // Compared with the target's own key, not with a literal, because keys are given out by the
  // reader and their values are no matter of the test.
  EXPECT_EQ(see->record.ReferencedTopic, target->record.Self);
  EXPECT_EQ(see->record.CrossReferenceType, 6);
  EXPECT_EQ(text(see->record.CustomTypeString), "see & go");
  auto *lost = at<VKIndexXRef>(references, 1);
  // 0 means that no topic was found, while the reference itself stays in the list.
  EXPECT_EQ(lost->record.ReferencedTopic, 0);
  // This reference has no CrossReferenceType; -1 marks that, apart from the number 6 of the first
  // one.
  EXPECT_EQ(lost->record.CrossReferenceType, -1);
}

// Sort options keep their group, inclusion and header type, the latter as
// the offset from the group's first header type.
TEST(IDMLDesignmap, IndexingSortOptionsAreKept) {
  Designmap designmap;
  // Four options go in. Ukrainian tests an offset inside the Cyrillic group, "Nothing" an unknown
  // header type, and the last option has no Name and so no group.
  ASSERT_EQ(designmap.read(
                "<IndexingSortOption Self=\"dIndexingSortOptionnkIndexGroup_Alphabet\" "
                "Name=\"$ID/kIndexGroup_Alphabet\" Include=\"true\" Priority=\"0\" "
                "HeaderType=\"BasicLatin\"/>\n"
                "<IndexingSortOption Name=\"$ID/kWRIndexGroup_CyrillicAlphabet\" Include=\"false\" "
                "Priority=\"1\" HeaderType=\"Ukrainian\"/>\n"
                "<IndexingSortOption Name=\"$ID/kWRIndexGroup_GreekAlphabet\" Include=\"true\" "
                "HeaderType=\"Nothing\"/>\n<IndexingSortOption Include=\"true\"/>"),
            0);
  // The record holds the list as a general object; a null or a foreign type would show up as a
  // count of 0 on the next line.
  auto *options = dynamic_cast<VKArray *>(designmap.data()->indexingSortOptions);
  ASSERT_EQ(countOf(options), 3);  // the one without a group is dropped
  // The expected rows in document order. The header type is a distance within the group:
  // BasicLatin is 0 from the start of its group and Ukrainian 3 from the start of the Cyrillic
  // one. An unknown type also gives 0.
  const struct {
    const char *name;
    int32_t include;
    int32_t headerType;
  } expected[] = {{"kIndexGroup_Alphabet", 1, 0},
                  {"kWRIndexGroup_CyrillicAlphabet", 0, 3},
                  {"kWRIndexGroup_GreekAlphabet", 1, 0}};
  for (int64_t position = 0; position < 3; ++position) {
    const VKIndexSortOptionRec &option = at<VKIndexSortOption>(options, position)->record;
    // Names lose "$ID/" but keep the rest, so the group can still be recognised by them.
    EXPECT_EQ(text(option.Name), expected[position].name);
    EXPECT_EQ(option.Include, expected[position].include);
    EXPECT_EQ(option.HeaderType, expected[position].headerType);
  }
}

// Checks bullets, which are numbered from 0, then assignments with their stories, and articles
// with their member lists.
TEST(IDMLDesignmap, BulletsAssignmentsAndArticles) {
  Designmap designmap;
  // The first assignment has "$ID/" with nothing behind it for two attributes and an enumeration
  // of "Nothing"; the second has ordinary values to set against it.
  ASSERT_EQ(
      designmap.read(
          "<ABullet Self=\"dABullet0\" CharacterType=\"UnicodeOnly\" CharacterValue=\"8226\"/>\n"
          "<ABullet CharacterType=\"GlyphWithFont\" CharacterValue=\"42\"><Properties>"
          "<BulletsFont type=\"string\">Wingdings</BulletsFont>"
          "<BulletsFontStyle type=\"string\">Regular</BulletsFontStyle></Properties></ABullet>\n"
          "<ABullet CharacterType=\"UnicodeWithFont\" CharacterValue=\"9632\"/>\n"
          "<Assignment Self=\"u10\" Name=\"$ID/UnassignedInCopy\" UserName=\"$ID/\" "
          "FilePath=\"$ID/\" "
          "ExportOptions=\"Everything\" IncludeLinksWhenPackage=\"true\"><Properties>"
          "<FrameColor type=\"enumeration\">Nothing</FrameColor></Properties>"
          "<AssignedStory Self=\"u11\" Name=\"story\" StoryReference=\"ue1\" "
          "FilePath=\"/x.icml\"/></Assignment>\n"
          "<Assignment Self=\"u20\" Name=\"mine\" UserName=\"Ann\"><Properties><FrameColor "
          "type=\"enumeration\">"
          "Gold</FrameColor></Properties></Assignment>\n"
          "<Article Self=\"ue1\" Name=\"my article1\" ArticleExportStatus=\"true\">"
          "<ArticleMember Self=\"ue1ArticleMember0\" ItemRef=\"ue0\"/>"
          "<ArticleMember Self=\"ue1ArticleMember1\" ItemRef=\"udc\"/>"
          "<ArticleMember Self=\"ue1ArticleMember2\" ItemRef=\"u5\"></ArticleMember></Article>"),
      0);
  VKDocumentDataRec *data = designmap.data();
  // The bullets sit in one object for the whole document, which the record holds under a general
  // type.
  auto *numbering = dynamic_cast<VKBulletsNumbering *>(data->bulletsNumbering);
  ASSERT_NE(numbering, nullptr);
  EXPECT_EQ(numbering->record.present, 1);
  EXPECT_EQ(numbering->record.bulletsWithFont, 1);
  VKBinaryDict *bullets = numbering->record.bullets.get();
  ASSERT_EQ(bullets->count(), 3);
  // Bullet keys begin at 0, whereas the tables and text variables above begin at 1.
  for (int32_t key = 0; key < 3; ++key) ASSERT_NE(bullets->objectForKey(key), nullptr) << key;
  // CharacterValue is a decimal number and not a hexadecimal id, so "8226" stays 8226.
  EXPECT_EQ(dynamic_cast<VKABullet *>(bullets->objectForKey(0))->record.CharacterValue, 8226);
  const VKABulletRec &glyph = dynamic_cast<VKABullet *>(bullets->objectForKey(1))->record;
  EXPECT_EQ(glyph.CharacterType, 2);
  // The font and its style are elements of the Properties block; the other values are attributes.
  EXPECT_EQ(text(glyph.BulletsFont), "Wingdings");
  EXPECT_EQ(text(glyph.BulletsFontStyle), "Regular");

  auto *unassigned = dynamic_cast<VKAssignment *>(data->assignments->objectForKey(0x10));
  ASSERT_NE(unassigned, nullptr);
  // "$ID/" with nothing behind it leaves no string at all, so the reference is empty instead of
  // holding "".
  EXPECT_FALSE(unassigned->record.UserName);
  EXPECT_FALSE(unassigned->record.FilePath);
  EXPECT_EQ(unassigned->record.ExportOptions, 2);
  EXPECT_EQ(unassigned->record.IncludeLinksWhenPackage, 1);
  // "Nothing" as frame colour gives 0, while Gold in the second assignment gives a stock colour
  // id.
  EXPECT_EQ(unassigned->record.FrameColor, 0);
  // The number of stories is kept beside the dictionary, so the two have to be changed together.
  EXPECT_EQ(unassigned->record.assignedStoryCount, 1);
  auto *stories = dynamic_cast<VKBinaryDict *>(unassigned->record.stories.get());
  ASSERT_NE(stories, nullptr);
  auto *story = dynamic_cast<VKAssignedStory *>(stories->objectForKey(0x11));
  ASSERT_NE(story, nullptr);
  // A story carries the id of the assignment around it, taken from the parent and not from an
  // attribute of its own.
  EXPECT_EQ(story->record.assignmentID, 0x10);
  EXPECT_EQ(story->record.StoryReference, 0xe1);
  auto *mine = dynamic_cast<VKAssignment *>(data->assignments->objectForKey(0x20));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(text(mine->record.UserName), "Ann");
  EXPECT_EQ(mine->record.FrameColor, stockID("Gold"));

  // The article has the id 0xe1, the same number the assigned story refers to; they do not clash,
  // as articles have a dictionary of their own.
  auto *article = dynamic_cast<VKArticle *>(data->articles->objectForKey(0xe1));
  ASSERT_NE(article, nullptr);
  EXPECT_EQ(article->record.ArticleExportStatus, 1);
  // The members are packed 32-bit ids in a VKData, so count() gives 3 ids and not 12 bytes.
  auto *members = dynamic_cast<VKData *>(article->record.members.get());
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->count(), 3);
  const auto *ids = reinterpret_cast<const int32_t *>(members->bytes());
  // The ids come from ItemRef and keep the document order: 0xe0, 0xdc, 5, neither sorted nor taken
  // from Self.
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{0xe0, 0xdc, 0x5}));
}

// Checks profiles, their rules and above all how a data value is converted according to its
// DataType.
TEST(IDMLDesignmap, PreflightProfiles) {
  Designmap designmap;
  // Builds one data object. The DataValue element says type="string" whatever the DataType is, so
  // the conversion has to follow DataType.
  const auto dataObject = [](const char *type, const char *value) {
    return std::string("<RuleDataObject Name=\"n\" DataType=\"") + type +
           "\" Id=\"i\"><Properties><DataValue type=\"" + "string\">" + value +
           "</DataValue></Properties></RuleDataObject>";
  };
  // The six objects keep this order, and the checks below go by position. The second profile has
  // neither a Self nor a rule.
  ASSERT_EQ(
      designmap.read(
          "<PreflightProfile Self=\"u50\" Name=\"Basic\" Description=\"d\">"
          "<PreflightRuleInstance Id=\"ADBE_BlankPages\" Name=\"Blank\" Flag=\"ReturnAsError\">" +
          dataObject("BooleanDataType", "true") + dataObject("BooleanDataType", "True") +
          dataObject("LongLongDataType", "12.9") + dataObject("StringDataType", "text") +
          dataObject("ShortIntegerDataType", "-7") + dataObject("RealDataType", "2.25") +
          "</PreflightRuleInstance><PreflightRuleInstance Name=\"second\"/></PreflightProfile>\n"
          "<PreflightProfile Name=\"empty\"/>"),
      0);
  VKBinaryDict *profiles = designmap.data()->preflightProfiles;
  ASSERT_NE(profiles, nullptr);
  auto *profile = dynamic_cast<VKPreflightProfile *>(profiles->objectForKey(0x50));
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(text(profile->record.Description), "d");
  auto *rules = dynamic_cast<VKBinaryDict *>(profile->record.rules.get());
  ASSERT_NE(rules, nullptr);
  // Rules are numbered from 1 within their profile, also the second one, which has nothing but a
  // name.
  ASSERT_EQ(rules->count(), 2);
  auto *rule = dynamic_cast<VKPreflightRuleInstance *>(rules->objectForKey(1));
  auto *second = dynamic_cast<VKPreflightRuleInstance *>(rules->objectForKey(2));
  ASSERT_NE(rule, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(text(second->record.Name), "second");
  // ReturnAsError has the value 3.
  EXPECT_EQ(rule->record.Flag, 3);
  EXPECT_EQ(text(rule->record.Id), "ADBE_BlankPages");
  VKArray *objects = rule->record.dataObjects.get();
  ASSERT_EQ(objects->count(), 6);
  // "true" gives 1 and "True", on the next line, gives 0: the comparison respects case.
  EXPECT_EQ(at<VKPreflightRuleDataObject>(objects, 0)->record.integerValue, 1);
  EXPECT_EQ(at<VKPreflightRuleDataObject>(objects, 1)->record.integerValue, 0);
  // An integer type drops the decimals without rounding, so "12.9" becomes 12.
  EXPECT_EQ(at<VKPreflightRuleDataObject>(objects, 2)->record.integerValue, 12);
  const VKPreflightRuleDataObjectRec &string = at<VKPreflightRuleDataObject>(objects, 3)->record;
  EXPECT_EQ(string.DataType, 2);
  EXPECT_EQ(text(string.Name), "n");
  EXPECT_EQ(text(string.Id), "i");
  // A string value leaves the number at 0.
  EXPECT_EQ(string.integerValue, 0);
  EXPECT_EQ(at<VKPreflightRuleDataObject>(objects, 4)->record.integerValue, -7);
  // A real value is held in a field of its own, so 2.25 keeps its decimals.
  EXPECT_DOUBLE_EQ(at<VKPreflightRuleDataObject>(objects, 5)->record.realValue, 2.25);
  // A profile without rule instances has no rule dictionary.
  auto *empty = dynamic_cast<VKPreflightProfile *>(profiles->objectForKey(2));
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->record.rules);
}

// The entries of a corpus package, as unzip gives them.
std::vector<ardix::testing::ZipTestEntry> packageEntries(const std::string &package) {
  std::vector<ardix::testing::ZipTestEntry> entries;
  // The listing gives one name per line. The path stands in single quotes for the shell, so it
  // must not contain one itself.
  std::istringstream names(ardix::testing::toolOutput("unzip -Z1 '" + package + "'"));
  std::string name;
  while (std::getline(names, name)) {
    // Names ending in "/" are folders and have no data to extract.
    if (name.empty() || name.back() == '/') continue;
    // The entries keep the order of the listing. mimetype is the one that gets false, as packages
    // of this kind store it uncompressed.
    entries.emplace_back(name,
                         ardix::testing::toolOutput("unzip -p '" + package + "' '" + name + "'"),
                         name != "mimetype");
  }
  return entries;
}

// Puts many elements into a real package and reads it from disk, so that opening the file, the
// other parts and the designmap are tested together.
TEST(IDMLDesignmapCorpus, ElementsAddedToASamplePackage) {
  const std::string package = ardix::testing::corpusFile("idml/idmllib-plain.idml").string();
  ARDIX_REQUIRE_SHARED(std::filesystem::path(package));
  // The package is taken apart with the unzip tool; without it there is nothing to test, so the
  // test is skipped and not failed.
  if (ardix::testing::toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  std::vector<ardix::testing::ZipTestEntry> entries = packageEntries(package);
  auto designmap = std::find_if(
      entries.begin(), entries.end(),
      [](const ardix::testing::ZipTestEntry &entry) { return entry.name == "designmap.xml"; });
  ASSERT_NE(designmap, entries.end());
  // The blank after "Layer" keeps the search from stopping at an element whose name merely begins
  // that way, such as LayerColor.
  const size_t layer = designmap->data.find("<Layer ");
  ASSERT_NE(layer, std::string::npos);
  // All of this goes in front of the sample's own first layer. If one of these readers stopped too
  // early or too late, the sample's layer, part lists or section would be missing below. The text
  // has line breaks between the elements, unlike most of the inputs above.
  const std::string added =
      "<HyphenationException Self=\"HyphenationException/$ID/English: USA\" Name=\"$ID/English: "
      "USA\" "
      "AddedExceptions=\"\" RemovedExceptions=\"\"/>\n"
      "<Condition Self=\"Conditionn1\" Name=\"c\" IndicatorMethod=\"UseHighlight\"/>\n"
      "<Layer Self=\"ub5\" Name=\"Added\" Visible=\"true\" Locked=\"false\" IgnoreWrap=\"false\" "
      "ShowGuides=\"true\" "
      "LockGuides=\"false\" UI=\"true\" Expendable=\"true\" Printable=\"true\">\n<Properties>\n"
      "<LayerColor type=\"enumeration\">Light Blue</LayerColor>\n</Properties>\n</Layer>\n"
      "<TextVariable Self=\"dTextVariableAdded\" Name=\"Added Page Number\" "
      "VariableType=\"LastPageNumberType\">\n"
      "<PageNumberVariablePreference Self=\"p1\" TextBefore=\"\" Format=\"Current\" TextAfter=\"\" "
      "Scope=\"SectionScope\"/>\n</TextVariable>\n"
      "<CrossReferenceFormat Self=\"u8b\" Name=\"Added\" AppliedCharacterStyle=\"n\">\n"
      "<BuildingBlock Self=\"u8bBuildingBlock1\" BlockType=\"ParagraphNumberBuildingBlock\" "
      "AppliedCharacterStyle=\"n\" "
      "CustomText=\"$ID/\" AppliedDelimiter=\"$ID/\" "
      "IncludeDelimiter=\"false\"/>\n</CrossReferenceFormat>\n"
      "<HyperlinkURLDestination Self=\"HyperlinkURLDestination/adobe.com\" "
      "DestinationUniqueKey=\"1\" "
      "Name=\"adobe.com\" DestinationURL=\"http://www.adobe.com\" Hidden=\"false\"/>\n"
      "<Hyperlink Self=\"ufb\" Name=\"website\" Source=\"uf8\" Visible=\"false\" "
      "Highlight=\"None\" Width=\"Thin\" "
      "BorderStyle=\"Solid\" Hidden=\"false\" DestinationUniqueKey=\"1\">\n<Properties>\n"
      "<BorderColor type=\"enumeration\">Black</BorderColor>\n"
      "<Destination "
      "type=\"object\">HyperlinkURLDestination/adobe.com</Destination>\n</Properties>\n</"
      "Hyperlink>\n"
      "<Article Self=\"ue1\" Name=\"my article1\" ArticleExportStatus=\"true\">\n"
      "<ArticleMember Self=\"ue1ArticleMember0\" ItemRef=\"ue0\"/>\n"
      "<ArticleMember Self=\"ue1ArticleMember1\" ItemRef=\"udc\"/>\n</Article>\n"
      "<Index Self=\"uf0\">\n<Topic Self=\"uf0Topicone\" Name=\"one\">\n<Topic "
      "Self=\"uf0TopiconeTopictwo\" "
      "Name=\"two\"/>\n</Topic>\n</Index>\n"
      "<Bookmark Self=\"b1\" Name=\"a\" Destination=\"d\">\n<Bookmark Self=\"b2\" Name=\"b\">\n"
      "<Bookmark Self=\"b3\" Name=\"c\"/>\n</Bookmark>\n</Bookmark>\n"
      "<PreflightProfile Self=\"u99\" Name=\"Added\" Description=\"\">\n"
      "<PreflightRuleInstance Self=\"u61\" Id=\"ADBE_Colorspace\" Name=\"a\" "
      "Flag=\"ReturnAsError\"/>\n"
      "<PreflightRuleInstance Self=\"u62\" Id=\"ADBE_BlankPages\" Name=\"b\" "
      "Flag=\"ReturnAsWarning\">\n"
      "<RuleDataObject Name=\"pages\" DataType=\"BooleanDataType\"><Properties>"
      "<DataValue type=\"boolean\">true</DataValue></Properties></RuleDataObject>\n"
      "</PreflightRuleInstance>\n</PreflightProfile>\n";
  // The position was found as an offset and not as a pointer or iterator, so it stays valid while
  // the string grows.
  designmap->data.insert(layer, added);

  // The folder is declared before the reader and so outlives it; the package file is there as long
  // as the reader may need it.
  ardix::testing::TemporaryDirectory folder;
  const std::string path = (folder.path() / "added.idml").string();
  ardix::testing::WriteZip(path, entries);
  auto filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  auto reader = VKRef<IDMLReader>::adopt(IDMLReader::create(filePath.get(), nullptr));
  // The order matters: the file is opened, then the read is prepared, then the parts are read.
  ASSERT_EQ(reader->openFile(nullptr), 0);
  reader->prepareToRead();
  ASSERT_EQ(reader->read(), 0);
  VKDocumentDataRec *data = reader->dataRec;

  // The corpus layer after the added elements, and the added one.
  ASSERT_NE(data->layers, nullptr);
  EXPECT_EQ(data->layers->count(), 2);
  auto *addedLayer = dynamic_cast<VKDocLayer *>(data->layers->objectForKey(0xb5));
  ASSERT_NE(addedLayer, nullptr);
  // Five attributes of the added layer are "true", and 0xE9 has five bits set (0x80, 0x40, 0x20,
  // 0x08, 0x01). Locked, IgnoreWrap and LockGuides are "false" and set none.
  EXPECT_EQ(addedLayer->record.flags, 0xE9u);
  ASSERT_NE(data->textVariables, nullptr);
  EXPECT_EQ(data->textVariables->count(), 1);
  ASSERT_EQ(countOf(data->crossReferenceFormats), 1);
  EXPECT_EQ(at<VKCrossReference>(data->crossReferenceFormats, 0)->record.buildingBlocks->count(),
            1);
  ASSERT_EQ(countOf(data->hyperlinkSources), 1);
  EXPECT_EQ(text(at<VKHyperlinkSource>(data->hyperlinkSources, 0)->record.Name), "website");
  // The hyperlink's name is kept twice, in the source record and as a copy in the appearance
  // record.
  EXPECT_EQ(text(at<VKHyperlinkAppearance>(data->hyperlinks, 0)->record.nameCopy), "website");
  EXPECT_EQ(text(at<VKHyperlinkAppearance>(data->hyperlinks, 0)->record.destinationText),
            "adobe.com");
  ASSERT_EQ(countOf(data->hyperlinkDestinations), 1);
  EXPECT_EQ(text(at<VKHyperlinkDestination>(data->hyperlinkDestinations, 0)->record.DestinationURL),
            "http://www.adobe.com");
  ASSERT_EQ(countOf(data->articles), 1);
  ASSERT_EQ(countOf(data->indexTopics), 1);
  // Two topics, although one is nested in the other: the list is flat here as well.
  EXPECT_EQ(
      dynamic_cast<VKTopicIndex *>(data->indexTopics->objectAtIndex(0))->record.topics->count(), 2);
  ASSERT_EQ(countOf(data->preflightProfiles), 1);
  auto *profile = dynamic_cast<VKPreflightProfile *>(data->preflightProfiles->objectAtIndex(0));
  EXPECT_EQ(dynamic_cast<VKBinaryDict *>(profile->record.rules.get())->count(), 2);
  // What stands after the added elements in the sample is still read.
  EXPECT_FALSE(reader->storyParts().empty());
  EXPECT_FALSE(reader->spreadParts().empty());
  EXPECT_NE(data->sections, nullptr);
}

// Reads a real designmap cut off at many places. The content of the result does not matter, only
// that each read comes back with a known status.
TEST(IDMLDesignmapCorpus, CutDesignmapsReadToAStatus) {
  const std::string package =
      ardix::testing::corpusFile("idml/jorisros-IDMLlib-example.idml").string();
  ARDIX_REQUIRE_SHARED(std::filesystem::path(package));
  if (ardix::testing::toolOutput("command -v unzip").empty()) GTEST_SKIP() << "unzip is missing";
  const std::string whole = ardix::testing::toolOutput("unzip -p '" + package + "' designmap.xml");
  // More than 1024 bytes means that the loop below runs at least twice, so there is a cut besides
  // the empty one.
  ASSERT_GT(whole.size(), 1024u);
  // The first length is 0, an empty part. The steps take no account of the markup, so a cut may
  // fall inside a tag, a name or a value.
  for (size_t length = 0; length < whole.size(); length += 1024) {
    // A new reader for each length, with the defaults set as in the fixture, so a damaged read
    // leaves nothing behind for the next.
    auto reader = VKRef<IDMLReader>::adopt(IDMLReader::create(nullptr, nullptr));
    VKInitDocumentDefaults(reader->dataRec);
    // The piece is a string of its own and lives until the read has returned.
    const std::string cut = whole.substr(0, length);
    const int32_t status = reader->readPartFromBytes(
        "designmap.xml", reinterpret_cast<const uint8_t *>(cut.data()), cut.size());
    // Which of the two applies depends on where the cut falls, so both are accepted; any other
    // status fails, and the message gives the length to repeat the case with.
    EXPECT_TRUE(status == 0 || status == -3) << length << ": " << status;
  }
}

}  // namespace
