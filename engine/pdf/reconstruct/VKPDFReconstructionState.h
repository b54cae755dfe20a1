#pragma once

// What page reconstruction keeps in the reading context while it turns the
// pages' objects into the model: the page being converted, its layer and
// current text frame, the offsets that put page coordinates into spread
// coordinates, the progress of the object loop and the swatch ids of the
// standard colours.

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/foundation/io/VKSpillFile.h"
#include "engine/model/classes/VKPageItemAttributes.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFPointLists.h"
#include "engine/pdf/reconstruct/tables/VKPDFTable.h"
#include "engine/pdf/reconstruct/text/VKPDFRunFontTable.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

class VKArray;
struct VKPDFAttributeIndexes;
class VKPDFCharAttributeStore;
struct VKPDFRunAttributeCache;
struct VKPDFContext;
class VKData;
class VKPageItem;

// The progress-tick reload count during page conversion: the cancel check
// runs four times as often as elsewhere.
constexpr int32_t kVKPDFPageConversionProgressReload = 256;

// Bit 0 of facingFlags: the document has facing pages.
constexpr uint32_t kVKPDFFacingPages = 1u << 0;

struct VKPDFReconstructionState {
  int32_t currentLayerId = 0;                  // 0: the document's active layer
  VKPageItem *currentTextFrame = nullptr;      // borrowed from its spread layer
  VKPDFTextBlock *currentTextBlock = nullptr;  // borrowed from textBlocks
  // The text blocks of the page; a deque keeps their addresses while it grows.
  std::deque<VKPDFTextBlock> textBlocks;
  uint32_t facingFlags = 0;

  // Added to page coordinates while a page is converted: the origin moves to
  // the page's left edge at half its height.
  double horizontalOffset = 0;
  double verticalOffset = 0;

  int32_t pageConversionMode = 0;  // 1 while a page's objects are converted
  int32_t progressStep = 1;        // units per converted object

  // Swatch ids of the standard colours; 0 until the document is set up.
  int32_t paperSwatchId = 0;
  int32_t blackSwatchId = 0;
  int32_t cyanSwatchId = 0;
  int32_t magentaSwatchId = 0;
  int32_t yellowSwatchId = 0;
  // The colour of paint without a colour of its own.
  int32_t defaultColorId = 0;
  // Objects painted with either are never text decorations.
  int32_t reservedColorIds[2] = {};
  // The number in the name of the last gradient swatch made ("Gradient 01").
  int32_t gradientCount = 0;

  // The number in the name of the last hyperlink made ("Hyperlink07").
  int32_t hyperlinkCounter = 0;

  // Images: the number given to the last image object converted.
  int32_t imageCounter = 0;

  // Text: the document's character and paragraph attribute records
  // (VKPDFCharAttributes, VKPDFParaAttributes), owned.
  VKPDFCharAttributeStore *charAttributes = nullptr;
  VKData *paraAttributes = nullptr;
  // The one copy of each font the records and paragraph lines point at,
  // and of each language tag the records carry.
  VKPDFRunFontTable runFonts;
  VKPDFLanguageTagTable languageTags;
  // Owned: the buckets that find equal records in both lists.
  VKPDFAttributeIndexes *attributeIndexes = nullptr;
  // Owned: the story-run attribute dictionary made from each record, shared
  // by every run made from it; it lives as long as the two lists.
  VKPDFRunAttributeCache *runAttributeCache = nullptr;
  // Which settings make two runs different and which a style name shows.
  uint32_t styleCriteria = 0x7FFFEF;
  // Tracking in ems times this scale is the tracking a style carries; 200
  // while a PDF is read.
  double trackingScale = 200;
  // Import choices of the tracking rule, both off: replace a tracking near
  // the character spacing by it, and use the character spacing for runs
  // with explicit tracking. The replacements made are counted.
  int32_t replaceNearTracking = 0;
  int32_t trackingFromCharacterSpacing = 0;
  int32_t trackingReplacements = 0;
  // Numbers of the last generated styles of each kind.
  int32_t charStyleCount = 0;
  int32_t bulletStyleCount = 0;
  int32_t numberingStyleCount = 0;
  int32_t paraStyleCount = 0;
  VKArray *bulletStyles = nullptr;      // owned: bullet styles made from list labels
  VKData *spaceMetricsCache = nullptr;  // owned
  // The positions of spaceMetricsCache's entries by font id, in list order,
  // for the entries [0, indexed) of the list cache: a look-up reads only the
  // entries of its font, where a long document holds those of many fonts.
  struct SpaceMetricsIndex {
    const VKData *cache = nullptr;
    int64_t indexed = 0;
    std::unordered_map<uint32_t, std::vector<int32_t>> byFont;
  } spaceMetricsIndex;
  VKData *glyphWidthCache = nullptr;  // owned
  int32_t unmappedCharacters = 0;
  int32_t tableCellMode = 0;  // 1 while the table converter builds cell text
  // Tables drawn with ruling lines are looked for (on by default) in files
  // of the producers known to export them; with the gate open, in every
  // file. A read never opens the gate: the checks of the detection open it
  // to run it on files of any producer.
  int32_t tableDetection = 1;
  int32_t tableDetectionGateOpen = 0;
  // The ruling lines and tables of the page being converted.
  VKPDFPageRules pageRules;
  uint32_t runMatchFlags = 0;  // text-run comparison flags, bits 0 ... 22
  double reconstructionValue = 0;
  // Where extracted images wait, out of memory, until the package is
  // written; the pictures hold it too.
  VKRef<VKSpillFile> imageSpill;
  // Bytes of extracted images a document not read for a package keeps in
  // memory instead (up to a bound).
  int64_t imageBytesInMemory = 0;
  // Where the image files made while reading wait for the writer.
  std::shared_ptr<VKImageFileAheadStore> imageFilesAhead;
  // The job that draws the image just merged from tiles, left by the merge
  // to that image's conversion, which hands it on with the image's bytes.
  std::unique_ptr<VKImageBytesFill> mergedTileRows;
  // The distinct attribute dictionaries of the frames made so far, which
  // frames with equal attributes share.
  VKPageItemAttributeTable pageItemAttributes;
  // One copy of each distinct point list of the shapes made so far.
  VKPDFPointListTable pointLists;
};

// Gives the context its reconstruction state, and its content state, when
// it has none; the context's release frees the state's tables and its end
// frees the state.
void VKPDFAttachReconstructionState(VKPDFContext *context);

// A context with its reconstruction and content states attached, for
// reconstructing pages without a reader (tests, tools).
struct VKPDFReconstructionContext : VKPDFContext {
  VKPDFReconstructionContext() { VKPDFAttachReconstructionState(this); }
};
