#pragma once

// A read document with its standard colours and styles, and small attribute
// records, for the tests of generated styles. Used by the tests only.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/content/colour/VKPDFColorEntry.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFConverterColors.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionTesting.h"
#include "engine/pdf/reconstruct/text/VKPDFGeneratedStyles.h"

namespace ardix::testing {

inline std::string text(const VKUniStr1024 &units) {
  char buffer[kVKCStringBufferSize];
  VKUniStrToUTF8(&units, buffer);
  return buffer;
}

inline void setUniStr64(VKUniStr64 *field, const char *value) {
  VKUniStr1024 units;
  VKUniStrSetCString(&units, value);
  VKUniStr64Copy(field, &units);
}

// The one copy of a font that records made by the tests point at; it lasts
// as long as the test program.
inline const VKPDFRunFont *testFont(const VKPDFRunFont &font) {
  static VKPDFRunFontTable fonts;
  return fonts.intern(font);
}

// A record of a run in the font at the size, unscaled, opaque, without fill
// or stroke.
inline VKPDFCharAttributes charRecord(const char *font, double size) {
  VKPDFCharAttributes record;
  std::memset(&record, 0, sizeof record);
  VKPDFRunFont runFont{};
  setUniStr64(&runFont.fontName, font);
  record.font = testFont(runFont);
  record.fontSize = size;
  record.horizontalScale = 1;
  record.verticalScale = 1;
  record.paint.fillTint = 1;
  record.paint.fillAlpha = 1;
  record.paint.strokeTint = 1;
  record.paint.strokeAlpha = 1;
  return record;
}

// A paragraph record of lines whose largest size and text leading are given.
inline VKPDFParaAttributes paraRecord(double largestSize, double leading) {
  VKPDFParaAttributes record;
  std::memset(&record, 0, sizeof record);
  record.paragraph.largestSize = largestSize;
  record.paragraph.textLeading = leading;
  record.paragraph.horizontalScale = 1;
  record.paragraph.verticalScale = 1;
  return record;
}

// A document read up to its first page: it has the standard swatches,
// colour list and style families.
class GeneratedStylesDocument {
 public:
  GeneratedStylesDocument() : opened_(testPagesPDF({TestPage()})) {
    opened_.document->prepareToRead();
    EXPECT_EQ(opened_.document->read(), 0);
  }
  VKPDFContext *context() const { return opened_.document->context(); }
  VKDocumentDataRec *data() const { return opened_.document->dataRec; }

  // The colour-list index of black; -1 when the list has none.
  int32_t blackIndex() const {
    for (int64_t index = 0; index < VKPDFColorListCount(context()); ++index) {
      const VKPDFColorEntry *entry = VKPDFColorListEntry(context(), index);
      if (entry->swatchId == kVKPDFSwatchBlack ||
          entry->swatchId == context()->reconstruction->blackSwatchId) {
        return static_cast<int32_t>(index);
      }
    }
    return -1;
  }
  int32_t paperIndex() const {
    VKPDFColorEntry paper;
    VKPDFColorEntryReset(&paper, kVKPDFModelCMYK);
    VKPDFSetPaperColor(context(), &paper);
    VKPDFAddDocumentColor(context(), &paper);
    return paper.listIndex;
  }
  // A listed CMYK colour of that name.
  int32_t colorIndex(const char *name) const {
    VKPDFColorEntry color;
    VKPDFColorEntryReset(&color, kVKPDFModelCMYK);
    VKPDFColorEntrySetName(&color, name);
    color.cmyk[0] = 40000;
    color.cmyk[2] = 9000;
    VKPDFAddDocumentColor(context(), &color);
    return color.listIndex;
  }
  std::string entryName(int32_t index) const {
    const VKPDFColorEntry *entry = VKPDFColorListEntry(context(), index);
    if (entry == nullptr) return "";
    char buffer[kVKCStringBufferSize];
    VKPDFColorEntryNameUTF8(entry, buffer);
    return buffer;
  }
  // Fills the record's text with the listed colour, resolved to its swatch.
  void setFill(VKPDFCharAttributes *record, int32_t index, double tint) const {
    record->paint.flags |= kVKPDFPaintFill;
    record->paint.fillColorId = index;
    record->paint.fillColorSecondId = VKPDFColorIdAt(context(), index);
    record->paint.fillTint = tint;
  }

 private:
  OpenedDocument opened_;
};

}  // namespace ardix::testing
