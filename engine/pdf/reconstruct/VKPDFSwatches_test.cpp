// Document swatches from colour-list entries and the document set-up.

#include <gtest/gtest.h>

#include <string>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/reconstruct/VKPDFDocumentSetUp.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/VKPDFSwatches.h"

namespace {

using ardix::testing::OpenedDocument;
using ardix::testing::TestPage;
using ardix::testing::testPagesPDF;

// A document read up to its first page: the standard swatches exist and the
// context knows their ids.
struct SetUpDocument {
  // The fixture is already read when the constructor returns. A failed read only shows in status,
  // which is -1 until read() returns, so a test that depends on it asserts status == 0 itself.
  SetUpDocument() : opened(testPagesPDF({TestPage()})) {
    opened.document->prepareToRead();
    status = opened.document->read();
  }
  VKPDFContext *context() const { return opened.document->context(); }
  VKDocumentDataRec *data() const { return opened.document->dataRec; }
  int64_t swatchCount() const { return data()->swatches->count(); }
  // Null when no swatch has this id or the object stored there is not a VKColorData, since
  // dynamic_cast passes null through. The pointer leads into the object in the document's
  // dictionary, so it must not be used after the document is gone.
  const VKColorDataRec *swatch(int32_t id) const {
    auto *color = dynamic_cast<VKColorData *>(data()->swatches->objectForKey(id));
    return color != nullptr ? &color->record : nullptr;
  }
  OpenedDocument opened;
  int32_t status = -1;
};

// The reset has to leave the entry without a swatch id: VKPDFMakeSwatch hands out a new id only to
// an entry that still holds kVKNoColorID. Tests of the standard colours set swatchId to a standard
// code afterwards.
VKPDFColorEntry namedEntry(const char *name, int32_t model = kVKPDFModelCMYK) {
  VKPDFColorEntry entry = {};
  VKPDFColorEntryReset(&entry, model);
  VKPDFColorEntrySetName(&entry, name);
  return entry;
}

// A record without a name gives an empty string, but the record itself must not be null, so assert
// that before calling.
std::string nameOf(const VKColorDataRec *record) {
  return record->Name ? record->Name->cString() : "";
}

// The read has already run the set-up, so the explicit VKPDFSetUpDocument call below is a repeat.
// It must succeed and leave the colour list at 8 entries and the layers at 1.
TEST(VKPDFDocumentSetUp, StandardColoursStylesAndLayerAreMadeOnce) {
  SetUpDocument document;
  ASSERT_EQ(document.status, 0);
  VKPDFContext *context = document.context();
  // Cyan, magenta, yellow, black, registration, red, green and blue.
  EXPECT_EQ(VKPDFColorListCount(context), 8);
  EXPECT_EQ(context->reconstruction->paperSwatchId, document.data()->paperSwatchID);
  EXPECT_EQ(context->reconstruction->defaultColorId, document.data()->blackSwatchID);
  EXPECT_EQ(context->content->registrationSwatchId, document.data()->registrationSwatchID);
  EXPECT_NE(document.data()->characterStyleGroup, nullptr);
  EXPECT_NE(document.data()->paragraphStyleGroup, nullptr);
  ASSERT_NE(document.data()->layers, nullptr);
  EXPECT_EQ(VKPDFSetUpDocument(context), 0);
  EXPECT_EQ(VKPDFColorListCount(context), 8);
  EXPECT_EQ(document.data()->layers->count(), 1);
  EXPECT_EQ(document.data()->documentPreference.PageWidth, 612);
  EXPECT_EQ(document.data()->documentPreference.PageHeight, 792);
}

// The match on the name alone turns these entries into paper: they carry no standard code. The id
// then comes from paperSwatchId, whose swatch exists, so the call returns before building a record
// and the count stays the same.
TEST(VKPDFMakeSwatch, WhiteInAnyLanguageIsThePaperSwatch) {
  SetUpDocument document;
  const int64_t before = document.swatchCount();
  for (const char *name : {"White", "Blanc", "Paper"}) {
    VKPDFColorEntry entry = namedEntry(name);
    VKPDFMakeSwatch(document.context(), &entry);
    EXPECT_EQ(entry.swatchId, document.data()->paperSwatchID) << name;
    // The entry is renamed as well, so "White" and "Blanc" both end as the user-language name of
    // code 0. The literal here therefore needs English as the current language.
    EXPECT_TRUE(VKPDFColorEntryNameIs(&entry, "Paper")) << name;
  }
  EXPECT_EQ(document.swatchCount(), before);
}

// Cyan is the one swatch made here. The set-up knows its id but has not filed a swatch under it,
// whereas black's swatch is there from the start.
TEST(VKPDFMakeSwatch, ProcessPrimariesTakeTheirProcessNamesOnce) {
  SetUpDocument document;
  const int64_t before = document.swatchCount();
  VKPDFColorEntry cyan = namedEntry("Cyan Ink");
  cyan.swatchId = kVKPDFSwatchCyan;
  // Components run to 65535 in the entry and to 100 in the record: 65535 / 655.35 = 100.
  cyan.cmyk[0] = 65535;
  VKPDFMakeSwatch(document.context(), &cyan);
  EXPECT_EQ(cyan.swatchId, document.context()->reconstruction->cyanSwatchId);
  const VKColorDataRec *record = document.swatch(cyan.swatchId);
  ASSERT_NE(record, nullptr);
  // The process name replaces "Cyan Ink" because the code, not the given name, decides what a
  // primary is called.
  EXPECT_EQ(nameOf(record), "C=100 M=0 Y=0 K=0");
  EXPECT_EQ(record->Space, kVKColorSpaceCMYK);
  EXPECT_EQ(record->ColorValue[0], 100);
  EXPECT_EQ(record->Model, kVKColorModelProcess);
  EXPECT_EQ(record->SwatchCreatorID, kVKReaderSwatchCreatorID);
  // 0x8 is the kStandardFlags value at index 5, cyan's place in the table. The lookup uses the
  // code saved before swatchId was overwritten with the document's id; the new id would fall
  // outside the table.
  EXPECT_NE(record->flags & 0x8, 0u);

  // This entry starts again from the standard code, is given cyanSwatchId and finds the first
  // entry's swatch there, so nothing is added.
  VKPDFColorEntry second = namedEntry("Cyan");
  second.swatchId = kVKPDFSwatchCyan;
  VKPDFMakeSwatch(document.context(), &second);
  EXPECT_EQ(second.swatchId, cyan.swatchId);
  VKPDFColorEntry black = namedEntry("Black");
  black.swatchId = kVKPDFSwatchBlack;
  VKPDFMakeSwatch(document.context(), &black);
  EXPECT_EQ(black.swatchId, document.data()->blackSwatchID);
  // One more swatch for three calls: the first cyan made it, while the second cyan and black found
  // theirs.
  EXPECT_EQ(document.swatchCount(), before + 1);
}

TEST(VKPDFMakeSwatch, OtherColoursGetNewIdsAndTheirComponents) {
  SetUpDocument document;
  // White by its components but not by its name, so it must not become paper. Each component
  // converts as 65535 / 65535.0 * 255 = 255.
  VKPDFColorEntry white = namedEntry("R=255 G=255 B=255", kVKPDFModelRGB);
  white.rgb[0] = white.rgb[1] = white.rgb[2] = 65535;
  VKPDFMakeSwatch(document.context(), &white);
  ASSERT_GE(white.swatchId, 4096);
  const VKColorDataRec *record = document.swatch(white.swatchId);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Space, kVKColorSpaceRGB);
  EXPECT_EQ(record->colorValueCount, 3);
  for (int index = 0; index < 3; ++index) EXPECT_EQ(record->ColorValue[index], 255);
  // auxID stays -1 unless VKPDFMakeSwatch drew a new id, in which case both fields hold that id.
  EXPECT_EQ(record->auxID, white.swatchId);
  EXPECT_EQ(record->flags & kVKColorRecordNoColor, 0u);
  EXPECT_EQ(record->tint, 100);
  // The entry now names the swatch: a second call makes nothing.
  const int64_t count = document.swatchCount();
  VKPDFMakeSwatch(document.context(), &white);
  EXPECT_EQ(document.swatchCount(), count);

  // The spot flag alone sets both the spot model and the alias flag; the name only has to be
  // something other than white, paper or None to earn an id.
  VKPDFColorEntry spot = namedEntry("Varnish");
  spot.flags |= kVKPDFColorSpotColorant;
  spot.lab[0] = 50;
  VKPDFMakeSwatch(document.context(), &spot);
  record = document.swatch(spot.swatchId);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Model, kVKColorModelSpot);
  EXPECT_NE(record->flags & kVKColorRecordSpotInkAlias, 0u);

  // Lab values are copied without scaling, so the sign of b survives: -20 stays -20.
  VKPDFColorEntry lab = namedEntry("L=50 a=10 b=-20", kVKPDFModelLab);
  lab.lab[0] = 50;
  lab.lab[1] = 10;
  lab.lab[2] = -20;
  VKPDFMakeSwatch(document.context(), &lab);
  record = document.swatch(lab.swatchId);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Space, kVKColorSpaceLab);
  EXPECT_EQ(record->ColorValue[2], -20);
}

TEST(VKPDFMakeSwatch, ALibraryColourKeepsItsCreatorId) {
  SetUpDocument document;
  VKPDFColorEntry pantone = namedEntry("PANTONE 185 C");
  pantone.flags |= kVKPDFColorSpotColorant;
  // 31527 is 0x7B27. Bits 8-15 hold 0x7B, the mark of a spot-colour library, so the whole code
  // becomes the creator id instead of the reader's own.
  pantone.libraryCode = 31527;
  VKPDFMakeSwatch(document.context(), &pantone);
  const VKColorDataRec *record = document.swatch(pantone.swatchId);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->SwatchCreatorID, 31527);
  EXPECT_NE(record->flags & kVKColorRecordBuiltInLibrary, 0u);

  VKPDFColorEntry process = namedEntry("C=10 M=20 Y=30 K=40");
  // This code lacks the 0x7B mark, so the swatch gets the reader's creator id and is not tested
  // for being built in.
  process.libraryCode = kVKPDFLibraryProcessCMYK;
  VKPDFMakeSwatch(document.context(), &process);
  record = document.swatch(process.swatchId);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->SwatchCreatorID, kVKReaderSwatchCreatorID);
  EXPECT_EQ(record->flags & kVKColorRecordBuiltInLibrary, 0u);
}

// A None entry is refused a new id but still gets a swatch, filed under -1 and flagged as no
// colour. As -1 is not above 0, the early lookup for existing swatches never applies to it.
TEST(VKPDFMakeSwatch, AColourNamedNoneKeepsNoId) {
  SetUpDocument document;
  VKPDFColorEntry none = namedEntry("None");
  VKPDFMakeSwatch(document.context(), &none);
  EXPECT_EQ(none.swatchId, -1);
  auto *color = dynamic_cast<VKColorData *>(document.data()->swatches->objectForKey(-1));
  ASSERT_NE(color, nullptr);
  EXPECT_NE(color->record.flags & kVKColorRecordNoColor, 0u);
}

TEST(VKPDFStandardColorName, NamesTheNineStandardColoursInTheUsersLanguage) {
  // The language is global to the process, so it is saved here and put back below to keep the
  // other tests' name comparisons valid.
  const int32_t language = VKLanguageType();
  VKUniStr1024 name;
  VKSetLanguageType(0);
  // A null context will do, because the function does not use that parameter.
  EXPECT_EQ(VKPDFStandardColorName(nullptr, 8, &name), 0);
  EXPECT_EQ(VKUniStrCompareCString(&name, "[Registration]"), 0);
  EXPECT_EQ(VKPDFStandardColorName(nullptr, 0, &name), 0);
  EXPECT_EQ(VKUniStrCompareCString(&name, "Paper"), 0);
  VKSetLanguageType(1);
  EXPECT_EQ(VKPDFStandardColorName(nullptr, 7, &name), 0);
  EXPECT_EQ(VKUniStrCompareCString(&name, "Jaune"), 0);
  VKSetLanguageType(language);
  // One past the last code returns 9 - 8 = 1. The name still held "Jaune" from the call before, so
  // the zero count shows that it is cleared ahead of the range check.
  EXPECT_EQ(VKPDFStandardColorName(nullptr, 9, &name), 1);
  EXPECT_EQ(name.count, 0);
}

}  // namespace
