#pragma once

// The engine document of QuarkXPress projects (document type 4). The bridge
// makes it with create, then calls openFile, prepareToRead and read: read
// fixes the defaults the header gives, builds the stock colours and, from
// format 1536, the layout list and the story index. Pages, items, text and
// styles are built afterwards by the format passes of the post-processing.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/tables/VKTable.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkFontReader.h"
#include "engine/readers/quark/QuarkFormatReader.h"
#include "engine/readers/quark/QuarkItemContentReader.h"
#include "engine/readers/quark/QuarkItemPlacement.h"
#include "engine/readers/quark/QuarkItemRecordReader.h"
#include "engine/readers/quark/QuarkNavigationReader.h"
#include "engine/readers/quark/QuarkPageItemConverter.h"
#include "engine/readers/quark/QuarkPassBefore1024.h"
#include "engine/readers/quark/QuarkPassRules.h"
#include "engine/readers/quark/QuarkPictureBoxes.h"
#include "engine/readers/quark/QuarkPictureContent.h"
#include "engine/readers/quark/QuarkPreviewMaker.h"
#include "engine/readers/quark/QuarkPrintReader.h"
#include "engine/readers/quark/QuarkShapeReader.h"
#include "engine/readers/quark/QuarkSpreadSteps.h"
#include "engine/readers/quark/QuarkStoryConverter.h"
#include "engine/readers/quark/QuarkStoryFrames.h"
#include "engine/readers/quark/QuarkStoryInserts.h"
#include "engine/readers/quark/QuarkStoryState.h"
#include "engine/readers/quark/QuarkStoryTextDecoder.h"
#include "engine/readers/quark/QuarkStoryTextReader.h"
#include "engine/readers/quark/QuarkStyleLists.h"
#include "engine/readers/quark/QuarkStyleRecordReader.h"
#include "engine/readers/quark/QuarkStyleSheetConverter.h"
#include "engine/readers/quark/QuarkSwatchReader.h"
#include "engine/readers/quark/QuarkTableBuilder.h"
#include "engine/readers/quark/QuarkTableStyleReader.h"

class VKAppPreferences;
class VKData;
class VKFilePath;
class VKInputStream;
class VKPageItem;
class VKShape;
class VKSpread;

namespace vkReader {

struct QuarkItemRecord;

// The text of the document error a project gets when its records are
// enciphered and no usable cipher table is installed.
inline constexpr const char *kQuarkUnsupportedEncryptionText = "Unsupported Encryption Type";

class QuarkDocument : public VKDocument, public QuarkSpreadSteps {
 public:
  // A new unread document (count 1); path and preferences may be null.
  static QuarkDocument *create(VKFilePath *path, VKAppPreferences *preferences);

  int32_t openFile(VKInputStream *stream) override;
  void closeFile() override;
  VKObject *fileManager() override { return fileManager_; }
  QuarkFileMgr *quarkFileManager() const { return fileManager_; }
  void adjustDefaults() override;
  // 0; -8 for a format version outside 768 .. 5120; -9 when the records are
  // enciphered and no usable cipher table is installed; -3 when the file's
  // key index is not valid.
  int32_t read() override;
  int64_t prepareToRead() override;

  // Marks layout index as chosen (a negative index chooses the first).
  void selectLayout(int32_t index);
  std::vector<std::string> layoutNames() const;
  int32_t currentLayout() const;
  // The two header values the later reads keep in the file manager.
  void copySetupToFileMgr();

  // Page size in points of two 16.16 values; A4 or US Letter (by the
  // interface language) when either is not positive.
  static void standardPageSize(int32_t widthFixed, int32_t heightFixed, double *width,
                               double *height);
  double leadingValue(double leading) const;
  // The document's answers; the record readers, which hold only a file
  // context, call the VKQuarkStrokeTypeFor... forms with the same (empty)
  // dash list directly, so these two give the same ids.
  int32_t strokeTypeForLineStyle(int32_t code) const;
  uint16_t strokeTypeForFrameStyle(int32_t code) const;

  // The post-read step of the bridge: 0, -1 when it ran before on a project
  // of format 1536 or later, -7 without a file manager, -8 without a layout;
  // otherwise the status of the format's pass.
  int32_t postRead(int32_t layoutIndex);

  // The start both first passes from 1536 share: once per document, the
  // layout's properties, the version range. 0 to go on (ranBefore set when
  // the pass ran already), else a failure status.
  int32_t startFirstPass(bool *ranBefore);
  // The first pass of format versions 1536 to 1791: 0 (also when it ran
  // before), -8 for a version outside 768 .. 5120, -3 when the version words
  // give a version below 1536, or the status of readLayoutProperties.
  int32_t buildDocument1536();
  // The current layout's properties into the setup area: 0, or -3 when it
  // has no properties block.
  int32_t readLayoutProperties();
  // The spread pass of format 1536 and later: 0, -1, -2 cancelled, -3, or
  // the status of a failed read.
  int32_t buildSpreads();
  // The signature scan for a page-item block from start (0: the layout's
  // first block): 1 found and the block reader there, 0 not found, -2
  // cancelled. Mode 0 takes the signature alone.
  int32_t findPageItemBlock(int32_t mode, int64_t start);
  // The runs of records between the layout's settings and its spreads.
  void skipRecordsBeforeSpreads();
  int32_t layoutKind = 0;
  int32_t recoveryFlag = 0;
  int32_t errorSuppression = 0;
  // Master spread or spread index with its pages and items: 0, -2 or an
  // error status.
  int32_t readSpreadPages(int32_t index);

  // The first pass of format versions 1792 and later: 0 (also when it ran
  // before), -3 without a properties block, -8 for a version outside
  // 768 .. 5120.
  int32_t buildDocumentFrom1792();
  // A repaired header's version from the size of the paragraph runs.
  void correctFormatVersion();

  // The pass of version-3 projects (format versions below 1024): 0 (also
  // when it ran before), -7 without a file manager, or the status of the
  // spread step.
  int32_t buildDocumentBefore1024();
  // The pass of format versions 1024 to 1535: 0 (also when it ran before),
  // -3 for a bad cipher key, -9 without a usable cipher table, the read
  // error of the version words, or the status of the spread step.
  int32_t buildDocumentBefore1536();
  // Its spread step: 0, -1, -2 cancelled, or the status of a failed spread.
  int32_t buildSpreadsBefore1536();
  // The spread step the passes below 1536 share.
  using SpreadError = QuarkSpreadError;
  using SpreadStepRules = QuarkSpreadStepRules;
  static const SpreadStepRules kSpreadStepBefore1024;
  static const SpreadStepRules kSpreadStepBefore1536;
  // Counts from the header, master spreads, spreads, the finishing steps and
  // the post-processing: 0, -1, -2 cancelled, or the status of a failed read.
  int32_t runSpreadStep(const SpreadStepRules &rules,
                        const std::function<int32_t(int32_t)> &readSpread);

  // The text encoding of format 1536 and below, once, from the record that
  // names it.
  void readDocumentTextEncoding();
  // Guide list of a page (pageIndex >= 0) or of the spread (-1) from the
  // next data record.
  void readGuides(int32_t pageIndex) override;
  // Places the guides of one guide list (format order as stored).
  void readSpreadGuideList(const VKData *list, int32_t pageIndex);
  // The spread page list of format 1024 and later in the shared page
  // layout (null when missing or refused); from 10.0 also each page's guide
  // list and XTension record and the spread's guide list.
  void readPageList(VKRef<VKData> *pageList, std::vector<VKRef<VKData>> *pageGuides,
                    std::vector<VKRef<VKData>> *pageXTensions, VKRef<VKData> *spreadGuides);
  VKData *rebuildPageList(const VKData *record, int32_t count) const;
  void swapPageList(VKData *pageList) const;
  VKData *readGuideList();
  // The page-item block of a spread: 0, -2 cancelled, -3 damaged, or the
  // status of a failing step.
  int32_t readPageItemBlocks(int32_t spreadNumber);
  void readItemTrailer(VKPageItem *item);
  // A converted item into the block's list (and, when anchored, the
  // anchored-box list); drop-shadow carriers into neither.
  void collectBlockItem(VKPageItem *item);
  void skipExtraPageRecords() override;
  void nameMasterSpread(int32_t index, const VKData *record) override;

  // Spreads, pages, layers and sections.
  int32_t buildSpread(int32_t spreadNumber, const VKData *pageList) override;
  int32_t buildSpreadPages(VKSpread *spread, const VKData *pageList, int32_t pageCount);
  void addDefaultLayer();
  void addMasterOverrides(VKPageItem *page, VKPageItem *item);
  int32_t placeGuide(VKSpread *spread, VKPageItem *guide);

  // Writes every picture's preview into the "Lo-Res Previews" folder of
  // folder (the preview maker's work).
  int32_t extractLowResPreviews(VKFilePath *folder) override {
    return previews.extractLowResPreviews(folder);
  }

  void buildSections();

  // The file's fonts and the model's font families made from them.
  QuarkFontReader fonts{QuarkFileContext{*this, fileManager_}};
  // The last print job's settings and the print preference made of them.
  QuarkPrintReader printSettings{QuarkFileContext{*this, fileManager_}, textEncoding};
  uint32_t textEncoding = 0;
  bool textEncodingRead = false;
  // The spread counters of the passes.
  int32_t masterSpreadCount = 0;
  int32_t spreadCount = 0;
  QuarkSpreadCounters counters;
  int32_t modeWord = 0;
  int32_t mastersRead = 0;
  int32_t spreadsRead = 0;
  double positions[2] = {};
  // The file's colour table, inks and colour blends.
  QuarkSwatchReader swatches{QuarkFileContext{*this, fileManager_}, textEncoding};
  // The reader-side lists of the style records.
  QuarkStyleLists styleLists;
  // Formats of every generation into the model's attribute records.
  QuarkFormatReader formatReader{QuarkFileContext{*this, fileManager_}, fonts, styleLists,
                                 textEncoding};
  // Style sheets, H&J sets and style records as the file stores them.
  QuarkStyleRecordReader styleRecords{QuarkFileContext{*this, fileManager_}, formatReader,
                                      styleConversion, styleLists, textEncoding};
  // The style lists into the model's styles.
  QuarkStyleSheetConverter styleConversion{QuarkFileContext{*this, fileManager_}, formatReader,
                                           styleLists};
  // Per story: its markers, footnote counter and grid ranges.
  std::unordered_map<int32_t, QuarkStoryState> storyStates;
  // The XTension data records and the navigation the model makes of them.
  QuarkNavigationReader navigation{QuarkFileContext{*this, fileManager_}, textEncoding,
                                   rightToLeftText, tableStyles};
  // Footnotes, hyperlinks, notes and index marks spliced into stories.
  QuarkStoryInserts storyInserts{QuarkFileContext{*this, fileManager_}, styleLists, storyStates};
  // The 8-bit texts of older stories decoded into UTF-16.
  QuarkStoryTextDecoder storyDecoder{QuarkFileContext{*this, fileManager_}, styleLists,
                                     textEncoding};
  // Text boxes' stories into model stories, with their special characters.
  QuarkStoryConverter storyConverter{QuarkFileContext{*this, fileManager_},
                                     styleLists,
                                     storyStates,
                                     formatReader,
                                     styleConversion,
                                     storyDecoder,
                                     storyInserts,
                                     rightToLeftText,
                                     frameBaselineGrids};
  // The pass of version-3 projects with its spread and item records.
  QuarkPassBefore1024 passBefore1024{
      QuarkFileContext{*this, fileManager_},
      *this,
      counters,
      QuarkPassBefore1024::ItemParts{itemConverter, pictureBoxes, previews, storyTexts, placement},
      QuarkPassBefore1024::ItemLists{blockItems, anchoredItems, anchorCounter},
      positions,
      textEncoding};
  // Stories of versions below 1536 and the decoding of byte texts.
  QuarkStoryTextReader storyTexts{QuarkFileContext{*this, fileManager_}, styleLists, storyDecoder,
                                  storyConverter};
  // Rotated pictures kept in place, preview bytes made PICT data and linked
  // pictures' paths.
  QuarkPictureBoxes pictureBoxes{QuarkFileContext{*this, fileManager_}, sourcePath};
  bool frameBaselineGrids = false;  // a paragraph locks to the design grid
  bool rightToLeftText = false;
  double baselineGridIncrement = 12;
  // Table and cell styles of newer projects.
  QuarkTableStyleReader tableStyles;
  // Table groups into model tables, and tables into the stories they sit in.
  QuarkTableBuilder tables{QuarkFileContext{*this, fileManager_},
                           storyConverter,
                           styleLists,
                           tableStyles,
                           anchoredItems,
                           anchorCounter};
  VKFilePath *sourcePath = nullptr;  // not retained
  // The items of the spread being read, in file order, and the items
  // anchored in text until their frames take them.
  VKRef<VKArray> blockItems;
  VKRef<VKArray> anchoredItems;  // VKAnchorBox
  int32_t anchorCounter = 0;
  VKRef<VKBinaryDict> textChains;  // VKTextChain by link id
  // Groups of the block assembled and its items placed on their layers.
  QuarkItemPlacement placement{QuarkFileContext{*this, fileManager_}, blockItems, tables};
  // Stories tied to their frame chains, anchored boxes moved into their
  // stories and frame baseline grids, after each set of spreads.
  QuarkStoryFrames storyFrames{QuarkFileContext{*this, fileManager_},
                               textChains,
                               anchoredItems,
                               storyStates,
                               tables,
                               styleLists,
                               frameBaselineGrids,
                               baselineGridIncrement};
  // The x of the spine in Quark coordinates.
  double spreadOffset = 0;
  // Off: linked pictures are not looked for beside the document.
  bool linkProbing = true;
  // Shape data records of item outlines and runaround paths.
  QuarkShapeReader shapes{QuarkFileContext{*this, fileManager_}, positions};
  // Item records of format 1024 and later.
  QuarkItemRecordReader itemRecords{QuarkFileContext{*this, fileManager_}, swatches, positions,
                                    sourcePath};
  // Picture-box previews and their extraction.
  QuarkPreviewMaker previews{QuarkFileContext{*this, fileManager_}, sourcePath};
  // The content after each item's records, and the items into model page
  // items.
  // The pictures of picture boxes of format 1024 and later.
  QuarkPictureContent pictureContent{QuarkFileContext{*this, fileManager_}, shapes, pictureBoxes,
                                     previews, textEncoding};
  QuarkItemContentReader itemContent{QuarkFileContext{*this, fileManager_},
                                     shapes,
                                     pictureContent,
                                     storyConverter,
                                     storyTexts,
                                     baselineGridIncrement};
  QuarkPageItemConverter itemConverter{QuarkFileContext{*this, fileManager_}, swatches, blockItems,
                                       textChains};

 protected:
  QuarkDocument(VKFilePath *path, VKAppPreferences *preferences);
  ~QuarkDocument() override;

 private:
  // Files up to format 1280: the header's counts become the document counts
  // (byte 117 and the 16-bit value at 64).
  void copyHeaderCounts();

  // Owned. The file record (format version, header, layout list, reader
  // flags) and its document-settings block are this manager's own members,
  // so the document keeps no separate pointers to them; the ids of the
  // "Helvetica" and "Times" fonts are kept by the font reader that finds
  // them (QuarkFontReader).
  QuarkFileMgr *fileManager_ = nullptr;
};

// The model's measurement-unit code of a QuarkXPress unit code.
int32_t VKQuarkMeasurementUnits(int32_t code);

// True when the interface language asks for US Letter paper.
bool VKQuarkUsesLetterPaper();

}  // namespace vkReader
