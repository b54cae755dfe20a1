#pragma once

// Writes the master spread and spread parts: pages, guides and every page
// item with its form-field settings (the frame, wrap and anchoring elements
// come from the frame setting writer), and answers the object style an item
// applies. Touches the shared context, the part's spread and item nesting,
// the link resources by item and the kept item attribute bytes below.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/idml_writer/output/IDMLPartWriter.h"
#include "engine/model/classes/VKTextFramePreference.h"

class IDMLPackageEntries;
class IDMLSwatchWriter;
class IDMLValueWriter;
class IDMLTransparencyWriter;
class IDMLFrameSettingWriter;
class IDMLNavigationWriter;
class IDMLGraphicWriter;
class IDMLStyleWriter;
class IDMLPreferenceWriter;

class VKAnimationSetting;
class VKArray;
class VKBinaryDict;
class VKPageItem;
class VKShape;
class VKSpread;
class VKStyle;
struct VKAnchoredObjectSettingRec;
struct VKBaselineFrameGridRec;
struct VKContourRec;
struct VKDynamicTargetRec;
struct VKFlattenerSettingsRec;
struct VKPageItemRec;
struct VKPlannedImage;
struct VKStoryPreferenceRec;
struct VKStoryRec;
struct VKTextFramePreferenceRec;
struct VKTextWrapRec;

class IDMLSpreadWriter : public IDMLPartWriter {
 public:
  IDMLSpreadWriter(IDMLWriterContext &context, IDMLPackageEntries &package,
                   IDMLSwatchWriter &swatches, IDMLValueWriter &values,
                   IDMLTransparencyWriter &transparency, IDMLFrameSettingWriter &frames,
                   IDMLNavigationWriter &navigation, IDMLGraphicWriter &graphics,
                   IDMLStyleWriter &styles, IDMLPreferenceWriter &preferences)
      : IDMLPartWriter(context),
        packageEntries(package),
        swatchWriter(swatches),
        valueWriter(values),
        transparencyWriter(transparency),
        frameWriter(frames),
        navigationWriter(navigation),
        graphicWriter(graphics),
        styleWriter(styles),
        preferenceWriter(preferences) {}

  // The page look-up by position (pageIdAt): the object id of the page at a
  // 1-based position over all spreads; 0 when there are fewer pages.
  int32_t pageIDForNumber(int32_t number);
  int32_t writeMasterSpreads();
  int32_t writeSpreads();
  // Spreads, master spreads, pages, page items and their settings elements.
  // Element writers give 0 and write at the current depth unless said
  // otherwise.
  // The part name of an object: name, "_u", the id in lower-case
  // hexadecimal and ".xml"; name and ".xml" for id 0.
  std::string partFileName(const char *name, int32_t objectID);
  // True for a spread or master spread that gets a part: one with a page
  // list and pages.
  static bool spreadHasPart(const VKSpread *spread);
  // The pages of a spread's page list; null without one.
  static const VKArray *spreadPages(const VKSpread *spread);
  int32_t writeMasterSpread(VKSpread *masterSpread);
  int32_t writeSpread(VKSpread *spread);
  int32_t writeSpreadPageItems(VKSpread *spread);
  // The object id of the master spread's primary text frame; 0 for none.
  // For an InDesign source: the frame that ends the thread of the first
  // controlling frame of the master's primary story; 0 when none.
  int32_t findInDesignPrimaryTextFrame(VKSpread *masterSpread);
  int32_t findPrimaryTextFrame(VKSpread *masterSpread);
  int32_t writeFlattenerPreference(const VKFlattenerSettingsRec *settings);
  // Nothing without timing groups.
  int32_t writeTimingSetting(int32_t ownerID, const VKDynamicTargetRec *timing);
  int32_t writePage(VKSpread *spread, VKPageItem *page);
  int32_t writeMasterPage(VKSpread *masterSpread, VKPageItem *page);
  int32_t writePageProperties(VKPageItem *page);
  int32_t writeMarginPreference(VKPageItem *page);
  int32_t writePageGridData(VKPageItem *page);
  // The spread's guides whose owner is ownerID, each guide layer's last
  // guide first.
  int32_t writePageGuides(VKSpread *spread, int32_t ownerID);
  int32_t writeGuide(VKPageItem *guide);
  // The story look-up (findStory): the record of the story with that id in
  // the document's stories; null for 0 or when absent.
  VKStoryRec *storyRecordForID(int32_t storyID);
  // The page-item writer of the spreads (writeEPSText): one page item of any
  // kind, or what it hands on to (form fields, graphics, groups); 0 for null.
  int32_t writePageItem(VKPageItem *item);
  int32_t writePageItemAttributes(VKPageItem *item);
  int32_t writeGroup(VKPageItem *group);
  int32_t writeGroupAttributes(VKPageItem *group);
  int32_t writeAnimationSetting(const VKAnimationSetting *animation);
  // The link resource id under which the document's linked list holds the
  // item; 0 for none or id 0. Stories use it too (linkResourceIdForStory).
  int32_t linkResourceIdForItem(int32_t itemID);
  int32_t writeAnchoredPageItems(VKStoryRec *story, int32_t position);
  int32_t writeFormField(VKPageItem *item);
  // The attributes of a form field's start tag in schema order, and the ">"
  // that closes it (also without an attribute dictionary).
  int32_t writeFormFieldAttributes(VKPageItem *item);
  // The behaviours of a button or form field, one element each; behaviours
  // of unknown kinds are skipped.
  int32_t writeFormFieldBehaviors(const VKPageItemRec &record);
  // The animation and timing of a button or form field: its own timing, or
  // one made to play each animation behaviour on release.
  int32_t writeFormFieldTiming(const VKPageItemRec &record);
  // The pictures writeGraphicClipAndProfile will extract on the master
  // spreads and spreads, in the order their parts reach them, handed to the
  // package's image file session so their files are made ahead.
  void planImageFiles();
  void planPageItemImages(VKPageItem *item, std::vector<VKPlannedImage> *plan, int32_t nesting);
  int32_t writeSpreadPart();
  // The object style an item applies; null for none.
  VKStyle *appliedObjectStyle(const VKPageItemRec &item);
  // The item's transparency over its style's (any style when anyStyle,
  // else only one that sets transparency) or the document's.
  int32_t writeItemTransparency(const VKPageItemRec &item, const VKStyle *style, bool anyStyle);
  // The same made afresh; named, when given, tells whether the settings
  // hold opacity stops, which are named after the item.
  int32_t writeItemTransparencyAfresh(const VKPageItemRec &item, const VKStyle *style,
                                      bool anyStyle, bool *named = nullptr);
  int32_t writeItemAnchoredSetting(const VKPageItemRec &item, const VKStyle *style);
  // The item's text wrap or contour, else its object style's when the style
  // sets one and the item has none of its own.
  const VKTextWrapRec *inheritedTextWrap(const VKPageItemRec &item, const VKStyle *style);
  const VKContourRec *inheritedContour(const VKPageItemRec &item, const VKStyle *style);
  // The object style of the item's picture, null when it has none.
  const VKStyle *pictureObjectStyle(const VKPageItemRec &item);
  // True for the object style without settings ("[None]").
  bool isNoObjectStyle(const VKStyle *style);
  std::string appliedObjectStyleReference(const VKPageItemRec &item);
  // The overridden-property codes in decimal, separated by one blank.
  static std::string overriddenPropsText(const VKPageItemRec &item);
  // The page's PageColor property, without indentation.
  int32_t writePageColorProperty(const VKPageItem *page);
  int32_t writeMasterSpreadPart();
  // The spread parts of one dictionary under folder, one entry each.
  int32_t writeSpreadParts(const VKBinaryDict *spreads, const char *folder, bool master);
  // @@MEMBERS@@

  // The parts it writes through.
  IDMLPackageEntries &packageEntries;
  IDMLSwatchWriter &swatchWriter;
  IDMLValueWriter &valueWriter;
  IDMLTransparencyWriter &transparencyWriter;
  IDMLFrameSettingWriter &frameWriter;
  IDMLNavigationWriter &navigationWriter;
  IDMLGraphicWriter &graphicWriter;
  IDMLStyleWriter &styleWriter;
  IDMLPreferenceWriter &preferenceWriter;

  // The state of the spread parts, which only this writer touches.
  // The spread or master spread whose part is being written.
  VKSpread *partSpread = nullptr;  // borrowed
  // How many page items enclose the one being written.
  int32_t pageItemNesting = 0;
  // The first link resource of each item, made once from the document's
  // list (the list and length it was made from tell when to make it again).
  const VKData *linkResourceList = nullptr;
  int64_t linkResourceLength = -1;
  std::unordered_map<int32_t, int32_t> linkResourceOfItem;
  // The values of an item's own record that the kept attribute runs read
  // besides its attribute dictionary. They also decide which attributes
  // join a run (an attribute joins where it writes the same for every item
  // of these values), so equal values give runs of equal extent.
  struct KeptItemValues {
    int32_t contentType = 0;
    int32_t itemLayer = 0;
    int32_t objectStyle = 0;
    uint32_t flags = 0;  // the kKept... bits of writePageItemAttributes
    bool operator==(const KeptItemValues &other) const = default;
  };
  // While a spread's items are written (the document does not change then),
  // the bytes of each run of item attributes that are read from the item's
  // attribute dictionary (colours, stroke, gradients, corners) and the few
  // values of its record above, kept by the values the dictionary holds,
  // those record values and the run's place in the attribute order: a
  // PDF's items hold dictionaries of their own, mostly with the values of
  // another's. The dictionaries are retained, so that their values stay to
  // be compared.
  struct ItemAttributesKey {
    const VKBinaryDict *attributes;
    uint64_t attributesHash;  // VKAttributeValuesHash of attributes
    size_t position;          // of the run's first attribute in the order
    KeptItemValues item;
    bool operator==(const ItemAttributesKey &other) const;
  };
  struct ItemAttributesKeyHash {
    size_t operator()(const ItemAttributesKey &key) const;
  };
  struct KeptItemAttributes {
    VKRef<VKObject> attributes;
    std::string bytes;
  };
  // The transparency settings an item writes, by its attribute values, its
  // style, the depth and whether any style's settings are taken.
  struct ItemTransparencyKey {
    const VKBinaryDict *attributes;
    uint64_t attributesHash;
    const VKStyle *style;
    int32_t depth;
    bool anyStyle;
    bool operator==(const ItemTransparencyKey &other) const;
  };
  struct ItemTransparencyKeyHash {
    size_t operator()(const ItemTransparencyKey &key) const;
  };
  struct KeptItemTransparency {
    VKRef<VKObject> attributes;
    std::string bytes;
    bool named = false;  // written afresh for each item
  };
  std::unordered_map<ItemTransparencyKey, KeptItemTransparency, ItemTransparencyKeyHash>
      itemTransparencyBytes;
  // The text frame preferences written last while items are kept, with
  // the object style, depth and bytes they were written with.
  struct LastFramePreference {
    bool valid = false;
    VKTextFramePreferenceRec record;
    int32_t objectStyleID = 0;
    int32_t depth = 0;
    int32_t depthAfter = 0;
    std::string bytes;
  };
  LastFramePreference lastFramePreference;
  // frameWriter's writeTextFramePreference; a frame whose preferences equal
  // the previous frame's (all but their bounds, which are not written) and
  // which applies the same object style writes the previous frame's bytes.
  int32_t writeTextFramePreference(const VKTextFramePreferenceRec &options, int32_t objectStyleID);
  // The values hash of the attributes writePageItemAttributes wrote last.
  const VKBinaryDict *hashedItemAttributes = nullptr;
  uint64_t hashedItemAttributesHash = 0;
  bool itemAttributeBytesKept = false;
  size_t itemAttributeBytesSize = 0;
  std::unordered_map<ItemAttributesKey, KeptItemAttributes, ItemAttributesKeyHash>
      itemAttributeBytes;
  // Starts or ends keeping item attribute bytes; both drop what was kept.
  void keepItemAttributeBytes(bool keep);
};
