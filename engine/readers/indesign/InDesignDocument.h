#pragma once

// The reader of InDesign documents (document type 2). The bridge makes it
// for a recognised file and drives it as every reader: openFile (the
// container), prepareToRead (the progress total from the class counters),
// read. read finds the document object and the resources object, recovers a
// damaged file through the other page-map roots, then fills the document
// data in a fixed order; a missing part leaves the defaults in place, and
// only a file whose root objects cannot be found even after recovery fails.
//
// The reading itself is done by one part per responsibility, each with the
// state only it uses and the shared context (IDReadContext); this class
// owns the context and the parts and calls them in the reading order.

#include <cstdint>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/indesign/IDDocumentListReader.h"
#include "engine/readers/indesign/IDFontReader.h"
#include "engine/readers/indesign/IDGraphicReader.h"
#include "engine/readers/indesign/IDHyperlinkReader.h"
#include "engine/readers/indesign/IDIndexReader.h"
#include "engine/readers/indesign/IDInteractiveReader.h"
#include "engine/readers/indesign/IDLinkReader.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPageItemReader.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/IDPrintSettingsReader.h"
#include "engine/readers/indesign/IDReadContext.h"
#include "engine/readers/indesign/IDSettingsReader.h"
#include "engine/readers/indesign/IDSpreadReader.h"
#include "engine/readers/indesign/IDStoryReader.h"
#include "engine/readers/indesign/IDStyleReader.h"
#include "engine/readers/indesign/IDSwatchReader.h"
#include "engine/readers/indesign/IDTextRangeReader.h"
#include "engine/readers/indesign/InDesignFileMgr.h"

namespace vkReader {

class InDesignDocument : public VKDocument {
 public:
  static InDesignDocument *create(VKFilePath *path, VKAppPreferences *settings);
  InDesignDocument(VKFilePath *path, VKAppPreferences *settings);

  // 0, or -1 without a stream.
  int32_t openFile(VKInputStream *stream) override;
  void closeFile() override;
  VKObject *fileManager() override;
  void adjustDefaults() override {}
  // 0, -2 (cancelled) or -3 (nothing readable, even after recovery).
  int32_t read() override;
  int64_t prepareToRead() override;
  // Writes the preview of every placed graphic into the folder's
  // "Lo-Res Previews" (see IDGraphicReader).
  int32_t extractLowResPreviews(VKFilePath *folder) override {
    return graphics_.extractLowResPreviews(folder);
  }

  // The document's settings and document-level lists, one reader per part
  // in a fixed order; 0, or -2 when the run was cancelled between parts.
  int32_t readDocumentParts();

  // What the reading found, from the shared context.
  InDesignFileMgr *fileMgr() const { return context_.fileMgr.get(); }
  int32_t versionCode() const { return context_.versionCode; }
  int32_t minorCode() const { return context_.minorCode; }
  uint16_t objectByteOrder() const { return context_.objectByteOrder; }
  // The four damaged-document flags: the constructor sets the third and
  // fourth, recovery all four.
  const int32_t *damagedFlags() const { return context_.damagedFlags; }
  const IDSavedByRecord &savedBy() const { return context_.savedBy; }
  int64_t firstTimeStamp() const { return context_.firstTimeStamp; }
  int64_t lastTimeStamp() const { return context_.lastTimeStamp; }
  const IDDefaultSwatchIDs &defaultSwatchIDs() const { return context_.defaultIDs; }
  // The custom stroke styles by object id (VKCustomStroke); null until a
  // document lists them.
  VKBinaryDict *strokeStyles() const { return context_.strokeStyles.get(); }
  // What the settings readers keep that the model has no place for.
  const IDDocumentSettingsExtras &settingsExtras() const { return context_.settingsExtras; }
  // What the list readers keep that the model has no place for.
  const IDDocumentListExtras &listExtras() const { return context_.listExtras; }

  // The parts, for the callers that read one piece on its own.
  IDFontReader &fonts() { return fonts_; }
  IDGraphicReader &graphics() { return graphics_; }
  IDHyperlinkReader &hyperlinks() { return hyperlinks_; }
  IDIndexReader &index() { return index_; }
  IDInteractiveReader &interactive() { return interactive_; }
  IDLinkReader &links() { return links_; }
  IDDocumentListReader &lists() { return lists_; }
  IDObjectAccess &objects() { return objects_; }
  IDOptionGroupReader &optionGroups() { return options_; }
  IDPageItemReader &pageItems() { return items_; }
  IDPathReader &paths() { return paths_; }
  IDPrintSettingsReader &printSettings() { return print_; }
  IDSettingsReader &settings() { return settings_; }
  IDSpreadReader &spreads() { return spreads_; }
  IDStoryReader &stories() { return stories_; }
  IDStyleReader &styles() { return styles_; }
  IDSwatchReader &swatches() { return swatches_; }
  IDTextRangeReader &textRanges() { return textRanges_; }

 protected:
  ~InDesignDocument() override;

 private:
  // The normal read in its fixed order; 0 or -2 when cancelled.
  int32_t readContents();
  // Marks every object id of the file used, so that ids made while reading
  // never equal one.
  void markFileObjectIDs();

  // Declared before the parts, which hold references to it and to each
  // other; destroyed after them, so the file outlives the objects read.
  IDReadContext context_{*this};
  IDObjectAccess objects_{context_};
  IDPathReader paths_{context_, objects_};
  IDOptionGroupReader options_{context_, objects_, paths_};
  IDSettingsReader settings_{context_, objects_, options_};
  IDTextRangeReader textRanges_{context_, objects_};
  IDLinkReader links_{context_, objects_};
  IDHyperlinkReader hyperlinks_{context_, links_, objects_, textRanges_};
  IDDocumentListReader lists_{context_, links_, objects_, paths_, textRanges_};
  IDIndexReader index_{context_, objects_};
  IDPrintSettingsReader print_{context_, objects_};
  IDSwatchReader swatches_{context_, objects_};
  IDFontReader fonts_{context_, objects_};
  IDStyleReader styles_{context_, objects_, options_};
  IDStoryReader stories_{context_, items_, links_, lists_, objects_, options_, textRanges_};
  IDSpreadReader spreads_{context_, items_, objects_};
  IDPageItemReader items_{context_, graphics_, interactive_, links_,  objects_,
                          options_, paths_,    spreads_,     stories_};
  IDGraphicReader graphics_{context_, interactive_, items_,   links_,
                            lists_,   objects_,     options_, paths_};
  IDInteractiveReader interactive_{context_, graphics_, items_, objects_, paths_};
};

}  // namespace vkReader
