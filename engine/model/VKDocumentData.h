#pragma once

// The whole model of one document in one record: identity and source, the
// IDML document attributes and preferences, the model's dictionaries and
// lists, the built-in object ids, counters and progress.
//
// Object members are owned references (null when absent) that the reader's
// releaseDocumentData releases in record order; members marked "borrowed" are
// not released here. The embedded attribute records hold their objects
// themselves and drop them when reset. Ids are signed 32-bit object ids, keys of the
// dictionaries (VKBinaryDict keyed by the object's Self id). Times are file
// times: 100-ns ticks since 1601, 0 for no date.

#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/model/VKDocumentPreferences.h"
#include "engine/model/attributes/VKCharAttribs.h"
#include "engine/model/attributes/VKParaAttribs.h"
#include "engine/model/attributes/VKTransparencySettings.h"
#include "engine/model/classes/VKImageInfo.h"
#include "engine/model/classes/VKLazyPart.h"
#include "engine/model/classes/VKPageItemSetup.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/classes/VKWrapAndContour.h"
#include "engine/model/defaults/VKDefaultGraphicAttribs.h"
#include "engine/model/text/VKStoryPreference.h"

class VKArray;
class VKBinaryDict;
class VKData;
class VKFilePath;
class VKString;

// Number of built-in object id slots.
constexpr int kVKBuiltInIDCount = 40;
// The first id given to a new object of a document.
constexpr uint32_t kVKFirstObjectID = 4096;

// documentFlags bits.
enum VKDocumentFlag : uint32_t {
  kVKDocumentFlagDefaultTextAttributesSet = 0x100,
  kVKDocumentFlagDefaultGraphicAttributesSet = 0x200,
  kVKDocumentFlagDocumentFontsScanned = 0x2000000,
  kVKDocumentFlagDefaultTextFontsResolved = 0x8000000,
  // An InDesign file whose kind field reads "DOCUMEN*", read as a document.
  kVKDocumentFlagStarredDocumentKind = 0x10000000,
};

// viewFlags bits.
enum VKDocumentViewFlag : uint32_t {
  kVKViewFlagNoBleedDisplay = 1u << 7,
  kVKViewFlagNoMasterDrawing = 1u << 15,
};

struct VKDocumentDataRec {
  // Identity and source.
  VKObject *attachedObject = nullptr;  // released by VKDocumentData itself
  uint32_t nextObjectID = 0;
  VKData *usedObjectIDs = nullptr;   // int32 ids that VKNextObjectID skips
  uint32_t documentType = 0;         // a VKDocumentType
  VKFilePath *sourcePath = nullptr;  // borrowed from the reader
  // Names a document without a source file: "Untitled-" and this number.
  int32_t documentNumber = 1;
  double inDesignVersion = 0;       // major x 256 + minor
  double inDesignVersionMinor = 0;  // release level: 16, 32, 48, 64, 80
  int64_t fileSize = 0;
  uint64_t creationTime = 0;
  uint64_t modificationTime = 0;
  uint64_t fileCreationTime = 0;
  uint64_t fileModificationTime = 0;
  VKString *applicationName = nullptr;
  VKString *applicationVersion = nullptr;
  VKString *domVersion = nullptr;
  VKString *productVersion = nullptr;
  double versionNumber = 0;   // the version a package names (DOMVersion "8.2": 8.2)
  int32_t outputVersion = 0;  // the InDesign version code a package targets
  int32_t outputVersionLevel = 0;
  VKArray *keyValues = nullptr;
  int32_t versionStamped = 0;
  // The document's XMP packet as read from a package (bytes ending in a 0),
  // written back as the package metadata.
  VKData *xmpMetadata = nullptr;

  // Attributes of the IDML document element.
  VKData *StoryList = nullptr;  // story ids
  VKString *FullName = nullptr;
  VKString *Name = nullptr;
  double ZeroPoint[2] = {};
  int32_t ActiveLayer = 0;  // the layer on which new page items are placed
  // The family of the default font made for text without a usable font of
  // its own (PDF text); 0 for none. Left out of the font count unless used.
  int32_t defaultFontID = 0;
  VKString *CMYKProfile = nullptr;
  VKString *RGBProfile = nullptr;
  int32_t SolidColorIntent = 0;
  int32_t AfterBlendingIntent = 0;
  int32_t DefaultImageIntent = 0;
  uint32_t RGBPolicy = 0;   // four-character code
  uint32_t CMYKPolicy = 0;  // four-character code
  int32_t AccurateLABSpots = 0;
  double AppliedMathMLFontSize = 0;
  double AppliedMathMLRgbColor[3] = {};
  double TintValue = 0;

  // Preferences.
  VKDataMergeOption dataMergeOption;
  VKLayoutAdjustmentPreference layoutAdjustmentPreference;
  VKEPubExportPreference ePubExportPreference;
  VKEPubFixedLayoutExportPreference ePubFixedLayoutExportPreference;
  VKPublishExportPreference publishExportPreference;
  VKHTMLExportPreference htmlExportPreference;
  VKXMLPreference xmlPreference;
  VKXMLImportPreference xmlImportPreference;
  VKXMLExportPreference xmlExportPreference;
  VKExportForWebPreference exportForWebPreference;
  VKTransparencyPreference transparencyPreference;
  // The document's default transparency and effects.
  VKTransparencySettings defaultTransparency;
  // The text frame options of new frames and object styles.
  VKTextFramePreferenceRec textFramePreference;
  // What new page items start with: those options less the fixed column
  // width, made from the options as they stood when last made.
  VKSharedPart<VKTextFramePreferenceRec> itemTextFramePreferences;
  VKTextFramePreferenceRec itemTextFramePreferencesSource;
  // The transforms, margins and baseline frame grid new page items start
  // with, shared by the items made while the document's values stay the same.
  VKSharedPart<VKPageItemSetupRec> itemSetup;
  VKTextPreference textPreference;
  VKDictionaryPreference dictionaryPreference;
  VKEndnoteOption endnoteOption;
  VKStoryPreferenceRec storyPreference;
  VKAnchoredObjectDefault anchoredObjectDefault;
  VKAnchoredObjectSettingRec anchoredObjectSetting;
  VKBaselineFrameGridOption baselineFrameGridOption;
  VKFootnoteOption footnoteOption;
  VKDocumentPreference documentPreference;
  VKGridPreference gridPreference;
  VKGuidePreference guidePreference;
  VKMarginPreference marginPreference;
  VKPasteboardPreference pasteboardPreference;
  VKViewPreference viewPreference;
  VKLinkedPageItemOption linkedPageItemOption;
  VKIndexOptions indexOptions;
  // The transparency of page items without an object style: a copy of
  // defaultTransparency.
  VKTransparencySettings pageItemTransparency;
  int32_t FrameFittingOption = 0;
  VKWatermarkPreference watermarkPreference;
  int32_t ShowConditionIndicators = 0;
  int32_t ActiveConditionSet = 0;
  int32_t StructureOrder = 0;  // of tagged PDF: 0 articles, 1 XML structure
  // LinkedStoryOption bits: 0 present, 1 update while saving, 2 warn on
  // update of edited story, 3 remove forced line breaks, 4 apply style
  // mappings.
  uint8_t linkedStoryOptions = 0;
  VKGridDataInformationRec layoutGridDataInformation;
  VKGridDataInformationRec storyGridDataInformation;
  VKCjkGridPreference cjkGridPreference;
  // The text wrap and contour of new page items.
  VKTextWrapRec textWrapPreference;
  VKContourRec contourOption;
  VKObject *printBookletOption = nullptr;  // VKPrintBookletOption, made by the first one read
  // The PrintPreference and PrintBookletPrintPreference elements of a
  // package as read: one well-formed element each, written back unchanged.
  VKData *printPreferenceXML = nullptr;
  VKData *printBookletPrintPreferenceXML = nullptr;
  // The print settings for normal and booklet printing (VKPrintPreference),
  // and the platform print records they came with (payload from byte 6).
  VKObject *printPreference = nullptr;
  VKObject *printBookletPrintPreference = nullptr;
  VKData *printRecord = nullptr;
  VKData *bookletPrintRecord = nullptr;

  // Model dictionaries and lists.
  VKBinaryDict *linguistics = nullptr;
  VKBinaryDict *languages = nullptr;
  int32_t localeRegion = 0;
  VKArray *masterSpreadSourcePaths = nullptr;  // "src" values of a source package
  VKArray *spreadSourcePaths = nullptr;
  VKBinaryDict *stories = nullptr;
  VKBinaryDict *xmlStories = nullptr;
  // The XML structure: a VKXMLStoryStructure under each story id; null when
  // the document keeps none (no reader fills it yet).
  VKBinaryDict *xmlStructure = nullptr;
  VKBinaryDict *layers = nullptr;
  VKBinaryDict *masterSpreads = nullptr;
  VKBinaryDict *spreads = nullptr;
  VKObject *currentSpread = nullptr;  // borrowed: where new frames go
  VKBinaryDict *sections = nullptr;
  VKBinaryDict *swatches = nullptr;
  VKBinaryDict *colorGroups = nullptr;
  VKData *usedSwatchIDs = nullptr;
  VKData *swatchOrder = nullptr;  // 32-bit swatch ids in the file's swatch order
  VKBinaryDict *inks = nullptr;
  VKBinaryDict *trapPresets = nullptr;
  VKBinaryDict *colorProfiles = nullptr;  // VKProfile by object id

  // Standard swatch and ink ids.
  int32_t noneSwatchID = 0;
  int32_t paperSwatchID = 0;
  int32_t blackSwatchID = 0;
  int32_t registrationSwatchID = 0;
  int32_t standardSwatchIDs[6] = {};
  int32_t processInkIDs[4] = {};  // Cyan, Magenta, Yellow, Black
  int32_t furtherSwatchIDs[6] = {};
  int32_t swatchReferenceValues[2] = {};
  int32_t pastedSmoothShadeID = 0;  // the last pasted smooth shade read
  // A stored guide, grid, page, tag or watermark colour v >= uiColorBase
  // names user-interface colour v - uiColorBase.
  int32_t uiColorBase = 0;
  int32_t uiColorBaseCopy = 0;
  VKArray *stockColors = nullptr;

  VKBinaryDict *fontFamilies = nullptr;
  VKData *usedFontIDs = nullptr;
  VKBinaryDict *compositeFonts = nullptr;
  VKArray *fontLocations = nullptr;      // the font search list
  VKArray *documentFontFiles = nullptr;  // font files found beside the document
  VKString *documentFontsFolder = nullptr;
  // The "Lo-Res Previews" folder a reader wrote the previews of its placed
  // pictures into; null until one was written.
  VKString *lowResPreviewFolder = nullptr;

  // The document's default text formatting; released with the data only
  // once set (kVKDocumentFlagDefaultTextAttributesSet).
  VKCharAttribs defaultCharAttribs;
  VKParaAttribs defaultParaAttribs;
  VKBinaryDict *textDefaults = nullptr;  // the TextDefault attributes
  uint32_t documentFlags = 0;            // VKDocumentFlag bits
  // The language the source names for the whole document (a
  // VKLanguageTable number; 0 when it names none), as a PDF's /Lang.
  int32_t languageNumber = 0;
  // Set by readers whose stories are only written after reading: finishing
  // a story then keeps its main segment list packed until it is read, so a
  // long document does not hold every list whole at once.
  bool storySegmentsOnDemand = false;
  // With storySegmentsOnDemand: the bytes of main segment lists finishing
  // may still keep whole (packing costs time a short document need not
  // spend); lists finished once they are used up are packed.
  int64_t wholeStorySegmentBytes = 0;

  VKObject *displayList = nullptr;
  VKBinaryDict *graphicDefaults = nullptr;  // the PageItemDefault attributes
  // The values graphicDefaults and the object styles' graphic attributes
  // are built from; set once (kVKDocumentFlagDefaultGraphicAttributesSet).
  VKDefaultGraphicAttribs defaultGraphicAttribs;
  VKObject *characterStyleGroup = nullptr;
  VKObject *paragraphStyleGroup = nullptr;
  VKObject *tableStyleGroup = nullptr;
  VKObject *cellStyleGroup = nullptr;
  VKObject *objectStyleGroup = nullptr;
  VKBinaryDict *bullets = nullptr;
  VKObject *bulletsNumbering = nullptr;  // VKBulletsNumbering, made by the first ABullet
  VKBinaryDict *numberingLists = nullptr;
  VKBinaryDict *conditions = nullptr;
  VKBinaryDict *tocStyles = nullptr;
  // Custom stroke styles (VKCustomStroke by id: dashed, dotted and striped
  // patterns), as the InDesign reader keeps them; null otherwise.
  VKBinaryDict *customStrokeStyles = nullptr;
  // The index instances of the document's index (VKIndexInstance:
  // values[0] its id, members[0] a VKArray of VKIndexTextStory, members[1]
  // its name); null when the source has none.
  VKArray *indexInstances = nullptr;
  // Set by the InDesign reader: the profile flag for every InDesign source
  // (colour profiles are not embedded again), both for a damaged one (its
  // embedded pictures are extracted into files instead).
  int32_t suppressPictureEmbedding = 0;
  int32_t suppressProfileEmbedding = 0;

  VKObject *indexingSortOptions = nullptr;
  VKObject *indexHeaderSettings = nullptr;
  VKArray *hyperlinkSources = nullptr;
  VKArray *hyperlinkDestinations = nullptr;
  VKArray *hyperlinks = nullptr;
  VKArray *crossReferenceFormats = nullptr;
  // Link resources of placed items: int32 groups of a count n and n pairs
  // (resource id, item id). Filled by the InDesign and IDML readers; null
  // otherwise.
  VKRef<VKData> linkResources;
  VKBinaryDict *bookmarks = nullptr;

  VKObject *xmlRoot = nullptr;
  VKArray *xmlTags = nullptr;
  // The XML export and import maps (VKXMLMap: tagID and the mapped style id)
  // and the export options: bit 0 master page stories, bit 1 pasteboard
  // stories, bit 2 empty stories.
  VKArray *exportMaps = nullptr;
  VKArray *importMaps = nullptr;
  uint8_t xmlMapOptions = 0;
  VKBinaryDict *textVariables = nullptr;
  VKArray *styleMappings = nullptr;
  VKBinaryDict *indexTopics = nullptr;
  VKBinaryDict *hyphenationExceptions = nullptr;
  VKBinaryDict *kinsokuTables = nullptr;
  VKBinaryDict *mojikumiTables = nullptr;
  VKBinaryDict *namedGrids = nullptr;
  VKArray *documentUsers = nullptr;
  VKBinaryDict *assignments = nullptr;
  VKBinaryDict *articles = nullptr;
  VKBinaryDict *motionPresets = nullptr;
  VKBinaryDict *preflightProfiles = nullptr;

  // Ids of the built-in objects, then of the built-in assignment.
  int32_t builtInIDs[kVKBuiltInIDCount] = {};
  VKBinaryDict *pdfComments = nullptr;
  VKBinaryDict *pdfCommentTextDestinations = nullptr;
  VKBinaryDict *pdfCommentPageItemDestinations = nullptr;
  VKBinaryDict *pdfCommentPageDestinations = nullptr;
  int32_t builtInAssignmentID = 0;

  // Counters.
  int32_t masterSpreadCount = 0;
  int32_t spreadCount = 0;
  int32_t pageCount = 0;
  int32_t masterPageCount = 0;  // pages of the master spreads
  // Links, widgets, media and other interactive annotations of a PDF.
  int32_t interactiveElementCount = 0;
  int32_t imageNameCounter = 0;  // generated image names so far
  // Counts of a native file's units, added into the progress total.
  int32_t progressCounts[3] = {};
  int64_t progressDone = 0;
  int64_t progressTotal = 0;

  VKArray *images = nullptr;  // the image page items that collectImages finds

  // Page items each showing one spread's rendered page image, by spread
  // index; while set, the page views show these instead of the model's
  // items. Borrowed.
  VKArray *imageList = nullptr;
  uint32_t viewFlags = 0;  // VKDocumentViewFlag bits

  int32_t singleImage = 0;  // 1 for a document made from one image
  // 1 when Illustrator native content replaced a PDF's page content.
  int32_t nativeContent = 0;
  // The description of that image; its object members are released with
  // the record.
  VKImageInfo imageInfo;

  int32_t selectedObjectID = 0;
  int32_t selectionValue = 0;

  VKString *aiPromptText = nullptr;
  // What the usage scan finds, by object id; each made on first insertion.
  VKBinaryDict *usedFonts = nullptr;     // VKUsedFonts by font family id
  VKBinaryDict *usedColors = nullptr;    // VKColorData by swatch id
  VKBinaryDict *pictureBoxes = nullptr;  // page items holding a picture
  // The borrowed master-pages and pages views of a page export are not kept
  // here: the export object that builds and releases them holds them
  // (VKExportObj), so that the document record never points at views of the
  // layer above it.
  VKBinaryDict *lines = nullptr;
  VKBinaryDict *textBoxes = nullptr;
  VKBinaryDict *kind5To8Items = nullptr;
  VKBinaryDict *emptyShapes = nullptr;
  VKBinaryDict *kind100To101Items = nullptr;
  VKBinaryDict *groups = nullptr;
  VKBinaryDict *interactiveElements = nullptr;

  VKArray *errors = nullptr;   // VKDocumentError entries, made on first use
  int32_t suppressErrors = 0;  // not 0: no new errors are recorded
};

// The object that holds a document's record. Its constructor zeroes the
// record; its destructor releases only attachedObject, because the reader
// releases every other member first (releaseDocumentData).
class VKDocumentData : public VKObject {
 public:
  VKDocumentData() = default;

  VKDocumentDataRec *record() { return &record_; }

 protected:
  ~VKDocumentData() override;

 private:
  VKDocumentDataRec record_;
};

// Releases every owned object member of the record in record order and
// leaves each null; attachedObject and the borrowed members stay.
void VKReleaseDocumentDataObjects(VKDocumentDataRec *rec);
// Records the folder a reader wrote its low-resolution previews into (a
// copy of path; nothing for a null record).
void VKSetLowResPreviewFolder(VKDocumentDataRec *rec, const char *path);
