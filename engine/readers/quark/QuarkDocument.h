#pragma once

// The engine document of QuarkXPress projects (document type 4). The bridge
// makes it with create, then calls openFile, prepareToRead and read: read
// fixes the defaults the header gives, builds the stock colours and, from
// format 1536, the layout list and the story index. Pages, items, text and
// styles are built afterwards by the format passes of the post-processing.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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
#include "engine/readers/quark/QuarkItemPlacement.h"
#include "engine/readers/quark/QuarkItemRecordReader.h"
#include "engine/readers/quark/QuarkNavigationReader.h"
#include "engine/readers/quark/QuarkPictureBoxes.h"
#include "engine/readers/quark/QuarkPreviewMaker.h"
#include "engine/readers/quark/QuarkPrintReader.h"
#include "engine/readers/quark/QuarkShapeReader.h"
#include "engine/readers/quark/QuarkStoryFrames.h"
#include "engine/readers/quark/QuarkStoryInserts.h"
#include "engine/readers/quark/QuarkStoryTextReader.h"
#include "engine/readers/quark/QuarkSwatchReader.h"
#include "engine/readers/quark/QuarkTableBuilder.h"
#include "engine/readers/quark/QuarkTableStyleReader.h"

class VKAppPreferences;
class VKColorData;
class VKData;
class VKFilePath;
class VKInputStream;
class VKPageItem;
class VKShape;
class VKStory;
class VKSpread;
struct VKCharAttribs;
struct VKColorDataRec;
struct VKPageItemRec;
struct VKStoryRec;
struct VKParaAttribs;
class VKCharStyle;
class VKParaStyle;

namespace vkReader {

struct QuarkPictureState;
struct QuarkItemRecord;

// The text of the document error a project gets when its records are
// enciphered and no usable cipher table is installed.
inline constexpr const char *kQuarkUnsupportedEncryptionText = "Unsupported Encryption Type";

// What a character format of the file carries beside the model's attribute
// record: the file's font number and type-style bits, and values the story
// conversion reads.
struct QuarkCharacterExtras {
  int32_t quarkFontIndex = 0;
  uint32_t typeStyle = 0;  // low four bits: 0 regular, 1 bold, 2 italic, 3 bold italic
  uint32_t flagWord = 0;
  int32_t flagValue = 0;      // the 3-bit value of the format's flag byte
  double characterValue = 0;  // the 1/200 value after the skew
  int32_t rawText = 0;        // not 0: runs in this format are taken byte for byte
  int32_t furtherValue = 0;
  uint32_t textEncoding = 0;
  // QuarkXPress terms the normalisation turns into the model's.
  double fillShade = 100;  // percent; 100 = the tint as it stands
  double strokeShade = 100;
  int32_t outline = 0;  // the type-style bits 0x8, 0x10 and 0x100 as flags
  int32_t shadow = 0;
  int32_t superior = 0;
  uint32_t openTypeFeatures[2] = {};
  uint32_t openTypeFlags = 0;  // OpenType bits 7, 4, 14, 15, 16 and 17 as kept
  int32_t specialKind = 0;     // 5-7 page numbers, 11/12 breaks, 128 object data, XTension tags
  uint32_t textFlags = 0;      // 0x200: outlined text keeps no fill
};

// Where a generation's character format keeps the values every generation
// has: the character value, tracking and baseline shift (three 16.16 words
// from values), the raw-text word (-1: none) and the further value; and
// whether its right-to-left text also sets the character direction.
struct QuarkCharacterFormatLayout {
  int32_t values;
  int32_t rawText;
  int32_t furtherValue;
  bool characterDirection;
  static const QuarkCharacterFormatLayout kBefore1024;
  static const QuarkCharacterFormatLayout kFrom1024;
  static const QuarkCharacterFormatLayout kFrom1792;
};
// The point size, those values and the unset stroke of a format (host order).
void VKQuarkConvertCharacterValues(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                   const uint8_t *format, const QuarkCharacterFormatLayout &layout);
// Document flags the right-to-left languages set.
inline constexpr uint32_t kQuarkArabicTextFlag = 0x100000;
inline constexpr uint32_t kQuarkHebrewTextFlag = 0x800000;
// Arabic and Hebrew text, or text marked for the World-Ready composer: the
// composer, ligatures and the document's right-to-left flag.
void VKQuarkApplyWorldReadyText(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                uint32_t *documentFlags, const QuarkCharacterFormatLayout &layout);

// What a paragraph format carries beside the model's attribute record.
// A paragraph rule as a paragraph format gives it: weight, stroke type, tint,
// colour, indents, offset and width (1 column, 2 full width).
struct QuarkParagraphRule {
  int32_t on = 0;
  double weight = 0;
  int32_t width = 1;
  int32_t type = 0;
  int32_t colour = 0;
  double tint = 0;
  double leftIndent = 0;
  double rightIndent = 0;
  double offset = 0;
};
// Stores the rules above and below (their gap tints unset).
void VKQuarkStoreParagraphRules(VKParaAttribs *attributes, const QuarkParagraphRule &above,
                                const QuarkParagraphRule &below);

struct QuarkParagraphExtras {
  int32_t paragraphValue = 0;
  uint32_t textEncoding = 0;
  int32_t absoluteLeading = 0;
  int32_t tabListIndex = -1;
  int32_t tabCount = 0;
  double autoLeading = 0;
  // H&J set and list style the paragraph names, with what binding found.
  int32_t hjId = 0;
  int32_t hjFlag = 0;
  int32_t hjNextValue = 0;
  int32_t listStyleId = 0;
  int32_t listKind = 0;  // 11 bullet or numbering style, 12 outline style
  int32_t numberingLevel = 0;
  int32_t bulletNumberingStyle = -1;  // indexes into the reader's lists; -1 none
  int32_t outlineStyle = -1;
  int32_t outlineLevel = -1;
  int32_t ruleOffsetShares =
      0;  // bit 0 rule-above offset, bit 1 rule-below offset as a share of the line
  int32_t gridIds[2] = {};  // baseline grids the paragraph locks to
  uint32_t runFlags = 0;    // the three flag bits the attribute runs carry
};

// An H&J set as paragraphs name it.
struct QuarkHJSet {
  int32_t id = 0;
  uint16_t flags = 0;  // 0x10 automatic hyphenation, 0x800 copied to the paragraph
  int32_t smallestWord = 0;
  int32_t noCapitalizedBreak = 0;
  int32_t minimumBefore = 0;
  int32_t minimumAfter = 0;
  int32_t hyphensInARow = 0;
  double hyphenationZone = 0;
  double wordSpacing[3] = {};  // minimum, optimum, maximum as a fraction minus 1
  double letterSpacing[3] = {};
};

// A bullet or numbering style (class 1 numbers) and an outline style with
// the bullet or numbering style id of each of its levels.
struct QuarkBulletNumberingStyle {
  int32_t id = 0;
  int32_t styleClass = 0;
  int32_t numberFormat = 0;
  int32_t counter = 0;  // the running number of the story being converted
  // What the records of newer projects give beside.
  int32_t index = 0;
  std::u16string name;
  int32_t modelNumberFormat = 0;  // the model's numbering format of class 1
  std::u16string bulletText;
  char16_t bulletCharacter = 0;
  std::u16string textAfter;  // "^t" after a bullet, "^#^t" after a number
  uint16_t flags = 0;
};
struct QuarkOutlineLevel {
  int32_t value = 0;
  double indent = 0;
  int32_t next = 0;
  std::u16string texts[3];
  int32_t last = 0;
};
struct QuarkOutlineStyle {
  int32_t id = 0;
  std::vector<int32_t> levels;  // at most nine; 0 = empty slot
  std::u16string name;
  std::vector<QuarkOutlineLevel> levelEntries;
  uint16_t flags = 0;
};
struct QuarkConditionalRule {
  int16_t kind = 0;
  int32_t values[3] = {};
  int16_t shorts[3] = {};
  std::u16string text;
  int32_t after = 0;
  int32_t last = 0;
};
struct QuarkConditionalStyle {
  int32_t index = 0;
  std::u16string name;
  std::vector<QuarkConditionalRule> rules;
  int16_t value = 0;
};
// A dash or stripe style: segment positions in points.
struct QuarkLineStyle {
  int32_t id = 0;
  VKRef<VKString> name;
  int32_t segmentCount = 0;
  std::vector<double> segments;
  uint8_t bytes[2] = {};
  int32_t values[5] = {};
};
// A footnote story: what the footnote of a story continues in.
struct QuarkFootnoteStory {
  int32_t key = 0;
  int32_t values[2] = {};
  uint8_t flags[2] = {};
  int32_t value = 0;
  std::u16string text;
};
// A grid style: its name and up to six 67-byte grid settings as stored.
struct QuarkGridStyle {
  int32_t id = 0;
  std::u16string name;
  std::vector<uint8_t> settings;
};

// The first footnote style and separator of newer projects.
struct QuarkFootnoteStyle {
  std::u16string name;
  uint8_t byteValue = 0;
  uint16_t flags = 0;
  int32_t id = 0;
  int32_t markerPosition = 0;
  int32_t numberingStyleId = 0;
  int32_t textStyleId = 0;
  int32_t restart = 0;
  int32_t startAt = 0;
  int32_t markerStyleId = -1;
  std::u16string prefix, suffix, separator;
};
struct QuarkFootnoteSeparator {
  double ruleWeight = 0;
  int32_t ruleType = 0;
  int32_t ruleColor = 0;
  double ruleTint = 0;
  double ruleLeftIndent = 0;
  double continuingRuleWeight = 0;
  int32_t continuingRuleType = 0;
  int32_t continuingRuleColor = 0;
  double continuingRuleTint = 0;
  double continuingRuleLeftIndent = 0;
};
// A footnote record of a story's footnote references.
struct QuarkFootnoteRecord {
  int32_t id = 0;
  int32_t footnoteClass = 0;
  int32_t restart = 0;
  int32_t startAt = 0;
};

// The model's footnote options as the footnote styles give them.
struct QuarkFootnoteOptions {
  int32_t StartAt = 1;
  std::u16string Prefix, Suffix, SeparatorText;
  bool hasPrefix = false, hasSuffix = false, hasSeparatorText = false;
  int32_t textStyleId = 0;
  int32_t numberingStyle = 0;
  int32_t SpaceBetween = 0;
  int32_t Spacer = 0;
  uint32_t flags = 0;  // 0x4 RuleOn, 0x20 ContinuingRuleOn
  double RuleLineWeight = 0, RuleTint = 0, RuleLeftIndent = 0;
  double ContinuingRuleLineWeight = 0, ContinuingRuleTint = 0, ContinuingRuleLeftIndent = 0;
  int32_t RestartNumbering = 0;
  int32_t markerPosition = 1;  // 0 normal, 1 superscript, 2 subscript
  int32_t RuleType = 0, RuleColor = 0, ContinuingRuleType = 0, ContinuingRuleColor = 0;
  int32_t markerStyleId = 0;
};

// A list of newer projects: the paragraph style sheets it gathers.
struct QuarkTOCList {
  struct Slot {
    int32_t paraStyleSheetId = -1;  // -1 or below: not in use
    int32_t level = 0;              // 0-based
    int32_t numbering = 0;          // 0, 1 or 2
    int32_t unused = 0;
    int32_t formatStyleSheetId = -1;
  };
  std::u16string name;
  int32_t listIndex = 0;
  int32_t alphabetical = 0;
  Slot slots[32];
  int32_t slotCount = 0;
};

// One inline object of a story's text, recorded where its data run lies.
struct QuarkStoryMarker {
  int32_t markerId = 0;
  int32_t kind =
      0;  // 0; later 1 anchored box, 2 table, 3 footnote, 5 note, 6 hyperlink anchor, 8 index mark
  int32_t owner = 0;  // the XTension tag
  int32_t position = 0;
  int32_t length = 0;
  int32_t rangeStart = -1;
  int32_t rangeEnd = -1;
  int32_t value = 0;
  int32_t markerClass = 0;
  int32_t pageNumberKind = 0;
  int32_t reserved[3] = {0, -1, 0};
  int32_t footnoteNumber = 0;
};

// A style sheet of a version-3 project: the model style and the extras of
// its two formats, with the numbers the style conversion resolves.
struct QuarkStyleSheetExtras {
  int32_t number = 0;
  uint32_t styleFlags = 0;
  int32_t nextStyle = 0;
  int32_t basedOn = 0;
  QuarkCharacterExtras character;
  QuarkParagraphExtras paragraph;
};

// Where a generation's paragraph format keeps its rule fields and how wide
// its codes are.
struct QuarkParagraphFormatLayout {
  int32_t ruleAbove;  // offsets of the rule-above and rule-below fields
  int32_t ruleBelow;
  int32_t codeWidth;  // bytes of the rule's line-style code and colour
  bool newer;         // versions 4 and later: H&J id a word, numbering, script flags
  bool snapLeading;   // version 3: leading just short of 14.4 becomes 14.4
  static const QuarkParagraphFormatLayout kBefore1024;
  static const QuarkParagraphFormatLayout kFrom1024;
};

// How a generation below 1792 lays out its format tables: entry sizes (the
// character entry of "XPRa" files apart), where the format starts in its
// entry, and whether the entry's head is a 32-bit and a 16-bit value (from
// 1024) or a 16-bit value.
struct QuarkFormatTableLayout {
  int64_t characterEntry;
  int64_t characterEntryXPRa;
  int64_t paragraphEntry;
  int64_t formatOffset;
  bool longHead;
  static const QuarkFormatTableLayout kBefore1024;
  static const QuarkFormatTableLayout kFrom1024;
};

class QuarkDocument : public VKDocument {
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
  int32_t strokeTypeForLineStyle(int32_t code) const;
  uint16_t strokeTypeForFrameStyle(int32_t code) const;

  // The post-read step of the bridge: 0, -1 when it ran before on a newer
  // project, -7 without a file manager, -8 without a layout or for a format
  // whose pass is not built; otherwise the pass's status.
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

  // The pass of format versions 1024 to 1535: 0 (also when it ran before),
  // -3 for a bad cipher key, -9 without a usable cipher table, the read
  // error of the version words, or the status of the spread step.
  int32_t buildDocumentBefore1536();
  // Its spread step: 0, -1, -2 cancelled, or the status of a failed spread.
  int32_t buildSpreadsBefore1536();
  // The spread step the passes below 1536 share: what a failed spread
  // reports, and whether a cancelled master read ends the step.
  struct SpreadError {
    const char *text;
    int32_t level;
    int32_t id;
  };
  struct SpreadStepRules {
    int32_t keyBlockMode;  // -1: left as it is
    bool masterCancelEnds;
    bool masterFailureReported;
    SpreadError spreadFailure;
    SpreadError spreadReadError;
    bool addSpreadWhenEmpty;
  };
  static const SpreadStepRules kSpreadStepBefore1024;
  static const SpreadStepRules kSpreadStepBefore1536;
  // Counts from the header, master spreads, spreads, the finishing steps and
  // the post-processing: 0, -1, -2 cancelled, or the status of a failed read.
  int32_t runSpreadStep(const SpreadStepRules &rules,
                        const std::function<int32_t(int32_t)> &readSpread);

  // The pass of format versions below 1024 and its own record readers.
  int32_t buildDocumentBefore1024();
  void readVersionWordsBefore1024();
  void readTrapTableBefore1024();
  void skipRawRecord();
  void readDocumentTextEncoding();
  // 0, -2 when cancelled, or the status of a damaged spread record.
  int32_t readSpreadBefore1024(int32_t index);
  // The page items of the spread record just read: 0, -1 without its
  // spread, -2 cancelled, -3 damaged item data.
  int32_t readPageItemsBefore1024(int32_t index);
  // Host order of an item's kind part and of a polygon record (nothing in
  // "II" files); length bounds the conversion.
  void swapItemKindRecord(int32_t kind, uint8_t *part, int64_t length) const;
  void swapPolygonRecord(uint8_t *record, int64_t length) const;
  // A polygon record read into a new shape (null when the record is empty or
  // holds no point), and the shape's one path from a converted record.
  VKShape *readItemPolygon();
  void buildPolygonPath(VKShape *shape, const uint8_t *polygon, int64_t length) const;
  void readBoxShapeBefore1024(VKPageItem *item);
  // Guide list of a page (pageIndex >= 0) or of the spread (-1) from the
  // next data record.
  void readSpreadGuides(int32_t pageIndex);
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
  void clampItemValues(VKPageItem *item);
  // Item content after the records: group members, outlines, the text
  // box's link and story, picture settings.
  int32_t readItemContent(QuarkItemRecord *record, VKPageItem *item);
  int32_t readItemPaths(VKPageItem *item);
  int32_t readTextBoxContent(VKPageItem *item);
  int32_t readPictureBoxContent(QuarkItemRecord *record, VKPageItem *item);
  int32_t readShapeItemContent(VKPageItem *item);
  void readRunaroundPath(VKPageItem *item);
  void skipPageExtras();
  void nameMasterSpread(int32_t index, const VKData *record);

  void readPicturePreviewBefore1024(VKPageItem *item);

  // Spreads, pages, layers and sections.
  int32_t buildSpread(int32_t spreadNumber, const VKData *pageList);
  int32_t buildSpreadPages(VKSpread *spread, const VKData *pageList, int32_t pageCount);
  void addDefaultLayer();
  void addMasterOverrides(VKPageItem *page, VKPageItem *item);
  int32_t placeGuide(VKSpread *spread, VKPageItem *guide);

  // Page items.
  int32_t convertPageItem(VKSpread *spread, VKPageItem *item);
  int32_t convertPicture(VKPageItem *item);
  static void offsetShape(VKShape *shape, double dx, double dy);
  void makeOvalShape(VKPageItem *item) const;
  void makeLineShape(VKPageItem *item) const;
  VKPageItem *findBlockItemByLinkId(int32_t linkId) const;

  // Stories of versions 4 and later from the story index.
  int32_t readTextStory(VKPageItem *item);
  // Special characters: rewrites control codes and inline objects of the
  // item's text and records the story's markers.
  void prepareStoryText(VKPageItem *item);
  static int32_t mapSpecialCharacters(char16_t *units, int64_t count);
  // A note of parent from the data run of a note object.
  void addNote(VKStoryRec *parent, const QuarkStoryMarker &marker, const char16_t *units,
               int64_t length);
  // The model story of a text box: 0, or -1 without text, runs or formats.
  int32_t convertStory(VKPageItem *item);
  // The character record a run without its own sheet falls back to, and the
  // paragraph format of the run at position (index into paragraphFormats,
  // -1 for none).
  const VKCharAttribs *paraStyleCharBaseAtPosition(VKPageItem *item, int32_t position);
  int32_t paraRecordAtPosition(const VKData *paraRunTable, int32_t position) const;
  // The document passes after a set of spreads.

  // The blend of a converted item (its fill's, else its frame's), or the
  // gradient geometry of an item filled with a gradient swatch.
  void applyBlends(VKPageItem *item);

  // Writes every picture's preview into the "Lo-Res Previews" folder of
  // folder (the preview maker's work).
  int32_t extractLowResPreviews(VKFilePath *folder) override {
    return previews.extractLowResPreviews(folder);
  }

  // Version-3 style records.
  void readStyleSheetsBefore1024();
  void readHyphenationSetsBefore1024();
  void convertCharacterFormat(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                              const uint8_t *format);
  void convertParagraphFormat(VKParaAttribs *attributes, QuarkParagraphExtras *extras,
                              const uint8_t *format);
  // The fields every generation's paragraph format shares, by its layout.
  // The head that every paragraph format layout shares: flags, alignment,
  // drop cap and kept lines, on a reset record.
  void convertParagraphHead(VKParaAttribs *attributes, QuarkParagraphExtras *extras,
                            const uint8_t *format);
  void convertParagraphFields(VKParaAttribs *attributes, QuarkParagraphExtras *extras,
                              const uint8_t *format, const QuarkParagraphFormatLayout &layout);
  void swapCharacterFormat(uint8_t *format) const;
  void swapParagraphFormat(uint8_t *format) const;
  VKData *normaliseStyleSheetsXPRa(VKData *record) const;
  VKData *normaliseHyphenationSetsXPRa(VKData *record) const;

  // Formats, style sheets, H&J sets and style records of versions 1792 and
  // later (format sizes by version; runs: the attribute-run form).
  static int64_t paragraphFormatSize1792(int32_t version);
  static int64_t characterFormatSize1792(int32_t version, bool runs);
  void swapParagraphFormat(uint8_t *format, bool fromStyle) const;
  void convertParagraphFormat(VKParaAttribs *attributes, QuarkParagraphExtras *extras,
                              const uint8_t *format, bool fromStyle);
  void swapCharacterFormat(uint8_t *format, bool fromStyle) const;
  // Repairs a format whose point size is out of range before converting it.
  void convertCharacterFormat1792(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                  uint8_t *format);
  void swapStyleSheetHeader(uint8_t *header) const;
  VKString *readStyleName();
  void readParagraphStyleSheets();
  void readCharacterStyleSheets();
  void readHyphenationSets();
  void readCharacterFormatRuns();
  void readParagraphFormatRuns();
  void readBulletStyles();
  void readOutlineStyles();
  void readConditionalStyles();
  void readListStyles();
  void readLineStyles();
  void readFootnoteStyles();
  void readGridStyles();
  void readDesignGridSettings();
  // A count of 5 or 6 grid settings into destination (six 67-byte slots):
  // 1, or 0 for any other count, which reads nothing more.
  int32_t readGridSettingsEntries(uint8_t *destination, bool swap);
  // A count of a chain's entries bounded by the file's bytes.
  int64_t chainCount(int32_t stored, int64_t minimum);
  std::u16string readChainString();

  // Tab lists (versions 1024 and later) and the formats of 1024 to 1791.
  // readTabList: *out receives a new list, or null when the record holds no
  // whole stop; convert: the stops are in the file's byte order.
  void readTabList(VKData **out, bool convert);
  void readTabLists();
  // The format tables of versions below 1792, by the generation's layout.
  void readCharacterFormats(const QuarkFormatTableLayout &layout);
  void readParagraphFormats(const QuarkFormatTableLayout &layout);
  // An entry's head from 1024: a 32-bit and a 16-bit value, into host order.
  void readFormatHead(uint8_t *entry, int32_t values[2]) const;
  void swapCharacterFormat1024(uint8_t *format) const;
  void swapParagraphFormat1024(uint8_t *format) const;
  // Repairs an invalid format in place before converting it.
  void convertCharacterFormat1024(VKCharAttribs *attributes, QuarkCharacterExtras *extras,
                                  uint8_t *format);

  // Style sheets, H&J sets and lists of versions 1024 to 1791.
  void readCharacterStyleSheets1024();
  void readParagraphStyleSheets1024();
  void readHyphenationSets1024();
  void readHyphenationSetsXPRa();
  // One H&J entry (convert: its values are big-endian; xpra: the longer form).
  void readHyphenationEntry(uint8_t *entry, int32_t number, bool convert, bool xpra);
  void readListStyles1024();

  // Character attributes in the model's terms.
  void normalizeCharAttribs(VKCharAttribs *record, QuarkCharacterExtras *extras);
  void applyOpenTypeFeatures(VKCharAttribs *record, QuarkCharacterExtras *extras);
  void normalizeCharFormats();
  // H&J sets and list styles into a paragraph record; bindListStyle gives 1
  // when the list style was resolved.
  void applyHJSet(VKParaAttribs *record, QuarkParagraphExtras *extras);
  int32_t bindListStyle(VKParaAttribs *record, QuarkParagraphExtras *extras);

  // Style sheets and the document's text defaults.
  void createDefaultStyles();
  void setDocumentTextDefaults();
  int32_t convertCharStyleSheets();
  int32_t convertParaStyleSheets();
  int32_t convertCharStyleSheet(int32_t index);
  int32_t convertParaStyleSheet(int32_t index);
  // The first sheet of the list with id, or null; index receives its place.
  VKCharStyle *charStyleSheetById(int32_t id, int32_t *index = nullptr) const;
  VKParaStyle *paraStyleSheetById(int32_t id, int32_t *index = nullptr) const;
  // The paragraph style sheets' ids (the style number below version 4).
  int32_t paraStyleSheetId(int32_t index) const;
  // Rule offsets given as a share of the line into points.
  static void convertRuleOffsetShares(VKParaAttribs *record, const QuarkParagraphExtras *extras,
                                      double pointSize);
  int32_t convertListsToTOCStyles();
  int32_t readFootnoteOptions();

  void buildSections();

  // The file's fonts and the model's font families made from them.
  QuarkFontReader fonts{QuarkReadContext{*this}};
  // The last print job's settings and the print preference made of them.
  QuarkPrintReader printSettings{QuarkReadContext{*this}};
  uint32_t textEncoding = 0;
  bool textEncodingRead = false;
  // The spread counters of the passes.
  int32_t masterSpreadCount = 0;
  int32_t spreadCount = 0;
  int32_t pageCounter = 0;
  int32_t modeWord = 0;
  int32_t mastersRead = 0;
  int32_t spreadsRead = 0;
  double positions[2] = {};
  int16_t countRunningValue = 0;
  int32_t countStep = 0;
  // The file's colour table, inks and colour blends.
  QuarkSwatchReader swatches{QuarkReadContext{*this}};
  // The reader-side lists of the style records.
  VKRef<VKArray> styleSheets;  // VKParaStyle
  std::vector<QuarkStyleSheetExtras> styleSheetExtras;
  VKRef<VKArray> hyphenationSets;   // VKHandJ
  VKRef<VKArray> characterFormats;  // VKCharAttribsRun
  std::vector<QuarkCharacterExtras> characterFormatExtras;
  VKRef<VKArray> paragraphFormats;  // VKParaAttribsRun
  std::vector<QuarkParagraphExtras> paragraphFormatExtras;
  VKRef<VKArray> tabLists;    // VKData of 40-byte tab entries
  VKRef<VKArray> listStyles;  // VKListStyle; absent when none was read
  // Character style sheets (none below version 4) with their extras and
  // header words, and the reader-side lists of newer projects.
  VKRef<VKArray> characterStyleSheets;  // VKCharStyle
  std::vector<QuarkStyleSheetExtras> characterStyleSheetExtras;
  std::vector<QuarkHJSet> hjSets;
  std::vector<QuarkBulletNumberingStyle> bulletNumberingStyles;
  std::vector<QuarkOutlineStyle> outlineStyles;
  std::vector<QuarkFootnoteStyle> footnoteStyles;
  std::vector<QuarkFootnoteSeparator> footnoteSeparators;
  std::vector<QuarkFootnoteRecord> footnoteRecords;
  std::vector<QuarkConditionalStyle> conditionalStyles;
  std::vector<QuarkLineStyle> lineStyles;
  std::map<int32_t, QuarkFootnoteStory> footnoteStories;
  std::map<int32_t, QuarkGridStyle> gridStyles;
  bool gridStylesRead = false;
  std::vector<QuarkTOCList> tocLists;
  QuarkFootnoteOptions footnoteOptions;
  std::unordered_map<int32_t, int32_t> tocStylesByList;  // TOC style id by list number
  int32_t footnoteStartNumber = 1;
  // The superior style's vertical and horizontal scales (16.16 as doubles).
  double superiorScales[2] = {0.5, 0.5};
  // Per story: its markers, footnote counter and grid ranges.
  struct StoryState {
    std::vector<QuarkStoryMarker> markers;
    int32_t footnoteCounter = 0;
    int32_t tocStyleId = 0;
    struct GridRange {
      int32_t gridIds[2] = {};
      int32_t start = 0;
      int32_t end = 0;
      int32_t paraStyleSheetId = 0;
    };
    std::vector<GridRange> gridRanges;
    std::vector<VKRef<VKObject>> indexAnchors;  // VKTextIndexAnchor
  };
  std::unordered_map<int32_t, StoryState> storyStates;
  // The XTension data records and the navigation the model makes of them.
  QuarkNavigationReader navigation{QuarkReadContext{*this}};
  // Footnotes, hyperlinks, notes and index marks spliced into stories.
  QuarkStoryInserts storyInserts{QuarkReadContext{*this}};
  // Stories of versions below 1536 and the decoding of byte texts.
  QuarkStoryTextReader storyTexts{QuarkReadContext{*this}};
  // Rotated pictures kept in place, preview bytes made PICT data and linked
  // pictures' paths.
  QuarkPictureBoxes pictureBoxes{QuarkReadContext{*this}};
  bool frameBaselineGrids = false;  // a paragraph locks to the design grid
  bool rightToLeftText = false;
  double baselineGridIncrement = 12;
  VKRef<VKBinaryDict> designGrids;  // VKData of design-grid settings by position
  // Table and cell styles of newer projects.
  QuarkTableStyleReader tableStyles;
  // Table groups into model tables, and tables into the stories they sit in.
  QuarkTableBuilder tables{QuarkReadContext{*this}};
  VKFilePath *sourcePath = nullptr;  // not retained
  // The items of the spread being read, in file order, and the items
  // anchored in text until their frames take them.
  VKRef<VKArray> blockItems;
  VKRef<VKArray> anchoredItems;  // VKAnchorBox
  int32_t anchorCounter = 0;
  VKRef<VKBinaryDict> textChains;  // VKTextChain by link id
  // Groups of the block assembled and its items placed on their layers.
  QuarkItemPlacement placement{QuarkReadContext{*this}};
  // Stories tied to their frame chains, anchored boxes moved into their
  // stories and frame baseline grids, after each set of spreads.
  QuarkStoryFrames storyFrames{QuarkReadContext{*this}};
  // The x of the spine in Quark coordinates.
  double spreadOffset = 0;
  int32_t spreadProgressSpan = 0;
  int32_t itemProgressStep = 0;
  // Off: linked pictures are not looked for beside the document.
  bool linkProbing = true;
  // Shape data records of item outlines and runaround paths.
  QuarkShapeReader shapes{QuarkReadContext{*this}};
  // Item records of format 1024 and later.
  QuarkItemRecordReader itemRecords{QuarkReadContext{*this}};
  // Picture-box previews and their extraction.
  QuarkPreviewMaker previews{QuarkReadContext{*this}};

 protected:
  QuarkDocument(VKFilePath *path, VKAppPreferences *preferences);
  ~QuarkDocument() override;

 private:
  QuarkFileMgr *fileManager_ = nullptr;  // owned
};

// Pass status bits (QuarkDocumentSettings::passFlags).
enum : uint16_t {
  kQuarkPassReadingMasters = 1u << 0,
  kQuarkPassSpreadOffsetPending = 1u << 1,
  kQuarkPassMasterOffsetPending = 1u << 2,
  kQuarkPassBefore1024Ran = 1u << 4,
  kQuarkPassHasGroups = 1u << 8,
};
// readerFlags bits of the passes.
enum : uint32_t {
  kQuarkPostReadStarted = 1u << 7,
  kQuarkNewerTextLayout = 1u << 23,
  kQuarkFirstSpreadCheck = 1u << 27,
  kQuarkExtensionFontNames = 1u << 29,
  // The same bit: the layout runs right to left (an Arabic extension is in use).
  kQuarkRightToLeftLayout = 1u << 29,
};

// The model's measurement-unit code of a QuarkXPress unit code.
int32_t VKQuarkMeasurementUnits(int32_t code);

// True when the interface language asks for US Letter paper.
bool VKQuarkUsesLetterPaper();

}  // namespace vkReader
