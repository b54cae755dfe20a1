#pragma once

// The reader of IDML packages (document type 3). It reads the package's parts
// in a fixed order (mimetype, designmap.xml, the resources, the stories, the
// XML parts, the metadata, the master spreads and the spreads), each through
// the package file manager and the pull tokenizer (IDMLTokenReader), into the
// document's data record.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/model/VKDocument.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/readers/idml/IDMLDesignmapReader.h"
#include "engine/readers/idml/IDMLFileMgr.h"
#include "engine/readers/idml/IDMLTokenReader.h"

class VKArray;
class VKAssignment;
class VKAttributesRun;
class VKLinkFileInfo;
class VKObjectExportOptions;
class VKPageItem;
class VKPicBox;
struct VKPicBoxRec;
class VKShape;
class VKSpread;
class VKSpreadLayer;
class VKStory;
class VKStyle;
struct VKTableCellRec;
struct VKTableColumnRec;
struct VKTableRowRec;
class VKColorGroup;
class VKCompositeFont;
class VKFontFamily;
struct VKAnchoredObjectSettingRec;
struct VKDynamicTargetRec;
struct VKBaselineFrameGridRec;
struct VKIDMLAttribute;
struct VKIDMLAttributeTable;
struct VKContourRec;
struct VKGradientFeatherSetting;
struct VKGridDataInformationRec;
struct VKMarginPreference;
struct VKStoryPreferenceRec;
struct VKTextWrapRec;
struct VKTransparencyGroup;
class VKGridDataInformation;
class VKTopicIndex;
struct VKLayoutAdjustmentPreference;
struct VKTextFramePreferenceRec;
class VKAttribute;
class VKBinaryDict;
class VKColorData;
class VKData;
class VKFilePath;
class VKInputStream;
class VKProperty;
class VKString;
struct VKIDMLSchemaEntry;
struct VKDocumentDataRec;

// Error ids of the entries the reader adds to the document's error list; the
// parameter text names the part (and the limit passed).
constexpr int32_t kVKIDMLErrorDamagedPart = 1;  // failure: the read ends with -3
constexpr int32_t kVKIDMLErrorMissingPart = 2;  // warning: an optional part is absent
// Warning: a Language that no row of the language table names; it gets a
// number of its own.
constexpr int32_t kVKIDMLErrorUnknownLanguage = 3;
// Warning: a print element of Preferences.xml that is not one well-formed
// element; it is dropped.
constexpr int32_t kVKIDMLErrorDroppedPrintElement = 4;
// Warning: an element of a story that could not be kept (a table past the
// size limits, a row, column or cell past its table's size, a text variable
// instance in a document without text variables); it is passed over.
constexpr int32_t kVKIDMLErrorSkippedElement = 5;
// Warning: a page item whose ItemLayer names no layer of its spread; it goes
// to the spread's first layer.
constexpr int32_t kVKIDMLErrorUnknownItemLayer = 6;

// The first line of the mimetype entry.
inline constexpr const char *kVKIDMLMimeType = "application/vnd.adobe.indesign-idml-package";

// Replaces special-character codes ("&amp;", "%3a", "<?AID 001b?>" ...) in
// place. Any non-zero flags enable the decoding; 0x200 also turns "%20" into
// a space and 0x20 "-" into ":". Text that is no code stays byte for byte.
void VKDecodeSpecialCharCodes(VKString *string, int32_t flags);
// Replaces "%" and two hexadecimal digits by that byte, in place; a "%"
// without two digits stays.
void VKPercentDecode(VKString *string);
// The stock colour id of an IDML user-interface colour name ("LightBlue",
// "GridOrange"); 0 when the name is none of the 37.
int32_t VKStockColorIDForEnumName(const VKDocumentDataRec *record, const char *name);
// The IDML VariableType name of a text variable type id; "" for none.
const char *VKTextVariableTypeName(int32_t typeID);

namespace vkReader {

// A TransformAttributeOption of an object style: reference edges 0 page edge,
// 1 page margin; anchor point 0 top left ... 8 bottom right.
class IDMLReader : public VKDocument, public IDMLTokenReader {
 public:
  // The reader of the package at path (either argument may be null), with
  // reference count 1.
  static IDMLReader *create(VKFilePath *path, VKAppPreferences *preferences);

  int32_t openFile(VKInputStream *stream) override;
  void closeFile() override;
  VKObject *fileManager() override;
  void adjustDefaults() override;
  int32_t read() override;
  int64_t prepareToRead() override;

  // Gives each page item of the list its group nesting level: a group one
  // more than depth (its members the same, recursively), others depth.
  static void assignGroupLevels(VKArray *items, int32_t depth);

  IDMLFileMgr *packageFileManager() const { return fileMgr_; }
  // The story, spread and master spread parts designmap.xml named.
  const std::vector<std::string> &storyParts() const { return designmap_.storyParts(); }
  const std::vector<std::string> &spreadParts() const { return designmap_.spreadParts(); }
  const std::vector<std::string> &masterSpreadParts() const {
    return designmap_.masterSpreadParts();
  }

  // Part readers; each finds its part open in the file manager.
  int32_t readMimetype();
  int32_t checkMimetype();
  // designmap.xml, through IDMLDesignmapReader.
  int32_t readDesignmap();
  int32_t readResources();
  int32_t readStories();
  int32_t readXMLParts();
  int32_t readMetadata();
  int32_t readMetadataText();
  int32_t readMasterSpreads();
  int32_t readSpreads();
  int32_t readSpreadParts(const std::vector<std::string> &names, bool master);
  // The root loop of a part whose children this reader does not read yet:
  // every child element is skipped.
  int32_t readPartSkippingChildren(const char *rootName);
  // Reads one part held in memory with the reader its name selects (one of
  // the part names of a package); the fuzz target's entry. -3 for an
  // unknown name.
  int32_t readPartFromBytes(const char *partName, const uint8_t *bytes, size_t count);
  // Makes bytes held by the caller the open part (they must outlive it), as
  // if an entry of that name had been opened; the tokenizer starts afresh.
  void startMemoryPart(const char *partName, const uint8_t *bytes, size_t count);

  // The element whose name is in the token buffer, kept as its XML text.
  VKData *captureElementXML(const char *name);

  // Properties blocks.
  int32_t readProperties(const char *elementName, VKBinaryDict **block);
  int32_t readPropertyType(VKProperty *record);
  int32_t readXMLElementAttributes(VKProperty *record);
  int32_t addXMLAttribute(VKProperty *record);
  int32_t readTabStopList(VKBinaryDict *dictionary, VKAttribute *attribute, VKProperty *record);
  int32_t applyProperties(VKBinaryDict *dictionary, const char *elementName,
                          const VKIDMLSchemaEntry *entries);
  VKData *readMetadataPacket(const char *elementName);

  // Schema-driven values and references.
  int32_t readSchemaElement(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *entries,
                            const char *elementName, bool stopAtContent, bool acceptSelf);
  int32_t setAttributeFromToken(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *entry,
                                VKProperty *record);
  int32_t swatchIDForReference(const char *name);
  void assignSwatchID(VKColorData *swatch);
  int32_t fontFamilyIDForName(const char *name) const;
  int32_t languageIDForName(const char *name) const;
  static VKObject *attributeForKey(VKBinaryDict *dictionary, int32_t attributeID);

  int32_t readTextFrameFootnoteOptions(VKTextFramePreferenceRec *options);
  // The names of the Language elements read, in document order.
  const std::vector<std::string> &designmapLanguages() const { return designmap_.languages(); }

  // Answers of an element reader's item handler (besides 0 and a status).
  static constexpr int32_t kItemNotHandled = -1000;   // dropped, or skipped whole
  static constexpr int32_t kItemEndsElement = -1001;  // the element ends with 0
  // The item loop of an element whose name is in the token buffer: for each
  // attribute (its value read into the token buffer) and each child element
  // (its name in the token buffer) calls handler(name, isChild). Attributes
  // that the element's schema list holds need their "=" (-3 otherwise);
  // others are read and dropped whatever follows. Children the handler does
  // not take are skipped whole. The element counts against the depth limit.
  using ItemHandler = std::function<int32_t(const std::string &name, bool isChild)>;
  int32_t readElementItems(const char *elementName, const ItemHandler &handler);
  // The loop over a part's top level: the declaration, processing
  // instructions, comments and the root element's start tag are passed over;
  // each child of the root goes to child (which answers -1 when it does not
  // read that element) or is skipped whole.
  int32_t readRootLoop(const char *rootName, const std::function<int32_t()> &child);
  // Runs reader for a child element whose name is in the token buffer,
  // minding the "Name/" form of an element without attributes.
  int32_t readNamedChild(const std::function<int32_t()> &reader);
  // Reads a Properties block whose name is in the token buffer and hands it
  // to use (which may be empty); kItemEndsElement when the data ended inside.
  int32_t readPropertiesBlock(const char *elementName,
                              const std::function<void(VKBinaryDict *)> &use);

  // Resources/Fonts.xml, through IDMLFontsReader.
  int32_t readFontsPart();

  // Resources/Graphic.xml, through IDMLGraphicReader; the swatch and ink
  // lookups below serve it and the part readers after it.
  int32_t readGraphicPart();
  // The index of the ink whose Self text is name (a leading "Color/"
  // dropped); -1 when none.
  int32_t inkIndexForName(const char *name) const;
  // Appends one mixed-ink entry per ink name to the swatch; percentages
  // (may be null) give each entry's share, divided by 100.
  int32_t addMixedInks(VKColorData *swatch, VKArray *names, VKArray *percentages);
  // The swatch stored under id; null for -1 or without swatches.
  VKColorData *swatchForID(int32_t id) const;
  // designmap.xml's colour groups; their members are resolved after
  // Graphic.xml by resolveColorGroups.
  int32_t readColorGroup();
  int32_t readColorGroupSwatch(VKColorGroup *group);
  // Matches the colour groups of designmap.xml with the swatches; 0.
  int32_t resolveColorGroups();

  // Option elements that Preferences.xml, page items and object styles
  // share; each fills the record it is handed and keeps absent values.
  int32_t readEffectSettings(VKTransparencyGroup *group);
  // Fills record from the attributes of the table's element as its rows
  // say; child elements go to children when given and are skipped
  // otherwise.
  int32_t readAttributeTable(const VKIDMLAttributeTable &table, void *record,
                             const ItemHandler &children = nullptr);
  // Stores the token buffer's value in the row's field of record.
  void storeAttributeToken(const VKIDMLAttribute &row, void *record);
  int32_t readGradientFeatherSetting(VKGradientFeatherSetting *setting);
  int32_t readOpacityGradientStop(VKGradientFeatherSetting *setting);
  int32_t readTextFramePreference(VKTextFramePreferenceRec *preference);
  int32_t readStoryPreference(VKStoryPreferenceRec *preference);
  int32_t readAnchoredObjectSetting(VKAnchoredObjectSettingRec *setting);
  int32_t readBaselineFrameGridOption(VKBaselineFrameGridRec *option);
  int32_t readTextWrapPreference(VKTextWrapRec *wrap, VKContourRec *contour);
  int32_t readContourOption(VKContourRec *contour);
  int32_t readFrameFittingOption(VKBinaryDict *attributes);
  // The token split into strings (a new array): with split 0 a token
  // without "%20" stays whole; otherwise every space ends a piece.
  VKArray *tokenAsStringList(int32_t split);
  // The token as a list of paths separated by spaces ("%2520" for a space
  // inside a path) into slot; an empty value or "$ID/" leaves slot as it is.
  void readPathList(VKArray **slot);

  // Resources/Preferences.xml, through IDMLPreferencesReader; the margin
  // preference, grid data and HTML export readers serve other parts too.
  int32_t readPreferencesPart();
  // PageItemDefault's applied object style of kind (0 graphic, 1 text,
  // 2 grid) as read; it is resolved once Styles.xml is read.
  void setDefaultObjectStyleName(int32_t kind, const std::string &name) {
    defaultObjectStyleNames_[kind] = name;
  }
  // Resources/Styles.xml, through IDMLStylesReader; then the default
  // object styles above are resolved.
  int32_t readStylesPart();
  void resolveDefaultObjectStyles();
  int32_t readMarginPreference(VKMarginPreference *margins);
  // A grid data element of Preferences.xml (story false) or of a story.
  int32_t readGridData(const char *elementName, VKGridDataInformationRec *grid, bool story);
  int32_t readHTMLExportPreference();

  int32_t readObjectExportOption(VKObjectExportOptions *options);
  int32_t readStyleExportTagMap();
  // The first style of a style group (a VKStylesGroup) named name; null
  // for none.
  static VKStyle *findStyleByName(VKObject *group, const char *name);

  // Stories. A story's text ends with one return; the texts of its tables,
  // footnotes and notes follow it in the order of their markers.
  using ChildHandler = std::function<int32_t(const std::string &name)>;
  // Kinds of the story's inline markers (its textMarkers).
  static constexpr int32_t kInlineAnchoredItem = 1;
  static constexpr int32_t kInlineTable = 2;
  static constexpr int32_t kInlineFootnote = 3;
  static constexpr int32_t kInlineEndnote = 4;
  static constexpr int32_t kInlineNote = 5;
  int32_t readInCopyExportOption(VKPageItem *item);
  // The story parts, XML/Tags.xml and XML/BackingStory.xml, through
  // IDMLStoriesReader.
  int32_t readStoryPart();
  int32_t readTagsPart();
  int32_t readBackingStory();
  void linkTextFrameToStory(VKPageItem *item);
  // The Link element whose name is in the token buffer (a new
  // VKLinkFileInfo with its defaults where the element is silent).
  VKLinkFileInfo *readLink();

  // Spreads and master spreads. Each spread is registered under its Self
  // (a spread without one gets a fresh id) with an item layer and a guide
  // layer per document layer and the page layer on the first layer.
  int32_t readSpreadPart();
  int32_t readMasterSpreadPart();
  int32_t readSpread();
  int32_t readMasterSpread();
  int32_t readSpreadElement(bool master);
  int32_t setUpSpread(VKBinaryDict *target, VKSpread *spread);
  // list 0: the item layers, 1: the guide layers.
  static VKSpreadLayer *findSpreadLayer(VKSpread *spread, int32_t layerID, int32_t list);
  int32_t readFlattenerPreference();
  // Puts an item read on a spread into the item layer of its layer (the
  // first layer, with a warning, when its layer is unknown).
  void placeTopLevelItem(VKSpread *spread, VKPageItem *item, bool master);
  // -1 for "UseMasterColor", 0 for "Nothing" or a name that is no stock
  // colour, else the stock colour id.
  int32_t pageColorFromName(const char *name) const;
  int32_t readPage(VKBinaryDict *target, VKSpread *spread);
  int32_t readGuide(VKBinaryDict *target, VKSpread *spread, int32_t pageID);
  // The token's id pairs as VKMasterOverrides (an unpaired last id is
  // dropped); null for an empty token.
  VKArray *readMasterOverrides();
  std::vector<int32_t> tokenAsObjectIDs();
  VKData *tokenAsIntListIfAny() const;

  // Page items. readPageItem reads the element whose name is in the token
  // buffer and returns a new item (one reference for the caller), or null
  // for a name that is no page item.
  VKPageItem *readPageItem();
  void readItemAttribute(VKPageItem *item, const std::string &name,
                         const VKIDMLSchemaEntry *entries);
  // 1 when name was a nested page item or graphic content and was read.
  int32_t readItemChild(VKPageItem *item, const std::string &name);
  // A TextPath child: the item's text path, its settings and its story.
  int32_t readTextPath(VKPageItem *item);
  int32_t readLayoutConstraints(int32_t *out);
  // The applied object style named by the token: its name into name, and
  // its id (-1 when no object style has that name; 0 for "n").
  int32_t appliedObjectStyle(VKRef<VKString> *name);
  // The shape of a PathGeometry's records (one reference for the caller);
  // null without points away from the origin.
  VKShape *readPathGeometry(VKBinaryDict *properties);
  VKPageItem *readFormItem();
  int32_t readState(VKPageItem *item, const std::string &formName);
  // A behaviour element of a button or form field, appended to the item's
  // behaviour list of its event; behaviours of unknown kinds are skipped.
  int32_t readBehavior(VKPageItem *item, const std::string &elementName, int32_t kind);
  // The AnimationSetting and TimingSetting of a page item.
  int32_t readItemAnimationSetting(VKPageItem *item);
  int32_t readItemTimingSetting(VKDynamicTargetRec *timing);
  // Records that the item (a page item or story) carries this LinkResourceId.
  void addLinkResource(int32_t resource, int32_t itemID);

  // Graphic content of frames and its link.
  VKPicBox *pictureBoxOf(VKPageItem *item);
  bool readPictureAttribute(VKPicBoxRec *picture, const std::string &name);
  int32_t readGraphic(VKPageItem *item, const std::string &elementName);
  int32_t readGraphicChild(VKPageItem *item, const std::string &name);
  int32_t readMedia(VKPageItem *item, const std::string &elementName);
  // Places the linked file, or a placeholder of the graphic's size when the
  // picture has no image data; full also fills the link from the file.
  void resolveGraphicLink(VKPageItem *item, bool full);
  // The bytes of a linked file: 0 when it is a regular file within the
  // size limit and link probing is on, else -8 without reading it.
  int32_t openLinkedFile(const char *path, std::string *bytes, int64_t *size);
  int32_t readClippingPathSettings(VKPicBoxRec *picture);
  int32_t readImageIOPreference(VKPicBoxRec *picture);
  int32_t readPDFAttribute(VKPageItem *item);
  int32_t readGraphicLayerOption(VKPageItem *item);
  int32_t readGraphicLayer(VKPageItem *item);

 protected:
  IDMLReader(VKFilePath *path, VKAppPreferences *preferences);
  ~IDMLReader() override;

 private:
  using PartReader = int32_t (IDMLReader::*)();
  // Opens name (missing: missingCode, or a warning and 0 when optional),
  // runs reader, closes the part and turns damaged data into -3.
  int32_t readPart(const char *name, int32_t missingCode, PartReader reader, bool optional = false);
  int32_t finishPart(int32_t result);
  int32_t readSpreadChild();
  int32_t readMasterSpreadChild();

  VKFilePath *sourcePath_ = nullptr;  // borrowed; the base retains it
  IDMLFileMgr *fileMgr_ = nullptr;    // owned
  IDMLDesignmapReader designmap_{*this};
  // PageItemDefault's applied object styles (graphic, text, grid) as read.
  std::string defaultObjectStyleNames_[3];
};

}  // namespace vkReader
