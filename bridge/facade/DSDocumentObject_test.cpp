// The document facade over documents built in the test: its wrapper caches,
// counts, properties, the page and spread facades and the liveness of its
// records.

#include "bridge/facade/DSDocumentObject.h"

#include <gtest/gtest.h>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSFontObject.h"
#include "bridge/facade/DSPageObject.h"
#include "bridge/facade/DSPrintInfoObject.h"
#include "bridge/facade/DSSpreadObject.h"
#include "bridge/facade/DSStyleObjects.h"
#include "engine/fonts_colours/usage/VKColorUsageMarks.h"
#include "engine/fonts_colours/usage/VKUsedFonts.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/model/text/VKStory.h"
#include "engine/readers/quark/VKQuarkPrinter.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;

// Builds small documents in memory by filling a data record by hand, then checks what the facades
// read from it. The helpers put spreads, font families, stories and styles into the record and
// number the pages, as a reader and its post-processing would. The cases then create a facade, or
// a controller that makes one, and compare its answers, often changing the record in between to
// tell kept answers from those read afresh. Order matters: what a facade caches has to be in the
// record before the facade is created or first asked for it.
VKRef<Document> makeDocument(uint32_t type = kVKDocumentTypeIDML) {
  return VKRef<Document>::adopt(new Document(type));
}

// Numbers the pages over all spreads from 1, as post-processing does.
void numberPages(Document *document) {
  VKDocumentDataRec *record = document->dataRec;
  // The number runs on across the spreads: two spreads of one page give pages 1 and 2 and a
  // pageCount of 2. The facade bounds its page index by that pageCount, so this has to follow the
  // last addSpread.
  int32_t number = 0;
  for (int64_t index = 0; record->spreads != nullptr && index < record->spreads->count(); ++index) {
    const auto *spread = static_cast<const VKSpread *>(record->spreads->objectAtIndex(index));
    const VKArray *pages = spread->record.pageLayer->record.items.get();
    for (int64_t page = 0; page < pages->count(); ++page) {
      static_cast<VKPageItem *>(pages->objectAtIndex(page))->record.pageNumber = ++number;
    }
  }
  record->pageCount = number;
}

template <typename Record>
void put(VKBinaryDict **dictionary, VKModelObject<Record> *object, int32_t key) {
  // The dictionary is made on the first object, so repeated calls for one slot collect in the same
  // dictionary.
  if (*dictionary == nullptr) *dictionary = new VKBinaryDict();
  (*dictionary)->setObjectForKey(object, key, 0, 0);
  // Gives up the reference that came from new; from here on the dictionary keeps the object alive.
  object->release();
}

void addFamily(Document *document, int32_t id, int styles) {
  auto *family = new VKFontFamily();
  family->record.Self = id;
  // Without styles the array stays null, which is a different case from an empty array. The facade
  // still gives such a family one font slot.
  if (styles > 0) family->record.fonts = VKRef<VKArray>::adopt(new VKArray());
  for (int index = 0; index < styles; ++index) {
    auto *style = new VKFontStyle();
    family->record.fonts->addObject(style);
    // The array holds the style now, so the creator's reference is dropped, as put does for the
    // family itself.
    style->release();
  }
  put(&document->dataRec->fontFamilies, family, id);
}

void addStory(Document *document, int32_t id) {
  auto *story = new VKStory();
  story->record.Self = id;
  put(&document->dataRec->stories, story, id);
}

// The record's slot takes over the reference from new, so nothing is released here. The typed
// pointer goes back to the caller because the slot only knows a VKObject.
VKStylesGroup *addStyleGroup(VKObject **slot) {
  auto *group = new VKStylesGroup();
  group->record.styles = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  *slot = group;
  return group;
}

void addStyle(VKStylesGroup *group, int32_t id, const char *name) {
  auto *style = new VKStyle();
  style->record.Self = id;
  style->record.Name = VKRef<VKString>::adopt(new VKString(name));
  group->record.styles->setObjectForKey(style, id, 0, 0);
  style->release();
}

// A document with two spreads of one page, two families (no styles; three
// styles), two stories, styles of both kinds, a picture box and a line.
VKRef<Document> makeRichDocument() {
  VKRef<Document> document = makeDocument();
  VKSpread *first = document->addSpread();
  document->addSpread();
  // Comes after both spreads are added, since pages added later would have no number and would be
  // missing from pageCount.
  numberPages(document.get());
  addFamily(document.get(), 11, 0);
  addFamily(document.get(), 12, 3);
  addStory(document.get(), 21);
  addStory(document.get(), 22);
  // Both groups hold a style with id 31 under different names, so a look-up in the wrong group
  // would show up as the wrong name.
  addStyle(addStyleGroup(&document->dataRec->paragraphStyleGroup), 31, "Body");
  addStyle(addStyleGroup(&document->dataRec->characterStyleGroup), 31, "Emphasis");
  VKPageItem *box = document->addRect(first, 10, 10, 50, 50);
  document->dataRec->pictureBoxes = new VKBinaryDict();
  // Keyed by the item's own Self, because the facade takes a picture box's id from the dictionary
  // key.
  document->dataRec->pictureBoxes->setObjectForKey(box, box->record.Self, 0, 0);
  VKPageItem *line = document->addRect(first, 0, 0, 100, 0);
  document->dataRec->lines = new VKBinaryDict();
  document->dataRec->lines->setObjectForKey(line, line->record.Self, 0, 0);
  // Marks the document as read; a document controller hands out no facade before that.
  document->markLoaded();
  return document;
}

TEST(DSDocumentObject, EveryKindHandsOutOneWrapperPerIndexAndNullOutsideTheCount) {
  VKRef<Document> document = makeRichDocument();
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  EXPECT_EQ(facade->type(), DSObjectTypeDocument);
  // Text boxes are left out because the rich document has none and the loop insists on a count
  // above 0. Colours are in although the helper adds none: the test document brings its own
  // swatches.
  const DSElementKind kinds[] = {
      DSElementKind::spread,    DSElementKind::page,      DSElementKind::imageBox,
      DSElementKind::font,      DSElementKind::color,     DSElementKind::story,
      DSElementKind::paraStyle, DSElementKind::charStyle, DSElementKind::line};
  for (DSElementKind kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    const int32_t count = facade->elementCount(kind);
    ASSERT_GT(count, 0);
    DSObject *first = facade->element(kind, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(facade->element(kind, 0), first);
    // The last index is asked for while the slots between may still be empty, so the cache has to
    // grow past them and still return one stable wrapper.
    EXPECT_EQ(facade->element(kind, count - 1), facade->element(kind, count - 1));
    EXPECT_EQ(facade->element(kind, count), nullptr);
    EXPECT_EQ(facade->element(kind, -1), nullptr);
    // The array reaches the full count only if each index could be wrapped, the ones not asked for
    // before included.
    EXPECT_EQ(facade->elements(kind).size(), static_cast<size_t>(count));
    // Filling the whole array must not replace the wrapper handed out at the start of the loop.
    EXPECT_EQ(facade->elements(kind)[0].get(), first);
  }
  // With no text boxes even index 0 lies outside the count, and the whole array is empty.
  EXPECT_EQ(facade->textBox(0), nullptr);
  EXPECT_TRUE(facade->elements(DSElementKind::textBox).empty());
  // Story 22 was added second, so the look-up by id has to land on the same wrapper as index 1.
  EXPECT_EQ(facade->elementWithID(DSElementKind::story, 22), facade->story(1));
  // The document is of the default IDML type, for which no PDF info object is made.
  EXPECT_EQ(facade->pdfInfo(), nullptr);
  EXPECT_EQ(facade->printInfo(), facade->printInfo());
}

TEST(DSDocumentObject, StoriesAskedOutOfOrderKeepEveryWrapperHandedOut) {
  VKRef<Document> document = makeRichDocument();
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  // Index 1 goes into an empty cache, which grows to two slots with slot 0 still empty.
  DSObject *second = facade->story(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getId(), 22u);
  // The notes live on the wrapper object, so reading them back at the end shows that slot 1 was
  // neither rebuilt nor replaced when story 0 filled the slot before it.
  second->setNotes("kept");
  DSObject *first = facade->story(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getId(), 21u);
  EXPECT_EQ(facade->story(1), second);
  EXPECT_EQ(facade->story(1)->notes(), "kept");
}

TEST(DSDocumentObject, FontsAreFlattenedOverFamiliesAndTheirStyles) {
  VKRef<Document> document = makeRichDocument();
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  // Family 11 has no styles and takes one slot, family 12 takes one for each of its three styles:
  // 1 + 3 = 4.
  ASSERT_EQ(facade->fonts().fontCount(), 4);
  const struct {
    int32_t index;
    uint32_t family;
    int32_t style;
  } cases[] = {{0, 11, 0}, {1, 12, 0}, {3, 12, 2}};
  // Slot 0 belongs to family 11, so family 12 starts at base 1: index 1 is its style 0 and index 3
  // its style 3 - 1 = 2.
  for (const auto &expected : cases) {
    auto *font = dynamic_cast<DSFontObject *>(facade->font(expected.index));
    ASSERT_NE(font, nullptr) << expected.index;
    EXPECT_EQ(font->getId(), expected.family);
    EXPECT_EQ(font->index(), static_cast<uint32_t>(expected.style));
    EXPECT_EQ(font->type(), DSObjectTypeFont);
  }
}

TEST(DSDocumentObject, TheDefaultFontFamilyCountsOnlyWhenUsed) {
  VKRef<Document> document = makeRichDocument();
  // Makes the family without styles the default one. It is not marked as used, so its single slot
  // drops out, 4 fonts become 3 and index 0 moves on to family 12.
  document->dataRec->defaultFontID = 11;
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  ASSERT_EQ(facade->fonts().fontCount(), 3);
  auto *first = dynamic_cast<DSFontObject *>(facade->font(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getId(), 12u);
  auto *family = static_cast<VKFontFamily *>(document->dataRec->fontFamilies->objectAtIndex(0));
  // Guards the storage order the case relies on: position 0 must be family 11 before its usage is
  // changed.
  ASSERT_EQ(family->record.Self, 11);
  family->record.usage.flags |= kVKFontUsed;
  // The first facade has already kept its count of 3, so the changed flag is checked with a new
  // one.
  VKRef<DSDocumentObject> again = DSDocumentObject::create(document.get());
  EXPECT_EQ(again->fonts().fontCount(), 4);
}

TEST(DSDocumentObject, CountsAreCachedUntilTheirReset) {
  VKRef<Document> document = makeRichDocument();
  auto *used = new VKUsedFonts();
  // Position 1 is family 12, the one with three styles; the loop below enters all three as used.
  used->family = static_cast<VKFontFamily *>(document->dataRec->fontFamilies->objectAtIndex(1));
  used->styles = VKRef<VKArray>::adopt(new VKArray());
  for (int index = 0; index < 3; ++index)
    used->styles->addObject(used->family->record.fonts->objectAtIndex(index));
  document->dataRec->usedFonts = new VKBinaryDict();
  document->dataRec->usedFonts->setObjectForKey(used, 12, 0, 0);
  used->release();
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());

  EXPECT_EQ(facade->fonts().usedFontCount(), 3);
  // Two more styles would make 4 + 2 = 6 fonts. The facade still answers 4, because its
  // constructor took the count when it sized the font cache.
  addFamily(document.get(), 13, 2);
  used->styles->removeAllObjects();
  EXPECT_EQ(facade->fonts().fontCount(), 4);
  EXPECT_EQ(facade->fonts().usedFontCount(), 3);
  // The reset lets the font count see the new family and rise to 6. The used-font count is
  // expected to stay at 3 even though the used styles have been emptied.
  facade->fonts().clearFontDataCache();
  EXPECT_EQ(facade->fonts().fontCount(), 6);
  EXPECT_EQ(facade->fonts().usedFontCount(), 3);

  EXPECT_EQ(facade->startPage(), 1);
  EXPECT_EQ(facade->pageCount(), 2);
  EXPECT_EQ(facade->spreadCount(), 2);
  EXPECT_EQ(facade->images().imageBoxCount(), 1);
  EXPECT_EQ(facade->lineCount(), 1);
  EXPECT_EQ(facade->paraStyleCount(), 1);
}

TEST(DSDocumentObject, ARepeatedColourQueryDoesNotWalkTheSwatchesAgain) {
  VKRef<Document> document = makeDocument();
  VKColorData &spot = document->addSwatch(601, 0, 0, 0);
  spot.record.Model = 0;
  spot.record.SwatchCreatorID = 7937;
  spot.record.flags |= kVKColorRecordVisible;
  spot.record.Name = VKRef<VKString>::adopt(new VKString("Spot"));
  VKColorUsageSetBit(&spot.record.usage, kVKColorUsedBit);
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  EXPECT_EQ(facade->colors().colorCount(), 5);  // the four of the test document and the spot colour
  // Taken after the first count, so the walks made by the constructor and by colorCount are not
  // part of the comparison.
  const int64_t walks = facade->colors().swatchWalks();
  EXPECT_EQ(facade->colors().spotColorCount(), 1);
  EXPECT_EQ(facade->colors().colorCountOnlyUsed(false, true, nullptr), 1);
  // Two different questions, one walk each.
  EXPECT_EQ(facade->colors().swatchWalks(), walks + 2);
  // Matches the Model given to the swatch above, so the typed queries select just that swatch.
  const int32_t spotType = 0;
  EXPECT_EQ(facade->colors().colorCountOnlyUsed(false, true, &spotType), 1);
  EXPECT_EQ(facade->colors().usedColorCount(&spotType), 1);
  EXPECT_EQ(facade->colors().usedSpotColorCount(), 1);
  EXPECT_EQ(facade->colors().unusedSpotColorCount(), 0);
  // The four queries since the last check may add only one walk between them: 2 becomes 3, and the
  // others have to be answered from kept results.
  EXPECT_EQ(facade->colors().swatchWalks(), walks + 3);
}

TEST(DSDocumentObject, ColourCountsAndStartPageTakenWithoutTheRecordAreKept) {
  VKRef<Document> document = makeDocument();
  auto *section = new VKSection();
  section->record.PageNumberStart = 5;
  put(&document->dataRec->sections, section, 1);
  VKDocumentDataRec *record = document->dataRec;
  // The record is detached before the facade exists, so even the counts taken by the constructor
  // run without one.
  document->dataRec = nullptr;
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  EXPECT_EQ(facade->colors().validColorCount(), 0);
  EXPECT_EQ(facade->startPage(), 1);

  document->dataRec = record;
  // The record is back with its swatches and its section, yet the 0 kept by the constructor still
  // answers.
  EXPECT_EQ(facade->colors().colorCount(), 0);
  EXPECT_EQ(facade->colors().validColorCount(), 0);
  // The 1 kept without the record wins over the section's start of 5.
  EXPECT_EQ(facade->startPage(), 1);
  // The query itself kept nothing without the record.
  EXPECT_EQ(facade->colors().colorCountOnlyUsed(false, false), 4);
  // A facade created with the record in place reads the section and answers 5.
  EXPECT_EQ(VKRef<DSDocumentObject>(DSDocumentObject::create(document.get()))->startPage(), 5);
}

TEST(DSDocumentObject, PropertiesFollowTheRecord) {
  VKRef<Document> document = makeDocument();
  VKDocumentDataRec *record = document->dataRec;
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());

  const struct {
    int32_t code;
    int32_t units;
  } units[] = {{4610, DSDisplayUnitsPicas}, {12, DSDisplayUnitsPixels}, {0, DSDisplayUnitsPoints}};
  for (const auto &expected : units) {
    // The record is changed under one and the same facade, so this also shows that the unit is
    // read at each call and not kept.
    record->viewPreference.HorizontalMeasurementUnits = expected.code;
    EXPECT_EQ(facade->properties().displayUnits(), expected.units) << expected.code;
  }
  record->documentPreference.Intent = 3;
  EXPECT_EQ(facade->properties().intent(), 2);
  record->documentPreference.Intent = 1;
  record->CMYKProfile = new VKString("Coated");
  // The profile is set in the record but is reported only under an Intent of 0, as the next two
  // lines show.
  EXPECT_EQ(facade->properties().cmykProfileStr(), std::nullopt);
  record->documentPreference.Intent = 0;
  EXPECT_EQ(facade->properties().cmykProfileStr(), "Coated");

  document->fileVersion = 1872;
  document->fileMinorVersion = 80;
  EXPECT_DOUBLE_EQ(facade->properties().documentVersion(), 7.5);

  // A page document's top bleed in the document's unit.
  record->documentPreference.DocumentBleedTopOffset = 9;
  record->viewPreference.HorizontalMeasurementUnits = 2;
  // Bleeds are stored in points: 9 / 72 = 0.125 inch.
  EXPECT_EQ(facade->imageProperties().imageBleedStr(), "0.125 in");
  record->documentPreference.DocumentBleedTopOffset = 0;
  record->viewPreference.HorizontalMeasurementUnits = 4;
  EXPECT_EQ(facade->imageProperties().imageBleedStr(), "0 mm");

  // Dates: the file's when known; a time of 0 is no date.
  record->creationTime = 116444736000000000ULL + 10000000ULL * 60;
  // The large constant is the distance from 1601 to 1970 in 100-nanosecond ticks, and 10,000,000
  // ticks make a second. The answer is therefore in seconds since 1970, here 60.
  EXPECT_EQ(facade->properties().creationDate(), 60);
  record->fileCreationTime = 116444736000000000ULL + 10000000ULL * 120;
  // Both times are set now, 60 in the document and 120 on the file, and the file's wins.
  EXPECT_EQ(facade->properties().creationDate(), 120);
  record->fileCreationTime = 0;
  record->creationTime = 0;
  // Both have to be 0 for there to be no date, since one alone would answer for the other.
  EXPECT_EQ(facade->properties().creationDate(), std::nullopt);
}

TEST(DSDocumentObject, ASingleImageDocumentMeasuresItsImage) {
  VKRef<Document> document = makeDocument(kVKDocumentTypeTIFF);
  VKImageInfo &image = document->dataRec->imageInfo;
  image.valid = 1;
  image.pixelWidth = 600;
  image.horizontalResolution = 300;
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  EXPECT_TRUE(facade->imageProperties().docIsImage());
  EXPECT_TRUE(facade->imageProperties().isSingleImageDoc());
  // 600 pixels at 300 to the inch are 2 inches, which is 2 * 72 = 144 points.
  EXPECT_DOUBLE_EQ(facade->imageProperties().width(), 144);
  // Flag bit 1: the pixel size does not give the size.
  image.flags |= 1u << 1;
  EXPECT_DOUBLE_EQ(facade->imageProperties().width(), 612);
  image.flags &= ~(1u << 1);
  // A resolution of 0 cannot be divided by, so the width falls back to 612 as it does under the
  // flag.
  image.horizontalResolution = 0;
  EXPECT_DOUBLE_EQ(facade->imageProperties().width(), 612);
  EXPECT_EQ(facade->imageProperties().imageBleedStr(), "-");
  // An image kind answers 0 for no. The -1 further down is the answer of documents for which the
  // question does not arise.
  EXPECT_EQ(facade->imageProperties().hasContentCredentials(), 0);
  EXPECT_EQ(facade->imageProperties().transparencyBlendMode(), 0);
  EXPECT_EQ(facade->imageProperties().usesGenerativeAI(), 0);
  image.flags |= kVKImageInfoGenerativeAI;
  EXPECT_EQ(facade->imageProperties().usesGenerativeAI(), 1);
  // Extra channels are alpha channels unless they are spot channels.
  EXPECT_FALSE(facade->imageProperties().hasAlphaChannel());
  image.hasAlpha = 1;
  EXPECT_TRUE(facade->imageProperties().hasAlphaChannel());
  EXPECT_FALSE(facade->imageProperties().hasSpotChannel());
  uint8_t spot[14] = {};
  spot[13] = 2;  // a spot channel's display record
  image.members[kVKImageInfoDisplayInfo] = VKRef<VKObject>::adopt(new VKData(spot, sizeof spot));
  EXPECT_TRUE(facade->imageProperties().hasSpotChannel());
  // hasAlpha is still 1, but the extra channel now counts as a spot channel, so the alpha answer
  // turns false without that field changing.
  EXPECT_FALSE(facade->imageProperties().hasAlphaChannel());

  VKRef<Document> quark = makeDocument(kVKDocumentTypeQuarkXPress);
  VKRef<DSDocumentObject> quarkFacade = DSDocumentObject::create(quark.get());
  EXPECT_FALSE(quarkFacade->imageProperties().docIsImage());
  EXPECT_EQ(quarkFacade->imageProperties().hasContentCredentials(), -1);
  EXPECT_EQ(quarkFacade->imageProperties().usesGenerativeAI(), -1);

  // A JPEG 2000 document is a single image but not one of the image kinds.
  VKRef<Document> jpeg2000 = makeDocument(kVKDocumentTypeJPEG2000);
  VKRef<DSDocumentObject> jpeg2000Facade = DSDocumentObject::create(jpeg2000.get());
  EXPECT_FALSE(jpeg2000Facade->imageProperties().docIsImage());
  // The two questions part here: being a single image does not make the document one of the image
  // kinds, and the content credentials follow the latter with -1.
  EXPECT_TRUE(jpeg2000Facade->imageProperties().isSingleImageDoc());
  EXPECT_EQ(jpeg2000Facade->imageProperties().hasContentCredentials(), -1);
}

TEST(DSMeasurementUnitsIndex, MapsBothCodeSetsAndFallsBackByLanguage) {
  // The language is global state. It is saved here and put back at the end so that other cases do
  // not run under German.
  const int32_t language = VKLanguageType();
  VKSetLanguageType(kVKLanguageTypeUnset);
  EXPECT_EQ(DSMeasurementUnitsIndex(4618), 7);
  EXPECT_EQ(DSMeasurementUnitsIndex(4619), 8);
  // Code 9 belongs to neither set, so the language decides: 0 with no language set, 4 for German.
  EXPECT_EQ(DSMeasurementUnitsIndex(9), 0);
  VKSetLanguageType(kVKLanguageGerman);
  EXPECT_EQ(DSMeasurementUnitsIndex(9), 4);
  VKSetLanguageType(language);
}

// Pages in a section from absolute page 5 numbered from 1, and a master page.
TEST(DSPageObject, PrintedNumbersFollowTheSectionStyleAndPrefix) {
  VKRef<Document> document = makeDocument();
  // Thirteen spreads of one page each, enough for the highest absolute page the cases ask for,
  // which is 11.
  for (int index = 0; index < 13; ++index) document->addSpread();
  numberPages(document.get());
  VKSectionRec section;
  section.firstPageNumber = 5;
  section.firstDisplayedNumber = 1;
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());

  const struct {
    int32_t style;
    int32_t page;
    int32_t firstDisplayed;
    const char *prefix;
    const char *printed;
  } cases[] = {
      {kVKPageNumberLowerRoman, 7, 1, "", "iii"},
      {kVKPageNumberDoubleLeadingZeros, 11, 1, "", "007"},
      {kVKPageNumberSingleLeadingZeros, 5, 12, "", "12"},
      {kVKPageNumberLowerRoman, 8, 1, "Sec", "Seciv"},
      {kVKPageNumberUpperLetters, 6, 26, "", "AA"},
  };
  // The displayed number is page - firstPageNumber + firstDisplayed. Page 7 gives 7 - 5 + 1 = 3,
  // so iii; page 11 gives 7, so 007; page 5 with a first number of 12 gives 12; page 8 gives 4, so
  // iv after the prefix Sec; page 6 with 26 gives 27, which is AA, one past Z.
  for (const auto &expected : cases) {
    SCOPED_TRACE(expected.printed);
    // Each case uses a page of its own because a wrapper keeps its printed number; a second case
    // on the same page would read the first one's text.
    DSPageObject *page = facade->page(expected.page - 1);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->pageNumber(), expected.page);
    section.PageNumberStyle = expected.style;
    section.firstDisplayedNumber = expected.firstDisplayed;
    section.SectionPrefix = VKRef<VKString>::adopt(new VKString(expected.prefix));
    page->vkPageItemRec()->record.section = &section;
    EXPECT_EQ(page->printedNumber(), expected.printed);
    // Kept once made.
    section.PageNumberStyle = kVKPageNumberArabic;
    EXPECT_EQ(page->printedNumber(), expected.printed);
    // The page record only borrows the pointer to the local section. It is cleared before the
    // section goes out of scope, which happens before the document is destroyed.
    page->vkPageItemRec()->record.section = nullptr;
  }

  // Without a section: the absolute number, made again at each call.
  DSPageObject *plain = facade->page(1);
  // Index 1 is absolute page 2, which none of the cases above gave a section.
  EXPECT_EQ(plain->printedNumber(), "2");
  EXPECT_EQ(plain->printedPageStr(), std::nullopt);

  VKSpread *masterSpread =
      dynamic_cast<VKSpread *>(document->dataRec->masterSpreads->objectAtIndex(0));
  ASSERT_NE(masterSpread, nullptr);
  masterSpread->record.NamePrefix = VKRef<VKString>::adopt(new VKString("A"));
  masterSpread->record.BaseName = VKRef<VKString>::adopt(new VKString("Master"));
  // The facade's page cache is built from the ordinary spreads only, so a master page's wrapper is
  // made directly, here without a spread wrapper.
  VKRef<DSPageObject> master =
      DSPageObject::create(Document::page(masterSpread, 0), facade.get(), nullptr);
  // numberPages does not visit the master spreads, so the page has no absolute number. Its printed
  // number is the master's name instead: prefix, hyphen, base name.
  EXPECT_EQ(master->pageNumber(), 0);
  EXPECT_EQ(master->masterPageString(), "A-Master");
  EXPECT_EQ(master->printedNumber(), "A-Master");
  // Neighbours are a matter of the numbered pages, so a master page has none on either side.
  EXPECT_EQ(master->nextObject(), nullptr);
  EXPECT_EQ(master->previousObject(), nullptr);
}

TEST(DSPageObject, NeighboursAreTheAdjacentPagesAndNullPastTheEnds) {
  VKRef<Document> document = makeDocument();
  for (int index = 0; index < 3; ++index) document->addSpread();
  numberPages(document.get());
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  DSPageObject *first = facade->page(0);
  DSPageObject *second = facade->page(1);
  DSPageObject *third = facade->page(2);
  EXPECT_EQ(first->previousObject(), nullptr);
  // Compares pointers: the neighbour has to be the facade's cached wrapper and not a new one for
  // the same page.
  EXPECT_EQ(first->nextObject(), second);
  EXPECT_EQ(second->previousObject(), first);
  EXPECT_EQ(second->nextObject(), third);
  EXPECT_EQ(third->nextObject(), nullptr);
  // With one page to a spread, page index 1 and spread index 1 belong together.
  EXPECT_EQ(second->spread(), facade->spread(1));
  EXPECT_DOUBLE_EQ(second->width(), 612);
  // The spread reaches over its pasteboard: 72 pt above and below the page.
  EXPECT_DOUBLE_EQ(facade->spread(1)->height(), 792 + 2 * 72);
  EXPECT_EQ(facade->spread(1)->title(), "Spread: " + std::to_string(facade->spread(1)->getId()));
  EXPECT_EQ(second->colorCount(), -1);
}

TEST(DSObject, FrameForUsesTheMasterRectangleOfMasterItemsOnly) {
  VKRef<Document> document = makeDocument();
  VKSpread *spread = document->addSpread();
  VKPageItem *item = document->addRect(spread, 0, 0, 10, 10);
  // The two rectangles get different widths, 3 here and 7 below, so the width alone tells which
  // one was used.
  item->drawCache().boxRect = VKCGRect{1, 2, 3, 4};
  // Without a data record the frame is empty, although the item has a rectangle.
  EXPECT_EQ(DSObject::frameFor(item, nullptr).width, 0);
  EXPECT_EQ(DSObject::frameFor(item, document->dataRec).width, 3);
  item->record.itemFlags |= kVKPageItemMasterItem;
  // A master item does not fall back on its box rectangle: until its master rectangle is set the
  // width is 0, not 3.
  EXPECT_EQ(DSObject::frameFor(item, document->dataRec).width, 0);
  item->drawCache().masterItemRect = VKCGRect{5, 6, 7, 8};
  EXPECT_EQ(DSObject::frameFor(item, document->dataRec).width, 7);
}

TEST(DSStyleObjects, LookInTheirOwnGroup) {
  VKRef<Document> document = makeRichDocument();
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  EXPECT_EQ(facade->paraStyle(0)->name(), "Body");
  EXPECT_EQ(facade->charStyle(0)->name(), "Emphasis");
  EXPECT_EQ(facade->paraStyle(0)->title(), "Paragraph Style: Body");
  EXPECT_EQ(facade->paraStyle(0)->type(), DSObjectTypeUnset);
  // A wrapper can be made for an id that neither group holds; it then has no record and no name.
  VKRef<DSParaStyleObject> missing = DSParaStyleObject::create(99, facade.get());
  EXPECT_EQ(missing->vkStyleRec(), nullptr);
  EXPECT_EQ(missing->name(), std::nullopt);
}

TEST(DSPrintInfoObject, ReadsThePrintPreference) {
  VKRef<Document> document = makeDocument(kVKDocumentTypeQuarkXPress);
  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  DSPrintInfoObject *info = facade->printInfo();
  // No print preference has been set yet, so these are the values that stand for none.
  EXPECT_EQ(info->printerType(), -1);
  EXPECT_EQ(info->scale(), 100);
  EXPECT_EQ(info->orientation(), 4);

  VKPrintPreferenceRec print;
  // The four values try the rounding: 8.99995 and the two of 0.0004 either side of zero lie close
  // enough to a whole number to become 9 and 0, while 8.9 is too far off and stays.
  print.values[kQuarkPrintValueBleedTop] = 8.99995;
  print.values[kQuarkPrintValueBleedBottom] = 0.0004;
  print.values[kQuarkPrintValueBleedInside] = 8.9;
  print.values[kQuarkPrintValueBleedOutside] = -0.0004;
  // Not an orientation the info object accepts, so it goes on answering 4, as it did without a
  // preference.
  print.PrintPageOrientation = 7;
  // The info object reads through this pointer, so the changes made to print further down show
  // without setting it again; print has to outlive the questions.
  info->setVkPrintPreferenceRec(&print);
  const DSQuadruple bleeds = info->bleeds();
  EXPECT_EQ(bleeds.top, 9);
  EXPECT_EQ(bleeds.bottom, 0);
  EXPECT_DOUBLE_EQ(bleeds.left, 8.9);
  EXPECT_EQ(bleeds.right, 0);
  // The sides are now 9, 0, 8.9 and 0, so they are not uniform.
  EXPECT_FALSE(info->uniformBleeds());
  EXPECT_EQ(info->orientation(), 4);

  const struct {
    const char *printer;
    int32_t type;
    const char *name;
  } printers[] = {{"kPrepress File", 3, "Postscript® File"},
                  {"kDevice Independent", 2, "Device Independent"},
                  {nullptr, 1, "Device Independent"},
                  {"Office", 0, "Office"}};
  for (const auto &expected : printers) {
    // The null case clears the string. A missing printer name gives type 1 but the same display
    // name as type 2, so the type has to be checked as well as the name.
    print.strings[kQuarkPrintStringPrinter] =
        expected.printer != nullptr ? VKRef<VKString>::adopt(new VKString(expected.printer))
                                    : VKRef<VKString>();
    EXPECT_EQ(info->printerType(), expected.type) << expected.name;
    EXPECT_EQ(info->printerName(), expected.name);
  }
  print.codes[kQuarkPrintCodeColorOutput] = kQuarkColorOutputCompositeGray;
  EXPECT_EQ(info->colorOutputMode(), 0);
  // Composite output gives print mode 1 and separations give 0, next to the finer colour output
  // mode.
  EXPECT_EQ(info->printMode(), 1);
  print.codes[kQuarkPrintCodeColorOutput] = kQuarkColorOutputSeparations;
  EXPECT_EQ(info->colorOutputMode(), 3);
  EXPECT_EQ(info->printMode(), 0);

  // Without a print preference the document bleed is printed.
  VKRef<DSDocumentObject> other = DSDocumentObject::create(document.get());
  // All four sides are equal, so uniformBleeds must be true as well as the top being 9.
  document->dataRec->documentPreference.DocumentBleedTopOffset = 9;
  document->dataRec->documentPreference.DocumentBleedBottomOffset = 9;
  document->dataRec->documentPreference.DocumentBleedInsideOrLeftOffset = 9;
  document->dataRec->documentPreference.DocumentBleedOutsideOrRightOffset = 9;
  EXPECT_TRUE(other->printInfo()->uniformBleeds());
  EXPECT_EQ(other->printInfo()->bleeds().top, 9);
}

// An InDesign document keeps its print settings in the document data, as
// the PrintPreference element names them.
TEST(DSPrintInfoObject, ReadsThePrintPreferenceOfTheDocumentData) {
  VKRef<Document> document = makeDocument(kVKDocumentTypeInDesign);
  auto *preference = new VKPrintPreference();
  // The record takes over the reference from new, so it is not released here and the fields are
  // filled in through the plain pointer.
  document->dataRec->printPreference = preference;
  VKPrintPresetRec &preset = preference->record.preset;
  preference->record.ScaleWidth = 80;
  preference->record.PrintPageOrientation = 1;
  preset.PrintResolution = 2400;
  preset.ColorOutput = 4;  // InRIPSeparations
  preset.DataFormat = 1;   // ASCII
  preset.Screening = 1;    // Custom
  preset.flags = kVKPresetPrintSpreads | kVKPresetRegistrationMarks;
  // Four different bleeds, so a side read from the wrong field would be noticed.
  preset.BleedTop = 3;
  preset.BleedBottom = 4;
  preset.BleedInside = 5;
  preset.BleedOutside = 6;
  preset.Printer = VKRef<VKString>::adopt(new VKString("Adobe PDF"));
  preset.PaperSize = VKRef<VKString>::adopt(new VKString("A4"));
  // Differs from the preset's top bleed of 3, so the answer tells which of the two sources was
  // used.
  document->dataRec->documentPreference.DocumentBleedTopOffset = 9;

  VKRef<DSDocumentObject> facade = DSDocumentObject::create(document.get());
  DSPrintInfoObject *info = facade->printInfo();
  EXPECT_EQ(info->resolution(), 2400);
  EXPECT_EQ(info->colorOutputMode(), 4);
  // In-RIP separations count as separations too: print mode 0, with the separations answer true on
  // the next line.
  EXPECT_EQ(info->printMode(), 0);
  EXPECT_TRUE(info->separations());
  EXPECT_TRUE(info->spreads());
  EXPECT_TRUE(info->regMarks());
  EXPECT_EQ(info->dataFormat(), 1);
  EXPECT_TRUE(info->pdfScreens());
  EXPECT_EQ(info->scale(), 80);
  EXPECT_EQ(info->orientation(), 1);
  EXPECT_EQ(info->printerType(), 0);
  EXPECT_EQ(info->printerName(), "Adobe PDF");
  EXPECT_EQ(info->paperSizeType(), 0);
  EXPECT_EQ(info->paperSizeName(), "A4");
  // Without "UseDocumentBleedToPrint" the preference's own bleeds print.
  DSQuadruple bleeds = info->bleeds();
  EXPECT_EQ(bleeds.top, 3);
  // The outside bleed of 6 is handed out as the right side.
  EXPECT_EQ(bleeds.right, 6);

  // With it, the document's; a printer and paper the driver defines.
  preset.flags |= kVKPresetUseDocumentBleedToPrint | kVKPresetDeviceIndependent;
  VKRef<DSDocumentObject> again = DSDocumentObject::create(document.get());
  DSPrintInfoObject *other = again->printInfo();
  EXPECT_EQ(other->bleeds().top, 9);
  EXPECT_EQ(other->printerType(), 1);
  EXPECT_EQ(other->printerName(), "Device Independent");
  // The preset still names A4 and Adobe PDF, but the device-independent flag takes precedence over
  // both names.
  EXPECT_EQ(other->paperSizeType(), 1);
  EXPECT_EQ(other->paperSizeName(), DSPrintInfoObject::definedByDriverPaperSizeName());
  // The same info object is asked again after the flags change and goes from printer type 1 to 3,
  // so the flags are read at each call.
  preset.flags &= ~kVKPresetDeviceIndependent;
  preset.flags |= kVKPresetPostScriptFilePrinter;
  EXPECT_EQ(other->printerType(), 3);
  EXPECT_EQ(other->printerName(), "Postscript® File");
}

TEST(DSDocumentObject, AnswersNeutrallyOnceTheDocumentDataIsReleased) {
  VKRef<Document> document = makeRichDocument();
  VKRef<DSDocumentController> controller = DSDocumentController::create(document.get());
  DSDocumentObject *facade = controller->document();
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(controller->document(), facade);
  DSPageObject *page = facade->page(0);
  DSSpreadObject *spread = facade->spread(0);
  ASSERT_NE(page, nullptr);
  // Makes sure the count is known before the release, so the 0 expected later cannot come from a
  // count never taken.
  ASSERT_EQ(facade->fonts().fontCount(), 4);
  // References of their own keep the two wrappers alive beyond the facade that made them.
  VKRef<DSPageObject> keptPage = VKRef<DSPageObject>::retain(page);
  VKRef<DSSpreadObject> keptSpread = VKRef<DSSpreadObject>::retain(spread);

  controller->dispose();
  // A second dispose has to be harmless.
  controller->dispose();
  // The controller goes on handing out the same facade; only its answers change.
  EXPECT_EQ(controller->document(), facade);
  EXPECT_EQ(facade->vkDocumentDataRecPtr(), nullptr);
  // The liveness of the record outranks the cached count of 4.
  EXPECT_EQ(facade->fonts().fontCount(), 0);
  // The wrapper is still in the cache, but element() tests the record first and so answers null.
  EXPECT_EQ(facade->page(0), nullptr);
  EXPECT_EQ(facade->properties().documentTitle(), "?");
  EXPECT_EQ(keptPage->pageNumber(), -1);
  EXPECT_EQ(keptPage->printedNumber(), std::nullopt);
  EXPECT_EQ(keptPage->frame().width, 0);
  EXPECT_EQ(keptSpread->width(), -1);

  // The facade gone, kept wrappers answer neutrally too.
  controller = VKRef<DSDocumentController>();
  // Dropping the controller took the facade with it, and the facade's destructor cleared the link
  // the kept page holds. The page therefore finds no document instead of a dangling pointer.
  EXPECT_EQ(keptPage->documentObject(), nullptr);
  EXPECT_EQ(keptPage->nextObject(), nullptr);
}

TEST(DSDocumentController, BuildsTheFacadeOnlyOnceTheDocumentIsRead) {
  VKRef<Document> document = makeDocument();
  VKRef<DSDocumentController> controller = DSDocumentController::create(document.get());
  // The document exists but is not marked as loaded, so there is no facade yet and no object can
  // be found by id.
  EXPECT_EQ(controller->document(), nullptr);
  EXPECT_EQ(controller->objectForId(42), nullptr);
  document->markLoaded();
  DSDocumentObject *facade = controller->document();
  ASSERT_NE(facade, nullptr);
  // The facade is made once; a second request returns the same object.
  EXPECT_EQ(controller->document(), facade);
}

}  // namespace
