// Styles.xml, the story parts and the XML parts read from parts held in
// memory; inline objects inserted into a corpus story.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPageItemParts.h"
#include "engine/model/classes/VKSwatchParts.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/navigation/VKLinkAnnotations.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/styles/VKTOCStyle.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/model/tables/VKTable.h"
#include "engine/model/text/VKAttributeRuns.h"
#include "engine/model/text/VKNotes.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryPreference.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/idml/IDMLPageItemReader.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/idml/IDMLStoriesReader.h"
#include "testing/SharedFiles.h"
#include "testing/ToolOutput.h"

namespace {

using vkReader::IDMLReader;

// A reader with a new document's defaults; each read takes one part held in
// memory.
class Reading {
 public:
  // The reader is ready to take parts at once: create's pointer is adopted by the reference, then
  // the record gets a new document's defaults and the stock colours. Later checks compare against
  // those defaults, such as the document's baseline grid offset and transparency, so parts have to
  // be read after this set-up.
  Reading() : reader_(VKRef<IDMLReader>::adopt(IDMLReader::create(nullptr, nullptr))) {
    VKInitDocumentDefaults(reader_->dataRec);
    VKBuildStockColors(reader_->dataRec);
  }
  IDMLReader *operator->() const { return reader_.get(); }
  VKDocumentDataRec *data() const { return reader_->dataRec; }
  // The text is copied into texts_ and the reader gets a pointer to that copy, so the bytes
  // outlive the caller's temporary string. The result is the reader's own status: 0 when the part
  // was read, -3 in the tests whose XML breaks off or nests too far.
  int32_t bytes(const char *name, const std::string &text) {
    texts_.push_back(text);
    return reader_->readPartFromBytes(name, reinterpret_cast<const uint8_t *>(texts_.back().data()),
                                      texts_.back().size());
  }
  // Wraps the children in an XML declaration and a root element, so a test writes just the
  // elements it is about. The same root name goes into the start and the end tag, and the part
  // name has to be one the reader pairs with that root, as in the three helpers below.
  int32_t part(const char *name, const char *root, const std::string &children) {
    return bytes(name, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" +
                           std::string(root) +
                           " xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" "
                           "DOMVersion=\"16.0\">\n" +
                           children + "\n</" + root + ">\n");
  }
  int32_t styles(const std::string &children) {
    return part("Resources/Styles.xml", "idPkg:Styles", children);
  }
  int32_t story(const std::string &children) {
    return part("Stories/Story_u1.xml", "idPkg:Story", children);
  }
  int32_t designmap(const std::string &children) {
    return part("designmap.xml", "Document", children);
  }
  // Stories are keyed by the number in their Self, read as hexadecimal after the "u": "ud3" is
  // found under 0xd3. The result is null when no story dictionary exists yet, when the key is
  // absent or when the object is of another type, so tests check it before use.
  VKStory *storyWithID(int32_t id) const {
    return data()->stories != nullptr ? dynamic_cast<VKStory *>(data()->stories->objectForKey(id))
                                      : nullptr;
  }
  // Counts the warnings and errors of one kind that the reads of this object have gathered. A
  // record without an error list counts as 0. The cast is unchecked, so it relies on the list
  // holding nothing but VKDocumentError objects.
  int64_t errorCount(int32_t errorID) const {
    VKArray *errors = data()->errors;
    int64_t count = 0;
    for (int64_t index = 0; errors != nullptr && index < errors->count(); ++index) {
      if (static_cast<vkReader::VKDocumentError *>(errors->objectAtIndex(index))->errorID ==
          errorID)
        ++count;
    }
    return count;
  }

 private:
  VKRef<IDMLReader> reader_;
  std::vector<std::string> texts_;
};

// Gives the whole stored text: the story's own units, its closing return and after them the texts
// of its tables, footnotes and notes. The count of the text data is taken as a number of 16-bit
// units, not bytes. A missing story or text gives an empty string, so a failed read shows up as a
// plain mismatch.
std::u16string textOf(const VKStory *story) {
  if (story == nullptr || !story->record.text) return {};
  const auto *units = reinterpret_cast<const char16_t *>(story->record.text->bytes());
  return std::u16string(units, units + story->record.text->count());
}

// Widens byte by byte, which is right for ASCII alone; a UTF-8 sequence would come out as several
// units.
std::u16string units(const std::string &ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

VKStylesGroup *groupOf(VKObject *object) { return dynamic_cast<VKStylesGroup *>(object); }

// Looks a style up by the number the reader gave it, counted from 1 in reading order. A missing
// group, an unused number and an object of another type all come back as null.
VKStyle *styleNumbered(VKObject *group, int32_t number) {
  VKStylesGroup *styles = groupOf(group);
  return styles != nullptr ? dynamic_cast<VKStyle *>(styles->record.styles->objectForKey(number))
                           : nullptr;
}

// The bounds check covers the upper end only, so the index must not be negative. Because a wrong
// type also gives null, one ASSERT_NE on the result checks presence and type together.
template <typename T>
T *at(const VKArray *array, int64_t index) {
  return array != nullptr && index < array->count() ? dynamic_cast<T *>(array->objectAtIndex(index))
                                                    : nullptr;
}

// Lets the tests pass a record's owning reference directly; template deduction would not turn a
// VKRef<VKArray> into the plain pointer the function above takes.
template <typename T>
T *at(const VKRef<VKArray> &array, int64_t index) {
  return at<T>(array.get(), index);
}

// The default Self "u1" is what makes storyWithID(1) find the story. A caller that passes its own
// attributes replaces that Self too and has to look the story up under the new number.
std::string wrapStory(const std::string &ranges, const std::string &attributes = "Self=\"u1\"") {
  return "<Story " + attributes + ">\n" + ranges + "\n</Story>";
}

// One paragraph range holding one character range, the smallest nesting in which content counts as
// story text. Since the content is put in unescaped, it can hold any elements, such as tables or
// notes.
std::string range(const std::string &content) {
  return "<ParagraphStyleRange><CharacterStyleRange>" + content +
         "</CharacterStyleRange></ParagraphStyleRange>";
}

// Groups take no number of their own, and nesting does not restart the count: the two styles at
// the root are 1 and 2, and the one two groups down is 3. The style inside the unknown
// FutureStyleGroup is dropped without failing the part, which is why the count stays at three.
TEST(IDMLStyles, NestedGroupsShareOneNumberingAndNamesResolve) {
  Reading reading;
  ASSERT_EQ(reading.styles(R"(
<RootParagraphStyleGroup Self="u70">
  <ParagraphStyle Self="ParagraphStyle/$ID/[No paragraph style]" Name="$ID/[No paragraph style]" />
  <ParagraphStyle Self="ParagraphStyle/$ID/NormalParagraphStyle" Name="$ID/NormalParagraphStyle"
      NextStyle="ParagraphStyle/$ID/NormalParagraphStyle" EmptyNestedStyles="true" Imported="true">
    <Properties><BasedOn type="string">$ID/[No paragraph style]</BasedOn></Properties>
  </ParagraphStyle>
  <ParagraphStyleGroup Self="u71" Name="Heads">
    <ParagraphStyleGroup Self="u72" Name="Inner">
      <ParagraphStyle Self="ParagraphStyle/Heads%3aHead%3a 1" Name="Head: 1" PointSize="18" />
    </ParagraphStyleGroup>
  </ParagraphStyleGroup>
</RootParagraphStyleGroup>
<RootTableStyleGroup Self="u80">
  <TableStyle Self="TableStyle/$ID/[No table style]" Name="$ID/[No table style]" />
  <TableStyle Self="TableStyle/Grid" Name="Grid" BasedOn="TableStyle/$ID/[Basic Table]"
      TextTopInset="3" TextLeftInset="4.5" GraphicLeftInset="1" />
</RootTableStyleGroup>
<FutureStyleGroup><ParagraphStyle Name="lost" /></FutureStyleGroup>)"),
            0);
  VKStylesGroup *paragraphs = groupOf(reading.data()->paragraphStyleGroup);
  ASSERT_NE(paragraphs, nullptr);
  ASSERT_EQ(paragraphs->record.styles->count(), 3);
  const char *names[] = {"[No paragraph style]", "NormalParagraphStyle", "Head: 1"};
  for (int32_t number = 1; number <= 3; ++number) {
    VKStyle *style = styleNumbered(paragraphs, number);
    ASSERT_NE(style, nullptr) << number;
    EXPECT_EQ(style->record.kind, kVKStyleParagraph);
    // Just the style that comes first in its root group is marked as the root style, here "[No
    // paragraph style]".
    EXPECT_EQ(style->record.isRoot, number == 1 ? 1 : 0) << number;
    EXPECT_STREQ(style->record.Name->cString(), names[number - 1]);
  }
  VKStyle *normal = styleNumbered(paragraphs, 2);
  // The "$ID/" prefix is cut from the name and survives as the string's tag. A built-in style can
  // therefore still be told from a user style of the same visible name.
  EXPECT_EQ(normal->record.Name->tag(), kVKStringTagBuiltInName);
  EXPECT_STREQ(normal->record.nextStyleName->cString(), "NormalParagraphStyle");
  EXPECT_TRUE(normal->record.exportFlags & kVKStyleEmptyNestedStyles);
  EXPECT_EQ(normal->record.Imported, 1);
  EXPECT_NE(styleNumbered(paragraphs, 3)->record.attributes->count(), 0);

  // BasedOn stays as reference text, also in the attributes.
  VKStyle *grid = styleNumbered(reading.data()->tableStyleGroup, 2);
  ASSERT_NE(grid, nullptr);
  // The reference text is kept whole, with its type prefix and "$ID/", while the number beside it
  // is 0 because the part holds no "[Basic Table]". Code that needs the name of an unresolved base
  // style has to go to the reference.
  EXPECT_STREQ(grid->record.basedOnReference->cString(), "TableStyle/$ID/[Basic Table]");
  EXPECT_EQ(grid->record.BasedOn, 0);  // no style of that name
  // Both references were resolved to numbers: the base "[No paragraph style]" is style 1, and
  // NextStyle names the style itself, number 2. The third style gives no BasedOn and so has 0, not
  // the root style.
  EXPECT_EQ(normal->record.BasedOn, 1);
  EXPECT_EQ(normal->record.NextStyle, 2);
  EXPECT_EQ(styleNumbered(paragraphs, 3)->record.BasedOn, 0);
  // The base reference is searched for by value type, not by key: one attribute holding a string
  // is enough to show that the text went into the attributes as well.
  bool basedOnAttribute = false;
  for (int64_t index = 0; index < grid->record.attributes->count(); ++index) {
    auto *attribute = dynamic_cast<VKAttribute *>(grid->record.attributes->objectAtIndex(index));
    if (attribute != nullptr && attribute->attributeValue.type == kVKAttributeTypeString)
      basedOnAttribute = true;
  }
  EXPECT_TRUE(basedOnAttribute);
  // The text insets are kept, the left one apart from the graphic one.
  const std::pair<int32_t, double> insets[] = {{46636, 3}, {46635, 4.5}, {66672, 1}};
  // The three values differ on purpose: if the text and the graphic left inset shared one key, 4.5
  // and 1 could not both be found.
  for (const auto &[key, expected] : insets) {
    double inset = 0;
    EXPECT_NE(VKGetAttribute(grid->record.attributes.get(), key, &inset), nullptr) << key;
    EXPECT_DOUBLE_EQ(inset, expected) << key;
  }

  // Applied style references, "$ID/" and escapes decoded, resolve by name.
  ASSERT_EQ(reading.story(wrapStory(R"(
<ParagraphStyleRange AppliedParagraphStyle="ParagraphStyle/$ID/NormalParagraphStyle"><CharacterStyleRange><Content>a</Content></CharacterStyleRange></ParagraphStyleRange>
<ParagraphStyleRange AppliedParagraphStyle="ParagraphStyle/Head%3a 1"><CharacterStyleRange><Content>b</Content></CharacterStyleRange></ParagraphStyleRange>
<ParagraphStyleRange AppliedParagraphStyle="n"><CharacterStyleRange AppliedCharacterStyle="n"><Content>c</Content></CharacterStyleRange></ParagraphStyleRange>
<ParagraphStyleRange AppliedParagraphStyle="ParagraphStyle/Missing"></ParagraphStyleRange>)")),
            0);
  VKStory *story = reading.storyWithID(1);
  ASSERT_NE(story, nullptr);
  // The first reference loses "$ID/" and finds style 2. In the second, "%3a" decodes to a colon,
  // so "Head: 1" is found as style 3 although the reference leaves out the group that the style's
  // Self names. "n" and a name without a style both give 0.
  const int32_t applied[] = {2, 3, 0, 0};
  for (int index = 0; index < 4; ++index) {
    auto *run = at<VKAttributesRun>(story->record.paragraphRuns, index);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->record.appliedStyle, applied[index]) << index;
  }
  // An applied style of "n" is not stored as an attribute: the run of the third paragraph keeps an
  // empty list.
  EXPECT_EQ(at<VKAttributesRun>(story->record.paragraphRuns, 2)->record.attributes->count(), 0);
  // A paragraph range without text still gets its run, with equal start and end. Code that walks
  // the runs has to accept zero-length ones.
  auto *empty = at<VKAttributesRun>(story->record.paragraphRuns, 3);
  EXPECT_EQ(empty->record.start, empty->record.end);
}

// The two kinds of record are numbered from 1 in their own dictionaries. Enumerated attributes
// turn into small numbers, and some of them also set a bit in a switch word, so the number and the
// bit have to agree.
TEST(IDMLStyles, TOCStylesAndTrapPresets) {
  Reading reading;
  ASSERT_EQ(reading.styles(R"(
<TOCStyle Self="TOCStyle/a" Name="Contents" Title="Inhalt" TitleStyle="ParagraphStyle/$ID/TOC Title"
    IncludeHidden="true" MakeAnchor="true" RemoveForcedLineBreak="true" SetStoryDirection="Vertical"
    NumberedParagraphs="IncludeNumbersOnly">
  <TOCStyleEntry Name="Head" Level="1" PageNumberPosition="BeforeEntry" Separator="^t" SortAlphabet="true">
    <Properties><FormatStyle type="object">ParagraphStyle/x</FormatStyle></Properties>
  </TOCStyleEntry>
  <TOCStyleEntry Name="Sub" Level="2" />
  <TOCStyleEntry />
</TOCStyle>
<TOCStyle Self="TOCStyle/b" Name="Second" NumberedParagraphs="ExcludeNumbers" />
<TrapPreset Self="TrapPreset/x" Name="Loose" DefaultTrapWidth="0.25" BlackWidth="0.5" TrapJoin="RoundEndJoin"
    TrapEnd="Nonsense" ImagesToImages="true" OneBitImages="true" ImagePlacement="Choke" StepThreshold="10" />)"),
            0);
  ASSERT_NE(reading.data()->tocStyles, nullptr);
  ASSERT_EQ(reading.data()->tocStyles->count(), 2);
  auto *first = dynamic_cast<VKTOCStyle *>(reading.data()->tocStyles->objectForKey(1));
  auto *second = dynamic_cast<VKTOCStyle *>(reading.data()->tocStyles->objectForKey(2));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both the type prefix and "$ID/" are gone from the stored title style, unlike a table style's
  // base reference, which keeps them.
  EXPECT_STREQ(first->record.TitleStyle->cString(), "TOC Title");
  EXPECT_STREQ(first->record.Title->cString(), "Inhalt");
  EXPECT_EQ(first->record.switches, uint32_t{kVKTOCIncludeHidden | kVKTOCRemoveForcedLineBreak |
                                             kVKTOCNumberedParagraphs | kVKTOCMakeAnchor});
  EXPECT_EQ(first->record.StoryDirection, 2);
  // The third TOCStyleEntry has no attributes at all and still counts as an entry, so readers of
  // the list cannot take a name or level for granted.
  ASSERT_EQ(first->record.entries->count(), 3);
  auto *entry = at<VKTOCStyleEntry>(first->record.entries, 0);
  EXPECT_STREQ(entry->record.Name->cString(), "Head");
  EXPECT_EQ(entry->record.Level, 1);
  EXPECT_EQ(entry->record.PageNumberPosition, 1);
  EXPECT_EQ(entry->record.SortAlphabet, 1);
  EXPECT_EQ(at<VKTOCStyleEntry>(first->record.entries, 1)->record.Level, 2);
  EXPECT_STREQ(second->record.Name->cString(), "Second");
  // NumberedParagraphs has three states in two places: IncludeNumbersOnly gives 1 and sets the
  // switch bit, while ExcludeNumbers gives 2 and leaves the bit clear. The bit alone does not tell
  // ExcludeNumbers from an attribute that was not given.
  EXPECT_EQ(first->record.NumberedParagraphs, 1);
  EXPECT_EQ(second->record.NumberedParagraphs, 2);
  EXPECT_EQ(second->record.switches & kVKTOCNumberedParagraphs, 0u);

  ASSERT_NE(reading.data()->trapPresets, nullptr);
  auto *preset = dynamic_cast<VKTrapPreset *>(reading.data()->trapPresets->objectForKey(1));
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(preset->record.flags,
            uint32_t{kVKTrapPresetImagesToImages | kVKTrapPresetOneBitImages});
  EXPECT_EQ(preset->record.TrapJoin, 1);
  // An unknown enumeration word is no error: "Nonsense" leaves the value at 0 and the styles part
  // is still read with status 0. RoundEndJoin and Choke, which are known words, each give 1.
  EXPECT_EQ(preset->record.TrapEnd, 0);
  EXPECT_EQ(preset->record.ImagePlacement, 1);
  EXPECT_DOUBLE_EQ(preset->record.DefaultTrapWidth, 0.25);
  EXPECT_DOUBLE_EQ(preset->record.StepThreshold, 10);
}

// Enable switches reach one bit set from three sides: the style's own attributes, its category
// attributes and the category settings child elements. Where two sources speak of the same bit,
// the one read later decides, so the order in which they are applied matters.
TEST(IDMLStyles, ObjectStyleEnableBits) {
  Reading reading;
  ASSERT_EQ(reading.styles(R"(
<RootObjectStyleGroup Self="u90">
  <ObjectStyle Self="ObjectStyle/$ID/[None]" Name="$ID/[None]" EnableFill="true" EnableStroke="false"
      EnableStrokeAndCornerOptions="true" StrokeEffectAttributeCategory="false" FillDropShadowAttributeCategory="false"
      EnableTextFrameFootnoteOptions="true" AppliedParagraphStyle="ParagraphStyle/$ID/NormalParagraphStyle">
    <ObjectStyleFillEffectsCategorySettings EnableDropShadow="true" EnableSatin="false" />
    <ObjectStyleStrokeEffectsCategorySettings EnableTransparency="true" />
    <StrokeTransparencySetting><BlendingSetting Opacity="10" /></StrokeTransparencySetting>
    <TransformAttributeOption TransformAttrX="1" TransformAttrRefAnchorPoint="CenterAnchor" />
    <ObjectExportOption AltTextSourceType="SourceCustom" CustomAltText="Alt" />
  </ObjectStyle>
  <ObjectStyle Self="ObjectStyle/Frame" Name="Frame" EnableFill="false" EnableTextWrapAndOthers="true">
    <TextWrapPreference TextWrapMode="BoundingBoxTextWrap" />
    <TransparencySetting><BlendingSetting Opacity="40" /></TransparencySetting>
    <BaselineFrameGridOption UseCustomBaselineFrameGrid="true" BaselineFrameGridIncrement="14"
        BaselineFrameGridRelativeOption="TopOfFrame" />
  </ObjectStyle>
</RootObjectStyleGroup>)"),
            0);
  VKStyle *first = styleNumbered(reading.data()->objectStyleGroup, 1);
  VKStyle *second = styleNumbered(reading.data()->objectStyleGroup, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const auto &bits = first->record.objectStyle.enableFlags;
  EXPECT_TRUE(bits.test(45));
  EXPECT_FALSE(bits.test(46));
  EXPECT_FALSE(bits.test(47));  // the stroke effect category comes later and wins
  // The style's attribute FillDropShadowAttributeCategory says false, but the child element's
  // EnableDropShadow says true. The child is read after the attributes, so the bit ends up set.
  EXPECT_TRUE(bits.test(11));   // fill drop shadow, from the category settings
  EXPECT_FALSE(bits.test(31));
  EXPECT_TRUE(bits.test(4));  // stroke transparency
  // Bit 67 lies past the first 64, so the flags do not fit one 64-bit word and must be tested
  // through the bit set.
  EXPECT_TRUE(bits.test(64 + 3));
  EXPECT_EQ(first->record.isRoot, 1);
  EXPECT_EQ(second->record.isRoot, 0);
  EXPECT_STREQ(first->record.thirdName->cString(), "NormalParagraphStyle");
  EXPECT_EQ(first->record.attributes->count() > 0, true);
  // The transform attributes, export options and text wrap stay with the
  // style for the writer and for the items that inherit them.
  const VKTransformAttributeOption &transform = first->record.objectStyle.transformOption;
  // Each transform value has a flag beside it that tells a given value from an absent one. Here X
  // was given and is 1, while Y was not; a reader of the record has to look at ySet before it uses
  // y.
  EXPECT_EQ(transform.xSet, 1);
  EXPECT_DOUBLE_EQ(transform.x, 1);
  EXPECT_EQ(transform.ySet, 0);
  EXPECT_EQ(transform.anchorPoint, 4);
  EXPECT_NE(first->record.objectStyle.exportOptions.get(), nullptr);
  EXPECT_TRUE(second->record.objectStyle.enableFlags.test(56));
  EXPECT_NE(second->record.objectStyle.textWrap.value, 0);
  // The baseline grid belongs to the style's text frame options; what the
  // element leaves out is the document's.
  EXPECT_EQ(first->record.objectStyle.baselineGrid.value, 0);
  const VKBaselineFrameGridRec &grid = second->record.objectStyle.baselineGrid;
  // The value field works as a presence mark: 1 for the style that has a BaselineFrameGridOption
  // element and 0 for the one that has none. The enumeration word TopOfFrame is stored as 2.
  EXPECT_EQ(grid.value, 1);
  EXPECT_EQ(grid.UseCustomBaselineFrameGrid, 1);
  EXPECT_DOUBLE_EQ(grid.BaselineFrameGridIncrement, 14);
  EXPECT_EQ(grid.BaselineFrameGridRelativeOption, 2);
  // The element gives no starting offset, so the expected number is taken from the document's own
  // grid rather than written out. The check then holds whatever the defaults are.
  EXPECT_DOUBLE_EQ(grid.StartingOffsetForBaselineFrameGrid,
                   VKDocumentBaselineFrameGrid(*reading.data()).StartingOffsetForBaselineFrameGrid);
  EXPECT_NE(second->record.objectStyle.textFrameOptions.get(), nullptr);

  // Stroke transparency children are not read: the settings stay the
  // document's defaults; a TransparencySetting changes the object group.
  const VKTransparencySettings &defaults = reading.data()->defaultTransparency;
  EXPECT_DOUBLE_EQ(first->record.objectStyle.transparency.groups[1].blending.opacity,
                   defaults.groups[1].blending.opacity);
  EXPECT_DOUBLE_EQ(first->record.objectStyle.transparency.groups[0].blending.opacity,
                   defaults.groups[0].blending.opacity);
  // Comparing with the default, not with 40, is enough to show that the element reached group 0;
  // the first style's groups are required to equal the defaults exactly.
  EXPECT_NE(second->record.objectStyle.transparency.groups[0].blending.opacity,
            defaults.groups[0].blending.opacity);
}

// The cases fix how markup turns into text units: a Br becomes a return, references and ACE
// instructions become units, and other instructions vanish. One return is added at the end in each
// case, so "a", Br, "b", Br gives a, return, b, return, return.
TEST(IDMLStories, StoryElementAndText) {
  struct Case {
    const char *what;
    std::string story;
    std::u16string text;  // the story's whole text
    int32_t id;
  };
  // Some expectations need working out. The number of an ACE instruction is hexadecimal, so 18
  // gives unit 0x18 and 2028 gives U+2028. "&amp;amp;" is decoded once and leaves "&amp;" as text.
  // U+1F600 takes two units, a surrogate pair. A story without a Self is expected under key 1.
  const Case cases[] = {
      {"Br with and without a space",
       wrapStory(range("<Content>a</Content><Br /><Content>b</Content><Br/>")), u"a\rb\r\r", 1},
      {"entities and character references",
       wrapStory(
           range("<Content>a&amp;b &apos;&quot;&lt;&gt;&#x9;&#233;&#x1F600;&amp;amp;</Content>")),
       u"a&b '\"<>\t\u00e9\U0001F600&amp;\r", 1},
      {"ACE instructions",
       wrapStory(range("<Content><?ACE 18?></Content><Content>x<?ACE 7?><?ACE 8?>y</Content>")),
       u"\x18x\x07\x08y\r", 1},
      {"ACE above 0x7f and other instructions",
       wrapStory(range("<Content>a<?ACE 2028?>b<?AID 001b?>c<?other x?></Content>")),
       u"a\u2028bc\r", 1},
      {"UTF-8", wrapStory(range("<Content>\xc3\xa9t\xc3\xa9 \xe2\x80\x94</Content>")),
       u"\u00e9t\u00e9 \u2014\r", 1},
      {"no Self", wrapStory(range("<Content>x</Content>"), "UserText=\"true\""), u"x\r", 1},
      // Those around ranges are read through; one inside a character range
      // is kept, with a marker at each end.
      {"XMLElement wrappers",
       wrapStory("<XMLElement Self=\"di1\" MarkupTag=\"XMLTag/a\"><XMLElement Self=\"di2\">" +
                 range("<XMLElement Self=\"di3\"><Content>in</Content></XMLElement>") +
                 "</XMLElement></XMLElement>"),
       u"\uef11in\uef11\r", 1},
      {"unknown wrappers",
       wrapStory("<Wrapper A=\"1\"><Properties><X type=\"string\">y</X></Properties>" +
                 range("<Other><Content>deep</Content></Other>") + "</Wrapper>"),
       u"deep\r", 1},
  };
  for (const Case &test : cases) {
    // A fresh reader for each case keeps the stories apart: nearly all of them use the same Self,
    // and the case without one expects key 1 in a document that has no stories yet.
    Reading reading;
    ASSERT_EQ(reading.story(test.story), 0) << test.what;
    VKStory *story = reading.storyWithID(test.id);
    ASSERT_NE(story, nullptr) << test.what;
    EXPECT_EQ(textOf(story), test.text) << test.what;
    // The two lengths differ by exactly one here because none of the cases has a table or note.
    // With such objects the second length also counts their texts.
    EXPECT_EQ(story->record.textLength + 1, story->record.textLengthWithEnd) << test.what;
    EXPECT_EQ(story->record.storyFlags & kVKStoryNotUserText, 0u) << test.what;
  }

  Reading reading;
  // Two stories share one Self, and the later one takes the place of the earlier: the dictionary
  // holds one story with the text "two". The story inside the unknown Stray element is not taken
  // up, or the count would be two.
  ASSERT_EQ(reading.story(wrapStory(range("<Content>one</Content>"),
                                    "Self=\"ud3\" UserText=\"false\" IsEndnoteStory=\"true\" "
                                    "AppliedTOCStyle=\"TOCStyle/Contents\" StoryTitle=\"T\"") +
                          wrapStory(range("<Content>two</Content>"), "Self=\"ud3\"") +
                          "<Stray><Story Self=\"u5\"/></Stray>"),
            0);
  ASSERT_EQ(reading.data()->stories->count(), 1);
  EXPECT_EQ(textOf(reading.storyWithID(0xd3)), u"two\r");
  // The first story's flags went with it.
  EXPECT_EQ(reading.storyWithID(0xd3)->record.storyFlags & kVKStoryNotUserText, 0u);
  Reading flags;
  ASSERT_EQ(flags.story(wrapStory("",
                                  "Self=\"u2\" UserText=\"false\" IsEndnoteStory=\"true\" "
                                  "AppliedTOCStyle=\"TOCStyle/Contents\" StoryTitle=\"T\" "
                                  "TrackChanges=\"true\"") +
                        wrapStory("", "Self=\"u4\" TrackChanges=\"false\"") +
                        wrapStory("", "Self=\"u6\"")),
            0);
  VKStory *flagged = flags.storyWithID(2);
  ASSERT_NE(flagged, nullptr);
  // TrackChanges: bit 2 when given, bit 4 its value.
  const auto tracking = [&flags](int32_t id) {
    return flags.storyWithID(id)->record.storyPreference.flags &
           (kVKStoryTrackChangesGiven | kVKStoryTrackChanges);
  };
  EXPECT_EQ(tracking(2), kVKStoryTrackChangesGiven | kVKStoryTrackChanges);
  EXPECT_EQ(tracking(4), kVKStoryTrackChangesGiven);
  EXPECT_EQ(tracking(6), 0u);
  EXPECT_TRUE(flagged->record.storyFlags & kVKStoryNotUserText);
  EXPECT_TRUE(flagged->record.storyFlags & kVKStoryIsEndnoteStory);
  EXPECT_STREQ(flagged->record.AppliedTOCStyle->cString(), "Contents");
  // A story without any range still has text, namely its closing return.
  EXPECT_EQ(textOf(flagged), u"\r");

  // A missing "=" ends the story with -3, which is still stored.
  Reading broken;
  // PointSize has no "=", so the attribute list cannot be read on and the status -3 comes all the
  // way up from the range to the part.
  EXPECT_EQ(broken.story("<Story Self=\"u3\"><ParagraphStyleRange PointSize><Content>x</Content>"),
            -3);
}

// Cell texts go behind the story's own return, in grid order, and each cell record then points
// into that one text. The marker 0xEF16 takes one unit at the table's place, so "t", marker and
// "u" make a text length of 3.
TEST(IDMLStories, TablesFillTheirCellsInto) {
  Reading reading;
  ASSERT_EQ(
      reading.story(wrapStory(
          range(
              R"(<Content>t</Content><Table Self="ud3i1f4" HeaderRowCount="0" BodyRowCount="2" ColumnCount="2" AppliedTableStyle="TableStyle/$ID/[Basic Table]" TableDirection="RightToLeftDirection" TextTopInset="6" CellType="TextTypeCell" ClipContentToGraphicCell="true">
  <Row Self="r0" SingleRowHeight="20" KeepWithNextRow="true" StartRow="NextPage" />
  <Column Self="c0" SingleColumnWidth="50" />
  <Cell Name="0:0" RowSpan="1" ColumnSpan="2"><ParagraphStyleRange><CharacterStyleRange><Content>a</Content></CharacterStyleRange></ParagraphStyleRange></Cell>
  <Cell Name="1:0" RowSpan="0"><ParagraphStyleRange><CharacterStyleRange><Content>b</Content></CharacterStyleRange></ParagraphStyleRange></Cell>
  <Cell Name="0:1" AppliedCellStyle="CellStyle/$ID/[None]" AppliedCellStylePriority="2"><ParagraphStyleRange><CharacterStyleRange><Content>c</Content></CharacterStyleRange></ParagraphStyleRange></Cell>
  <Cell Name="1:1"><ParagraphStyleRange><CharacterStyleRange><Content>d</Content></CharacterStyleRange></ParagraphStyleRange></Cell>
</Table><Content>u</Content>)"),
          "Self=\"ud3\"")),
      0);
  VKStory *story = reading.storyWithID(0xd3);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(textOf(story), u"t\uef16u\ra\rb\rc\rd\r");
  EXPECT_EQ(story->record.textLength, 3);
  // Three units and the story's return make 4; four cells of one letter and one return each add 8,
  // which gives 12. The cell texts therefore start at 4, 6, 8 and 10.
  EXPECT_EQ(story->record.textLengthWithEnd, 12);
  auto *table = at<VKTable>(story->record.tables, 0);
  ASSERT_NE(table, nullptr);
  const VKTableRec &fields = table->record;
  // Only the part of the Self after the "i" is kept: "ud3i1f4" gives 0x1f4.
  EXPECT_EQ(fields.Self, 0x1f4);
  EXPECT_EQ(fields.tableKey, kVKTableKeyTag);
  EXPECT_EQ(fields.anchorPosition, 1);
  EXPECT_EQ(fields.rowCount, 2);
  EXPECT_EQ(fields.cellCount, 4);
  EXPECT_EQ(fields.TableDirection, 1);
  // The table's style is stored as a bare name, while the cells further down keep their style
  // reference whole, prefix included. Comparing the two needs that difference taken into account.
  EXPECT_STREQ(fields.AppliedTableStyle->cString(), "[Basic Table]");
  EXPECT_DOUBLE_EQ(fields.defaults.TopInset, 6);
  EXPECT_EQ(fields.defaults.cellTypeIsText, 1);
  EXPECT_EQ(fields.defaults.clipFlags, kVKClipContentToGraphicCell);
  EXPECT_EQ(fields.cellStory, story);
  const char16_t cellText[] = {u'a', u'b', u'c', u'd'};
  for (int32_t index = 0; index < 4; ++index) {
    VKTableCellRec *cell = table->cellAt(index);
    ASSERT_NE(cell, nullptr);
    // A cell's Name is column first, then row, and the cells are stored row by row. In this grid
    // of two columns the index is row times 2 plus column, so "0:1" is cell 2.
    EXPECT_EQ(cell->column, index % 2);
    EXPECT_EQ(cell->row, index / 2);
    EXPECT_EQ(cell->textLength, 1);
    EXPECT_EQ(textOf(story)[static_cast<size_t>(cell->textStart)], cellText[index]) << index;
    // Cells start from the table's defaults, but not for each field: the top inset of 6 comes
    // through, while the table's own cell type stays with the table and the cells have 0.
    EXPECT_EQ(cell->attributes.cellTypeIsText, 0);
    EXPECT_DOUBLE_EQ(cell->attributes.TopInset, 6);
    EXPECT_EQ(cell->state, kVKCellCreated);
  }
  // Spans are counts of rows and columns, at least 1; the cell named "1:0"
  // fills the place cell 0's span covers.
  EXPECT_EQ(table->cellAt(0)->ColumnSpan, 2);
  EXPECT_EQ(table->cellAt(0)->RowSpan, 1);
  // The element says RowSpan="0". A stored span is never below 1 here, so code that steps through
  // the grid by spans always moves on.
  EXPECT_EQ(table->cellAt(1)->RowSpan, 1);
  EXPECT_FALSE(table->cellAt(1)->state & kVKCellCoveredBySpan);
  EXPECT_STREQ(table->cellAt(2)->appliedCellStyleName->cString(), "CellStyle/$ID/[None]");
  // A cell without a priority keeps 0.
  for (int32_t index = 0; index < 4; ++index)
    EXPECT_EQ(table->cellAt(index)->AppliedCellStylePriority, index == 2 ? 2 : 0) << index;
  const auto *rows = reinterpret_cast<const VKTableRowRec *>(fields.rows->bytes());
  // Rows and columns are packed records in raw data, not objects, so they are reached by casting
  // the bytes and by index.
  EXPECT_DOUBLE_EQ(rows[0].SingleRowHeight, 20);
  EXPECT_EQ(rows[0].KeepWithNextRow, 1);
  EXPECT_EQ(rows[0].StartRow, 3);
  // AutoGrow was not given, and -1 marks that, apart from a given false. KeepWithNextRow has no
  // such mark: the row without an element simply has 0.
  EXPECT_EQ(rows[0].AutoGrow, -1);
  EXPECT_EQ(rows[1].KeepWithNextRow, 0);  // no Row element
  EXPECT_DOUBLE_EQ(
      reinterpret_cast<const VKTableColumnRec *>(fields.columns->bytes())[0].SingleColumnWidth, 50);
  // The cell runs follow the story's runs, moved to the cells' texts.
  auto *lastParagraph =
      at<VKAttributesRun>(story->record.paragraphRuns, story->record.paragraphRuns->count() - 1);
  // The runs of the last cell were moved along with its text: its paragraph run starts at 10,
  // where the "d" lies, not at 0 as in the cell's own sub-story.
  EXPECT_EQ(lastParagraph->record.start, table->cellAt(3)->textStart);
}

// A cell keeps the formatting its Cell element gives, over the table's
// defaults, and only that in its own dictionary: a cell that gives none has
// no dictionary, so a package written from it gains no local values.
TEST(IDMLStories, CellsKeepTheirOwnFormatting) {
  Reading reading;
  // The colour has to be read before the story, because the cell's FillColor is turned into a
  // colour number when the cell is read.
  ASSERT_EQ(reading.part("Resources/Graphic.xml", "idPkg:Graphic",
                         "<Color Self=\"Color/Red\" Model=\"Process\" Space=\"RGB\" "
                         "ColorValue=\"255 0 0\" Name=\"Red\"/>"),
            0);
  // The number of the colour is given out by the reader, after those of the stock colours, so it
  // is looked up by name. Without the check that it is above 0, a colour that was not found could
  // match a fill that was not resolved.
  int32_t red = 0;
  VKBinaryDict *swatches = reading.data()->swatches;
  for (int64_t index = 0; swatches != nullptr && index < swatches->count(); ++index) {
    auto *swatch = dynamic_cast<VKColorData *>(swatches->objectAtIndex(index));
    if (swatch != nullptr && swatch->record.Name && swatch->record.Name->isEqualToCString("Red"))
      red = swatch->record.colorID;
  }
  ASSERT_GT(red, 0);
  ASSERT_EQ(
      reading.story(wrapStory(range(
          R"(<Table BodyRowCount="1" ColumnCount="2" TextTopInset="6" ClipContentToTextCell="true">
  <Cell Name="0:0" FillColor="Color/Red" FillTint="40" TopInset="9" TopEdgeStrokeWeight="2.5" ClipContentToTextCell="false"><ParagraphStyleRange><CharacterStyleRange><Content>a</Content></CharacterStyleRange></ParagraphStyleRange></Cell>
  <Cell Name="1:0"><ParagraphStyleRange><CharacterStyleRange><Content>b</Content></CharacterStyleRange></ParagraphStyleRange></Cell>
</Table>)"))),
      0);
  auto *table = at<VKTable>(reading.storyWithID(1)->record.tables, 0);
  ASSERT_NE(table, nullptr);
  const VKTableCellRec *own = table->cellAt(0);
  const VKTableCellRec *plain = table->cellAt(1);
  ASSERT_NE(own->cellAttributes, nullptr);
  struct Value {
    int32_t id;
    double expected;
  } values[] = {
      {kVKUseCellFillColor, static_cast<double>(red)},
      {46654, 40},   // FillTint
      {46636, 9},    // TopInset
      {46663, 2.5},  // TopEdgeStrokeWeight
  };
  for (const Value &value : values) {
    SCOPED_TRACE(value.id);
    auto *attribute = dynamic_cast<VKAttribute *>(own->cellAttributes->objectForKey(value.id));
    ASSERT_NE(attribute, nullptr);
    const VKAttributeValue &stored = attribute->attributeValue;
    // The colour is stored as an integer and the tint, inset and weight as reals; picking the
    // field by the stored type lets one loop compare all four. Reading the wrong field of the
    // value would give a meaningless number.
    EXPECT_DOUBLE_EQ(stored.type == kVKAttributeTypeInt32 ? stored.value.int32 : stored.value.real,
                     value.expected);
  }
  // The cell gives five formatting attributes but its dictionary holds four: ClipContentToTextCell
  // is kept as a bit in clipFlags. There the cell's "false" clears the bit that the table's "true"
  // had set.
  EXPECT_EQ(own->cellAttributes->count(), 4);
  EXPECT_EQ(own->attributes.fill.color, red);
  EXPECT_DOUBLE_EQ(own->attributes.fill.tint, 40);
  EXPECT_DOUBLE_EQ(own->attributes.TopInset, 9);
  EXPECT_DOUBLE_EQ(own->attributes.topEdgeStroke.weight, 2.5);
  EXPECT_EQ(own->attributes.clipFlags & kVKClipContentToCell, 0);
  // A cell without formatting of its own has a null dictionary, not an empty one, so users of
  // cellAttributes must check the pointer. Its effective attributes still carry the table's inset
  // of 6 and the clip bit.
  EXPECT_EQ(plain->cellAttributes, nullptr);
  EXPECT_DOUBLE_EQ(plain->attributes.TopInset, 6);
  EXPECT_EQ(plain->attributes.clipFlags, kVKClipContentToCell);
}

// A package leaves out the cells a merged cell covers: each Cell goes to the
// place its Name gives, or without a usable Name to the next place no cell
// fills or covers; the covered places stay empty and marked.
TEST(IDMLStories, MergedCellsKeepTheirPlaces) {
  auto cell = [](const std::string &attributes, const std::string &text) {
    return "<Cell " + attributes + "><ParagraphStyleRange><CharacterStyleRange><Content>" + text +
           "</Content></CharacterStyleRange></ParagraphStyleRange></Cell>";
  };
  // Places count row by row through a grid of two by two: 0 is "0:0", 1 is "1:0", 2 is "0:1" and 3
  // is "1:1". A column span on the first cell therefore covers place 1, and a row span covers
  // place 2.
  struct Case {
    std::string cells;
    std::vector<std::string> placed;  // the text at each of the four places, "" for none
    int32_t covered;                  // the place marked covered
  };
  // In the fourth case "t" spans two rows and covers place 2. "5:0" lies outside the two columns,
  // so "b" goes to the next open place, 1. The last "0:0" is already taken, and since 2 is
  // covered, "d" ends up at 3.
  const std::vector<Case> cases = {
      {cell("Name=\"0:0\" ColumnSpan=\"2\"", "w") + cell("Name=\"0:1\"", "c") +
           cell("Name=\"1:1\"", "d"),
       {"w", "", "c", "d"},
       1},
      {cell("ColumnSpan=\"2\"", "w") + cell("", "c") + cell("", "d"), {"w", "", "c", "d"}, 1},
      {cell("Name=\"0:0\" RowSpan=\"2\"", "t") + cell("Name=\"1:0\"", "b") +
           cell("Name=\"1:1\"", "d"),
       {"t", "b", "", "d"},
       2},
      // Names out of the grid, malformed or taken fall back to the next open place.
      {cell("Name=\"0:0\" RowSpan=\"2\"", "t") + cell("Name=\"5:0\"", "b") +
           cell("Name=\"0:0\"", "d"),
       {"t", "b", "", "d"},
       2},
      {cell("Name=\"x:0\" RowSpan=\"2\"", "t") + cell("Name=\"1:\"", "b") +
           cell("Name=\"-1:1\"", "d"),
       {"t", "b", "", "d"},
       2},
  };
  for (size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(index);
    Reading reading;
    ASSERT_EQ(reading.story(wrapStory(range("<Table BodyRowCount=\"2\" ColumnCount=\"2\">" +
                                            cases[index].cells + "</Table>"))),
              0);
    VKStory *story = reading.storyWithID(1);
    auto *table = at<VKTable>(story->record.tables, 0);
    ASSERT_NE(table, nullptr);
    const std::u16string text = textOf(story);
    for (int32_t place = 0; place < 4; ++place) {
      const VKTableCellRec *placed = table->cellAt(place);
      const std::u16string expected(cases[index].placed[static_cast<size_t>(place)].begin(),
                                    cases[index].placed[static_cast<size_t>(place)].end());
      // Empty places are compared too, so they need a text start within the text: substr throws
      // when the start lies past the end. A length of 0 then gives the empty string that is
      // expected for them.
      EXPECT_EQ(text.substr(static_cast<size_t>(placed->textStart),
                            static_cast<size_t>(placed->textLength)),
                expected)
          << place;
      // Checked for all four places, so a mark that is missing and a mark too many both fail.
      EXPECT_EQ((placed->state & kVKCellCoveredBySpan) != 0, place == cases[index].covered)
          << place;
    }
  }
}

// The declared counts, not the elements found, fix the size of the grid. Rows beyond them are
// dropped, places without a Cell stay empty, and counts that are negative or too large leave a
// table without cells but still with its marker in the text.
TEST(IDMLStories, TableSizesBeyondTheirCountsOrLimits) {
  // Header 1, body 2, footer 1, three columns: 4 rows, 12 cells; a fifth Row
  // is passed over with a warning.
  std::string rows;
  // Each height is the row's index plus one, so the value 4 in the last record shows that the
  // fourth Row landed there and the fifth, of height 5, did not overwrite it.
  for (int index = 0; index < 5; ++index)
    rows += "<Row SingleRowHeight=\"" + std::to_string(index + 1) + "\" />";
  Reading reading;
  ASSERT_EQ(reading.story(wrapStory(
                range("<Table HeaderRowCount=\"1\" BodyRowCount=\"2\" FooterRowCount=\"1\" "
                      "ColumnCount=\"3\">" +
                      rows + "<Cell/></Table><Content>z</Content>"))),
            0);
  auto *table = at<VKTable>(reading.storyWithID(1)->record.tables, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->record.rowCount, 4);
  EXPECT_EQ(table->record.cellCount, 12);
  EXPECT_DOUBLE_EQ(
      reinterpret_cast<const VKTableRowRec *>(table->record.rows->bytes())[3].SingleRowHeight, 4);
  EXPECT_EQ(reading.errorCount(kVKIDMLErrorSkippedElement), 1);
  // Two returns follow the "z": the story's own and that of the one Cell element. The eleven
  // places without an element add no text.
  EXPECT_EQ(textOf(reading.storyWithID(1)), u"\uef16z\r\r");

  // Declared sizes past the limits, or negative, make no grid at all.
  for (const char *counts :
       {"BodyRowCount=\"100000\" ColumnCount=\"100000\"", "BodyRowCount=\"-1\" ColumnCount=\"2\"",
        "BodyRowCount=\"2000\" ColumnCount=\"2000\"",
        "BodyRowCount=\"2147483647\" HeaderRowCount=\"2147483647\" ColumnCount=\"1\""}) {
    // The last pair of counts adds up to 4294967294, which does not fit a 32-bit integer; such a
    // sum must not wrap round into a small size that passes the limit. One of the others needs no
    // overflow: 2000 by 2000 is refused at four million cells.
    Reading large;
    ASSERT_EQ(
        large.story(wrapStory(range(
            std::string("<Table ") + counts +
            "><Row/><Column/><Cell><ParagraphStyleRange><CharacterStyleRange><Content>q</Content>"
            "</CharacterStyleRange></ParagraphStyleRange></Cell></Table>"))),
        0)
        << counts;
    auto *big = at<VKTable>(large.storyWithID(1)->record.tables, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(big->record.cells) << counts;
    // One warning stands for the whole table; its Row, Column and Cell elements do not add their
    // own. The cell's "q" is dropped, and the text holds the marker and the story's return.
    EXPECT_EQ(large.errorCount(kVKIDMLErrorSkippedElement), 1) << counts;
    EXPECT_EQ(textOf(large.storyWithID(1)), u"\uef16\r") << counts;
  }
}

// Every note puts one marker at its place and its text goes behind the story's return, in the
// order of the markers. The two endnote elements leave markers as well but no text: the
// EndnoteRange's "lost" is gone. Line breaks between the elements are not text either.
TEST(IDMLStories, NotesFootnotesAndEndnotes) {
  Reading reading;
  ASSERT_EQ(reading.story(wrapStory(range(R"(<Content>a</Content>
<Footnote Self="f1" SpaceBetween="3"><Properties><X type="string">y</X></Properties><ParagraphStyleRange><CharacterStyleRange><Content>first</Content></CharacterStyleRange></ParagraphStyleRange></Footnote>
<Note Collapsed="true" CreationDate="2008-02-24T23:12:55" ModificationDate="2008-02-24T23:16:44+02:00" UserName="Ann"><ParagraphStyleRange><CharacterStyleRange><Content>note</Content></CharacterStyleRange></ParagraphStyleRange></Note>
<Footnote><ParagraphStyleRange><CharacterStyleRange><Content>second</Content></CharacterStyleRange></ParagraphStyleRange></Footnote>
<EndnoteAnchor Self="e1" EndnoteAnchor="u2a" EndnoteTextRange="u2b" StoryOffset="12" />
<EndnoteRange Self="r1" EndnoteRangeStartIndex="1"><Content>lost</Content></EndnoteRange><Content>b</Content>)"))),
            0);
  VKStory *story = reading.storyWithID(1);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(textOf(story), u"a\uef13\uef15\uef13\uef13\uef13b\rfirst\rnote\rsecond\r");
  auto *first = at<VKFootnote>(story->record.footnotes, 0);
  auto *second = at<VKFootnote>(story->record.footnotes, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Keys and numbers count differently: the key is a fixed base plus an index from 0, while the
  // number shown starts at 1. The note between the two footnotes does not use up a footnote
  // number.
  EXPECT_EQ(first->record.key, 0x464E0000);
  EXPECT_EQ(second->record.key, 0x464E0001);
  EXPECT_EQ(first->record.number, 1);
  EXPECT_EQ(second->record.number, 2);
  EXPECT_EQ(first->record.anchorPosition, 1);
  // These are offsets into the merged text. Seven units and a return come first, so "first" begins
  // at 8 and ends at 13, the place of its own return. The note's text follows at 14, which is its
  // readValue.
  EXPECT_EQ(first->record.values[0], 8);
  EXPECT_EQ(first->record.values[1], 13);
  // The footnote keeps its own text for the writer.
  EXPECT_EQ(textOf(first->record.story.get()), u"first\r");
  auto *note = at<VKNote>(story->record.notes, 0);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->record.key, 0x4E4D0000);
  EXPECT_EQ(note->record.Collapsed, 1);
  EXPECT_STREQ(note->record.UserName->cString(), "Ann");
  // 2008-02-24T23:12:55 read as GMT: 100-ns ticks since 1601.
  EXPECT_EQ(note->record.CreationDate, uint64_t{12848368375} * 10000000u);
  // The offset is taken off to get GMT: 23:16:44+02:00 is 21:16:44, so this time lies 6971 seconds
  // before the creation time although its clock reading is later.
  EXPECT_EQ(note->record.ModificationDate, uint64_t{12848361404} * 10000000u);
  EXPECT_EQ(note->record.readValue, 14);
  auto *anchor = at<VKEndnote>(story->record.endnotes, 0);
  auto *range = at<VKEndnote>(story->record.endnotes, 1);
  ASSERT_NE(anchor, nullptr);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(anchor->record.key, 0x454E0000);
  // The anchor's position is its StoryOffset of 12, not its place in the text, which is 4. The
  // EndnoteRange gives no such attribute and gets the place of its marker, 5.
  EXPECT_EQ(anchor->record.anchorPosition, 12);
  EXPECT_EQ(anchor->record.EndnoteTextRange, 0x2b);
  EXPECT_EQ(range->record.anchorPosition, 5);
  ASSERT_TRUE(story->record.textMarkers);
  // Five objects, five entries: both footnotes, the note, the anchor and the range each have one,
  // matching the five marker units in the text.
  EXPECT_EQ(story->record.textMarkers->count(), 5);
}

// A footnote's attributes are those of the footnote options: one of them
// without its "=" ends the story with -3, keeping the footnote and its text;
// an attribute those options do not hold is passed over.
TEST(IDMLStories, AFootnoteOptionWithoutItsValueEndsTheStory) {
  // The tail is shared, so the failing and the passing story differ in nothing but the attribute
  // name in front of it.
  const std::string note =
      "<ParagraphStyleRange><CharacterStyleRange><Content>n</Content></CharacterStyleRange>"
      "</ParagraphStyleRange></Footnote><Content>b</Content>";
  Reading broken;
  EXPECT_EQ(broken.story(wrapStory(range("<Content>a</Content><Footnote StartAt>" + note))), -3);
  VKStory *story = broken.storyWithID(1);
  ASSERT_NE(story, nullptr);
  auto *footnote = at<VKFootnote>(story->record.footnotes, 0);
  ASSERT_NE(footnote, nullptr);
  ASSERT_TRUE(footnote->record.story);
  EXPECT_EQ(footnote->record.number, 1);

  Reading passed;
  // The attribute has no "=" either, but its name is not among the footnote options, so it is
  // skipped and the text comes out as if it were not there.
  ASSERT_EQ(passed.story(wrapStory(range("<Content>a</Content><Footnote Unlisted>" + note))), 0);
  EXPECT_EQ(textOf(passed.storyWithID(1)), u"a\uef13b\rn\r");

  // An endnote element never fails the story: a listed attribute without
  // its "=" only ends the element.
  Reading endnote;
  EXPECT_EQ(
      endnote.story(wrapStory(range(
          "<Content>a</Content><EndnoteAnchor Self StoryOffset=\"3\" /><Content>b</Content>"))),
      0);
  ASSERT_NE(endnote.storyWithID(1), nullptr);
  // The endnote's marker is in the text even though its element ended early, and the text after
  // the element is read as usual.
  EXPECT_EQ(textOf(endnote.storyWithID(1)), u"a\uef13b\r");
}

// A table in a footnote's text moves into the story with the footnote's
// text: its marker, its anchor and its cells' ranges follow the merged text.
TEST(IDMLStories, AFootnotesTableMovesIntoTheStory) {
  Reading reading;
  ASSERT_EQ(reading.story(wrapStory(range(R"(<Content>a</Content>
<Footnote><ParagraphStyleRange><CharacterStyleRange><Content>n</Content><Table Self="u1i2a" BodyRowCount="1" ColumnCount="2">
  <Cell Name="0:0"><ParagraphStyleRange><CharacterStyleRange><Content>x</Content></CharacterStyleRange></ParagraphStyleRange></Cell>
  <Cell Name="1:0"><ParagraphStyleRange><CharacterStyleRange><Content>y</Content></CharacterStyleRange></ParagraphStyleRange></Cell>
</Table><Content>m</Content></CharacterStyleRange></ParagraphStyleRange></Footnote><Content>b</Content>)"))),
            0);
  VKStory *story = reading.storyWithID(1);
  ASSERT_NE(story, nullptr);
  // The story, its return, the footnote's text, then the table's cells.
  EXPECT_EQ(textOf(story), u"a\uef13b\rn\uef16m\rx\ry\r");
  EXPECT_EQ(story->record.textLengthWithEnd, 12);
  auto *footnote = at<VKFootnote>(story->record.footnotes, 0);
  ASSERT_NE(footnote, nullptr);
  EXPECT_EQ(footnote->record.values[0], 4);
  VKStory *own = footnote->record.story.get();
  ASSERT_NE(own, nullptr);
  // The footnote's own story keeps the table's marker but neither the table nor its cell texts:
  // the table now belongs to the outer story alone.
  EXPECT_EQ(textOf(own), u"n\uef16m\r");
  EXPECT_TRUE(!own->record.tables || own->record.tables->count() == 0);
  auto *table = at<VKTable>(story->record.tables, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->record.Self, 0x2a);
  // The table stood at 1 in the footnote's text, which begins at 4 in the story, so its anchor
  // moves to 5. The cells' starts, 8 and 10, are offsets into the outer text too, which is why
  // cellStory has to point at that story.
  EXPECT_EQ(table->record.anchorPosition, 5);
  EXPECT_EQ(table->record.cellStory, story);
  EXPECT_FALSE(table->record.readerObject);
  EXPECT_EQ(table->cellAt(0)->textStart, 8);
  EXPECT_EQ(table->cellAt(1)->textStart, 10);
  // The marker has to move by the same offset as the table. It names the table by its tableKey,
  // not by the number read from the element's Self, and the two must still match after the move.
  bool marked = false;
  for (int64_t index = 0; index < story->record.textMarkers->count(); ++index) {
    const auto *marker = at<VKTextMarker>(story->record.textMarkers, index);
    if (marker != nullptr && marker->record.kind == vkReader::IDMLStoriesReader::kInlineTable)
      marked = marker->record.position == 5 && marker->record.Self == table->record.tableKey;
  }
  EXPECT_TRUE(marked);
}

// Styles and index topics are read before the story because page references are turned into
// numbers while the story is read. A topic that is not there gives 0 and no failure.
TEST(IDMLStories, PageReferencesAndInlineXMLElements) {
  Reading reading;
  ASSERT_EQ(reading.styles("<RootParagraphStyleGroup Self=\"u70\"><ParagraphStyle "
                           "Self=\"ParagraphStyle/H\" "
                           "Name=\"H\"/></RootParagraphStyleGroup>"),
            0);
  ASSERT_EQ(reading.designmap("<Index Self=\"uf0\"><Topic Self=\"uf0TopicnA\" Name=\"A\"/>"
                              "<Topic Self=\"uf0TopicnB\" Name=\"B\"/></Index>"),
            0);
  ASSERT_EQ(reading.story(wrapStory(range(R"(<Content>a</Content>
<PageReference Self="u10" PageReferenceType="ToNextUseOfStyle" ReferencedTopic="uf0TopicnB"><Properties><PageReferenceLimit type="object">ParagraphStyle/H</PageReferenceLimit></Properties></PageReference>
<PageReference Self="u11" ReferencedTopic="uf0TopicnZ"/>
<XMLElement Self="di2i3" MarkupTag="XMLTag/em"><Content>b</Content><XMLElement Self="di2i4" MarkupTag="XMLTag/x"/></XMLElement>
<XMLElement Self="di2i5" MarkupTag="XMLTag/para"><Content>c</Content><Br/><Content>d</Content></XMLElement>)"))),
            0);
  VKStory *story = reading.storyWithID(1);
  ASSERT_NE(story, nullptr);
  // Zero-width markers stand for the references and the elements' ends; an
  // element across a paragraph end keeps its text and loses its markers.
  EXPECT_EQ(textOf(story), u"a\uef11\uef11\uef11b\uef11\uef11\uef18c\rd\r");
  auto *limited = at<VKTextIndexAnchor>(story->record.pageReferences, 0);
  auto *plain = at<VKTextIndexAnchor>(story->record.pageReferences, 1);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(limited->record.Self, 0x10);
  EXPECT_EQ(limited->record.anchorPosition, 1);
  EXPECT_EQ(limited->record.PageReferenceType, 3);
  EXPECT_NE(limited->record.topic, 0);
  EXPECT_NE(limited->record.limitStyle, 0);
  EXPECT_EQ(plain->record.PageReferenceType, 1);  // CurrentPage when not given
  EXPECT_EQ(plain->record.topic, 0);              // no such topic
  ASSERT_TRUE(story->record.xmlElements);
  // Three elements stand directly or nested in the range with text or a marker of their own, but
  // the one whose text crosses the paragraph end is not kept, so two remain. The outer element
  // comes before the one inside it.
  ASSERT_EQ(story->record.xmlElements->count(), 2);
  auto *outer = at<VKInlineXMLElement>(story->record.xmlElements, 0);
  auto *inner = at<VKInlineXMLElement>(story->record.xmlElements, 1);
  EXPECT_STREQ(outer->record.MarkupTag->cString(), "em");
  // Start and end are the places of the two marker units, so the tagged text lies between them.
  // The inner element has no text and needs a single marker, which gives it the same start and
  // end, 5, inside the outer range of 3 to 6.
  EXPECT_EQ(outer->record.start, 3);
  EXPECT_EQ(outer->record.end, 6);
  EXPECT_STREQ(inner->record.Self->cString(), "di2i4");
  EXPECT_EQ(inner->record.start, 5);
  EXPECT_EQ(inner->record.end, 5);  // no text: one marker
}

// The designmap comes first since it brings the hyperlink whose Source the story's element answers
// to, and the variables that instances are matched with by name. A source adds no unit of its own,
// a destination none at all, and each variable instance adds one 0x18.
TEST(IDMLStories, HyperlinkAnchorsAndTextVariables) {
  Reading reading;
  ASSERT_EQ(
      reading.designmap(
          R"(<Hyperlink Self="u90" Name="old" Source="u12b" Visible="false" DestinationUniqueKey="1" />
<TextVariable Self="dTextVariable1" Name="Chapter" VariableType="ChapterNumberType" />
<TextVariable Self="dTextVariable2" Name="Date" VariableType="CreationDateType" />)"),
      0);
  ASSERT_EQ(
      reading.story(wrapStory(R"(<ParagraphStyleRange><CharacterStyleRange><Content>ab</Content>
<HyperlinkTextSource Self="u12b" Name="first" Hidden="false"><Content>xyz</Content></HyperlinkTextSource>
<HyperlinkTextDestination Self="HyperlinkTextDestination/ue5" Name="d" DestinationUniqueKey="1"/>
<HyperlinkTextDestination Self="ue6" Name="e" />
<TextVariableInstance Self="u482" Name="Date" ResultText="today" />
<TextVariableInstance Self="u483" Name="Nothing" ResultText="?" />
<TextVariableInstance Self="u484" Name="$ID/Chapter" ResultText="1" />
</CharacterStyleRange>
<HyperlinkTextSource Self="u12b" Name="moved"><CharacterStyleRange><Content>abc</Content></CharacterStyleRange></HyperlinkTextSource>
<HyperlinkTextSource Self="u999"><CharacterStyleRange><Content>!</Content></CharacterStyleRange></HyperlinkTextSource>
</ParagraphStyleRange>)")),
      0);
  VKStory *story = reading.storyWithID(1);
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(textOf(story),
            u"abxyz\x18\x18\x18"
            u"abc!\r");
  auto *source = at<VKHyperlinkSource>(reading.data()->hyperlinkSources, 0);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->record.sourceStory, 1);
  // Two elements carry the Self "u12b", and the later one wins: the range is that of "abc". Before
  // it lie "ab", "xyz" and three variable units, eight in all, so it runs from 8 to 11 with the
  // end left out.
  EXPECT_EQ(source->record.start, 8);
  EXPECT_EQ(source->record.end, 11);
  EXPECT_EQ(source->record.length, 3);
  EXPECT_STREQ(source->record.Name->cString(), "moved");
  ASSERT_TRUE(story->record.hyperlinkSourceRanges);
  // Three source elements were read and two ranges are kept; no Hyperlink in the designmap names
  // "u999".
  EXPECT_EQ(story->record.hyperlinkSourceRanges->count(), 2);
  auto *destination = at<VKHyperlinkAnchor>(story->record.hyperlinkTextAnchors, 0);
  auto *next = at<VKHyperlinkAnchor>(story->record.hyperlinkTextAnchors, 1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(destination->record.key, 0x484C0000);
  EXPECT_EQ(next->record.key, 0x484C0001);
  // A destination takes no room: its anchor stands at 5, the same place as the first variable unit
  // after it. The number comes from the end of the Self, past the "HyperlinkTextDestination/"
  // prefix.
  EXPECT_EQ(destination->record.anchorPosition, 5);
  EXPECT_EQ(destination->record.Self, 0xe5);
  auto *date = at<VKCalcTextVariable>(story->record.textVariableInstances, 0);
  auto *unknown = at<VKCalcTextVariable>(story->record.textVariableInstances, 1);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(date->record.Self, 0x482);
  EXPECT_EQ(date->record.textPosition, 5);
  EXPECT_EQ(date->record.variableIndex, 1);
  EXPECT_STREQ(date->record.ResultText->cString(), "today");
  // Index 0 is also the index of the first variable, so it does not show that nothing was found.
  // VariableType does: it is 0 for the unknown name and not 0 for "Chapter", which has index 0 as
  // well.
  EXPECT_EQ(unknown->record.variableIndex, 0);
  EXPECT_EQ(unknown->record.VariableType, 0);
  // The name is compared without its "$ID/", as the variable's was read.
  auto *chapter = at<VKCalcTextVariable>(story->record.textVariableInstances, 2);
  ASSERT_NE(chapter, nullptr);
  EXPECT_EQ(chapter->record.variableIndex, 0);
  EXPECT_NE(chapter->record.VariableType, 0);

  // Without text variables an instance is passed over with a warning.
  Reading bare;
  ASSERT_EQ(bare.story(wrapStory(range(
                "<Content>a</Content><TextVariableInstance Self=\"u1\" Name=\"x\" />"
                "<TextVariableInstance Name=\"y\"></TextVariableInstance><Content>b</Content>"))),
            0);
  // With no variables in the document an instance leaves no unit in the text, unlike an unknown
  // name among known variables, which still leaves its 0x18. Both forms, the closed tag and the
  // empty pair, give one warning.
  EXPECT_EQ(textOf(bare.storyWithID(1)), u"ab\r");
  EXPECT_EQ(bare.errorCount(kVKIDMLErrorSkippedElement), 2);
}

// A text frame is tied to its story by number after both exist. Each frame of a story joins its
// chain, but the story's length goes to the frame without a predecessor. Frames of unknown or
// barred stories and items of other kinds are left untouched.
TEST(IDMLStories, TextFramesJoinTheirStory) {
  Reading reading;
  ASSERT_EQ(reading.story(wrapStory(range("<Content>" + std::string(40, 'x') + "</Content>"),
                                    "Self=\"u40\"") +
                          wrapStory(range("<Content>y</Content>"), "Self=\"u41\"")),
            0);
  reading.storyWithID(0x41)->record.storyFlags |= kVKStoryNotWritten;
  // The length is set to -5, a value no text can have, so a frame that the call leaves alone can
  // be told from one whose length was set.
  auto frame = [&](int32_t self, int32_t parent, int32_t previous,
                   int32_t kind = kVKPageItemTextFrame) {
    auto item = VKRef<VKPageItem>::adopt(new VKPageItem(reading.data()));
    item->record.itemKind = kind;
    item->record.Self = self;
    item->record.storyLink->ParentStory = parent;
    item->record.storyLink->PreviousTextFrame = previous;
    item->record.storyLink->textLength = -5;
    vkReader::IDMLPageItemReader(*reading.operator->()).linkTextFrameToStory(item.get());
    return item;
  };
  VKRef<VKPageItem> first = frame(0x100, 0x40, 0);
  VKRef<VKPageItem> second = frame(0x101, 0x40, 0x100);
  VKRef<VKPageItem> stranger = frame(0x102, 0x99, 0);
  VKRef<VKPageItem> barred = frame(0x103, 0x41, 0);
  VKRef<VKPageItem> shape = frame(0x104, 0x40, 0, kVKPageItemFrame);
  VKStory *story = reading.storyWithID(0x40);
  // The link is a plain pointer to the record inside the story object, so it is good for as long
  // as that story stays in the dictionary.
  EXPECT_EQ(first->record.storyLink->story, &story->record);
  // The length is that of the story's own text, forty letters, without the closing return. The
  // second frame names 0x100 as its predecessor and keeps its -5.
  EXPECT_EQ(first->record.storyLink->textLength, 40);
  EXPECT_EQ(second->record.storyLink->textLength, -5);
  EXPECT_EQ(stranger->record.storyLink->story, nullptr);
  EXPECT_EQ(barred->record.storyLink->story, nullptr);
  EXPECT_EQ(shape->record.storyLink->story, nullptr);
  ASSERT_TRUE(story->record.frameChain);
  // The chain is keyed by the frames' Self and holds the two text frames. The plain frame with the
  // same parent is not in it, as it is not of the text frame kind.
  EXPECT_EQ(story->record.frameChain->count(), 2);
  auto *chain = dynamic_cast<VKTextChain *>(story->record.frameChain->objectForKey(0x101));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->record.PreviousTextFrame, 0x100);
  EXPECT_EQ(chain->record.pageItem.get(), second.get());
  // A barred story does not even get an empty chain.
  EXPECT_FALSE(reading.storyWithID(0x41)->record.frameChain);
}

// Stories and XML stories live in separate dictionaries, each made when its part first needs it.
// Reading the tags makes neither, so code that uses them has to expect null.
TEST(IDMLStories, TagsAndBackingStory) {
  Reading reading;
  EXPECT_EQ(
      reading.part(
          "XML/Tags.xml", "idPkg:Tags",
          R"(<XMLTag Self="XMLTag/a" Name="a"><Properties><TagColor type="enumeration">Red</TagColor></Properties></XMLTag>
<XMLTag Self="XMLTag/b" Name="b"><Properties><TagColor type="enumeration">Blue</TagColor></Properties></XMLTag>)"),
      0);
  EXPECT_EQ(reading.data()->stories, nullptr);
  EXPECT_EQ(reading.data()->xmlStories, nullptr);
  EXPECT_EQ(
      reading.part("XML/BackingStory.xml", "idPkg:BackingStory",
                   "<XmlStory Self=\"u8a\">" + range("<Content>kept</Content>") + "</XmlStory>"),
      0);
  ASSERT_NE(reading.data()->xmlStories, nullptr);
  ASSERT_EQ(reading.data()->xmlStories->count(), 1);
  EXPECT_EQ(textOf(dynamic_cast<VKStory *>(reading.data()->xmlStories->objectForKey(0x8a))),
            u"kept\r");
  // Reading the backing story again starts afresh: the earlier story is gone, and the dictionary
  // is left empty rather than null.
  EXPECT_EQ(reading.part("XML/BackingStory.xml", "idPkg:BackingStory", ""), 0);
  EXPECT_EQ(reading.data()->xmlStories->count(), 0);
}

// Nesting far beyond any real file has to come back as a status, not exhaust the stack: readers of
// footnotes, tables and wrappers call each other for each level. The story reached before the
// failure is still in the dictionary.
TEST(IDMLStories, HostileNestingEndsWithAStatus) {
  std::string deep;
  for (int level = 0; level < 10000; ++level) deep += "<XMLElement Self=\"d\">";
  Reading nested;
  EXPECT_EQ(nested.story(wrapStory(deep)), -3);
  ASSERT_NE(nested.storyWithID(1), nullptr);

  // A footnote in a table in a footnote reads; so does one nested far past
  // the depth limit, which fails.
  const std::string cell =
      "<Cell><ParagraphStyleRange><CharacterStyleRange>%</CharacterStyleRange></"
      "ParagraphStyleRange></Cell>";
  auto footnote = [](const std::string &inner) {
    return "<Footnote><ParagraphStyleRange><CharacterStyleRange>" + inner +
           "</CharacterStyleRange></ParagraphStyleRange></Footnote>";
  };
  // Puts the inner markup where the cell's '%' stands. Only the first '%' of the copy is replaced,
  // and the search comes before the insertion, so markup with a '%' of its own would do no harm.
  auto table = [&](const std::string &inner) {
    std::string text = cell;
    text.replace(text.find('%'), 1, inner);
    return "<Table BodyRowCount=\"1\" ColumnCount=\"1\">" + text + "</Table>";
  };
  Reading shallow;
  ASSERT_EQ(shallow.story(wrapStory(range(footnote(table(footnote("<Content>in</Content>")))))), 0);
  // The footnote's text, then its table's cell with the inner anchor.
  EXPECT_EQ(textOf(shallow.storyWithID(1)), u"\uef13\r\uef16\r\uef13\r");
  std::string inner = "<Content>x</Content>";
  // Each turn adds a footnote and a table around what is there, so 200 turns make 400 nested
  // objects, with their cells and ranges in between.
  for (int level = 0; level < 200; ++level) inner = footnote(table(inner));
  Reading deepNotes;
  EXPECT_EQ(deepNotes.story(wrapStory(range(inner))), -3);
}

// The inline objects of the format's story examples, inserted into a copy
// of a corpus story.
TEST(IDMLStories, InlineObjectsInACorpusStory) {
  // The package and the examples are files outside the source, so the test is skipped when either
  // is absent, and again when the unzip tool gives no output.
  const auto package = ardix::testing::corpusFile("idml/simpleidml-interview.idml");
  const auto examples = ardix::testing::idmlReferenceDirectory() /
                        "specification/10_idml_file_reference/10_4_stories/examples";
  if (!std::filesystem::exists(package) || !std::filesystem::exists(examples)) {
    GTEST_SKIP() << "corpus or IDML reference missing";
  }
  const std::string designmap =
      ardix::testing::toolOutput("unzip -p '" + package.string() + "' designmap.xml");
  const std::string styles =
      ardix::testing::toolOutput("unzip -p '" + package.string() + "' Resources/Styles.xml");
  std::string story =
      ardix::testing::toolOutput("unzip -p '" + package.string() + "' Stories/Story_u19a.xml");
  if (designmap.empty() || story.empty()) GTEST_SKIP() << "unzip missing";
  // The example is inserted whole, as it is in the file. A file that cannot be opened gives an
  // empty string, which shows up later as a marker missing from the sequence.
  auto example = [&](const char *name) {
    std::ifstream in(examples / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // Two of the examples are complete stories. Their outer Story tags are cut off, from the first
  // ">" after "<Story" to the last end tag, because a Story inside another story would not be read
  // as its content.
  auto storyContent = [](std::string text) {
    const size_t open = text.find('>', text.find("<Story")) + 1;
    return text.substr(open, text.rfind("</Story>") - open);
  };
  // The order here fixes the expected order of markers and of the texts behind the story. The last
  // example begins below paragraph level and so gets a ParagraphStyleRange around it.
  const std::string inserted =
      example("53_example_table.md") + example("54_example_footnote.md") +
      example("55_example_note.md") + example("56_example_anchored_text_frame.md") +
      storyContent(example("57_example_anchored_graphic.md")) +
      example("58_example_hyperlink_text_source.md") +
      storyContent(example("59_example_hyperlink_text_destination.md")) + "<ParagraphStyleRange>" +
      example("60_example_cross_reference_source.md") + "</ParagraphStyleRange>";
  const size_t end = story.rfind("</Story>");
  ASSERT_NE(end, std::string::npos);
  const std::string original = story;
  story.insert(end, inserted);

  Reading reading;
  // The link is added because the text source example has the Self "u12b"; with no Hyperlink
  // naming it, there would be no source record to take the range.
  std::string withLink = designmap;
  withLink.insert(withLink.rfind("</Document>"),
                  "<Hyperlink Self=\"u9a0\" Name=\"x\" Source=\"u12b\" Visible=\"false\" "
                  "DestinationUniqueKey=\"1\" />");
  ASSERT_EQ(reading.bytes("designmap.xml", withLink), 0);
  ASSERT_EQ(reading.bytes("Resources/Styles.xml", styles), 0);
  // The unchanged story is read first to learn its text. Reading the longer one under the same
  // number then replaces the story object, so the text is kept as a copy and not as a pointer into
  // the story.
  ASSERT_EQ(reading.bytes("Stories/Story_u19a.xml", original), 0);
  const std::u16string before = textOf(reading.storyWithID(0x19a));
  ASSERT_EQ(reading.bytes("Stories/Story_u19a.xml", story), 0);
  VKStory *read = reading.storyWithID(0x19a);
  ASSERT_NE(read, nullptr);
  const std::u16string text = textOf(read);
  // Cuts the text at the story's own length, which leaves out the closing return and all that
  // follows: the texts of the cells, the footnote and the note.
  const std::u16string own = text.substr(0, static_cast<size_t>(read->record.textLength));
  // The original text, then the inserted objects' own text with their
  // markers in order.
  ASSERT_EQ(own.substr(0, before.size() - 1), before.substr(0, before.size() - 1));
  // Collects the listed marker units from the inserted part and passes over the rest, so the check
  // does not depend on the wording of the examples or on other zero-width markers.
  std::u16string markers;
  for (char16_t unit : own.substr(before.size() - 1)) {
    if (unit == 0xEF16 || unit == 0xEF13 || unit == 0xEF15 || unit == 0xEF12 || unit == 0x18)
      markers += unit;
  }
  // In the order of insertion: the table, the footnote, the note, then one 0xEF12 for each of the
  // two anchored items. The closing 0x18 is the unit that text variable instances leave.
  EXPECT_EQ(markers, std::u16string(u"\uef16\uef13\uef15\uef12\uef12\x18"));
  // After the story's return come the three cells, the footnote and the note, each with its own
  // return, in the same order as their markers.
  EXPECT_EQ(text.substr(own.size()),
            u"\r" + units("ABC\rDEF\rGHI\rThis is footnote text.\rThis is a note.\r"));

  auto *table = at<VKTable>(read->record.tables, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->record.cellStory, read);
  const char *cells[] = {"ABC", "DEF", "GHI"};
  for (int32_t index = 0; index < 3; ++index) {
    const VKTableCellRec *cell = table->cellAt(index);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(
        text.substr(static_cast<size_t>(cell->textStart), static_cast<size_t>(cell->textLength)),
        units(cells[index]));
  }
  auto *source = at<VKHyperlinkSource>(reading.data()->hyperlinkSources, 0);
  ASSERT_NE(source, nullptr);
  // The range is checked by the text it cuts out, not by fixed offsets, since those depend on the
  // length of the corpus story.
  EXPECT_EQ(text.substr(static_cast<size_t>(source->record.start),
                        static_cast<size_t>(source->record.length)),
            u"http://www.adobe.com");
  ASSERT_TRUE(read->record.inlineBoxes);
  // Two boxes match the two 0xEF12 units found among the markers, one for the text frame and one
  // for the graphic.
  EXPECT_EQ(read->record.inlineBoxes->count(), 2);
  ASSERT_TRUE(read->record.hyperlinkTextAnchors);
  EXPECT_EQ(read->record.hyperlinkTextAnchors->count(), 1);
}

}  // namespace
