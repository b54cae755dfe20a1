#pragma once

// The element layer of the IDML reader, on top of the pull tokenizer: the
// loops over a part's root and over an element's attributes and children,
// Properties blocks, values converted through the IDML schema tables, and the
// option elements that several parts share (transparency effects, text
// frame, story, anchored object, baseline grid, text wrap, contour, frame
// fitting, margin, grid data and export options). Every part reader reads
// through it.
//
// It touches only the tokenizer's state and, of the document it reads for,
// the swatches, font families and languages it looks names up in (a swatch
// reference it cannot resolve gets a fresh id) and the records it is handed.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/readers/idml/IDMLTokenReader.h"

class VKArray;
class VKAttribute;
class VKBinaryDict;
class VKColorData;
class VKData;
class VKObject;
class VKObjectExportOptions;
class VKProperty;
struct VKAnchoredObjectSettingRec;
struct VKBaselineFrameGridRec;
struct VKContourRec;
struct VKDocumentDataRec;
struct VKGradientFeatherSetting;
struct VKGridDataInformationRec;
struct VKIDMLAttribute;
struct VKIDMLAttributeTable;
struct VKIDMLSchemaEntry;
struct VKMarginPreference;
struct VKStoryPreferenceRec;
struct VKTextFramePreferenceRec;
struct VKTextWrapRec;
struct VKTransparencyGroup;

namespace vkReader {

class VKDocument;

class IDMLElementReader : public IDMLTokenReader {
 public:
  // Answers of an element reader's item handler (besides 0 and a status).
  static constexpr int32_t kItemNotHandled = -1000;   // dropped, or skipped whole
  static constexpr int32_t kItemEndsElement = -1001;  // the element ends with 0
  // The item loop of an element whose name is in the token buffer: for each
  // attribute (its value read into the token buffer) and each child element
  // (its name in the token buffer) calls handler(name, isChild). Attributes
  // that the element's schema list holds need their "=" (-3 otherwise);
  // others are read and dropped whatever follows. Children the handler does
  // not take are skipped whole, rather than read through the same flat loop:
  // so a child's attribute never lands in its parent under a shared name,
  // and a child's "/>" never ends its parent early. The element counts
  // against the depth limit.
  // schemaName names the list that holds the element's attributes where it
  // is not the element's own (a Footnote's are the FootnoteOption list).
  using ItemHandler = std::function<int32_t(const std::string &name, bool isChild)>;
  int32_t readElementItems(const char *elementName, const ItemHandler &handler,
                           const char *schemaName = nullptr);
  // The loop over a part's top level: the declaration, processing
  // instructions, comments and the root element's start tag are passed over;
  // each child of the root goes to child (which answers -1 when it does not
  // read that element) or is skipped whole.
  int32_t readRootLoop(const char *rootName, const std::function<int32_t()> &child);
  // The root loop of a part whose children this reader does not read yet:
  // every child element is skipped.
  int32_t readPartSkippingChildren(const char *rootName);
  // Runs reader for a child element whose name is in the token buffer,
  // minding the "Name/" form of an element without attributes.
  int32_t readNamedChild(const std::function<int32_t()> &reader);
  // Reads a Properties block whose name is in the token buffer and hands it
  // to use (which may be empty); kItemEndsElement when the data ended inside.
  int32_t readPropertiesBlock(const char *elementName,
                              const std::function<void(VKBinaryDict *)> &use);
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
  // The values of a block read by readProperties that entries know, into
  // dictionary.
  void applyPropertyBlock(VKBinaryDict *dictionary, const VKIDMLSchemaEntry *entries,
                          VKBinaryDict *block);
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

  // Option elements that Preferences.xml, designmap.xml, page items and
  // styles share; each fills the record it is handed and keeps absent values.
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
  int32_t readTextFrameFootnoteOptions(VKTextFramePreferenceRec *options);
  int32_t readStoryPreference(VKStoryPreferenceRec *preference);
  int32_t readAnchoredObjectSetting(VKAnchoredObjectSettingRec *setting);
  int32_t readBaselineFrameGridOption(VKBaselineFrameGridRec *option);
  int32_t readTextWrapPreference(VKTextWrapRec *wrap, VKContourRec *contour);
  int32_t readContourOption(VKContourRec *contour);
  int32_t readFrameFittingOption(VKBinaryDict *attributes);
  int32_t readMarginPreference(VKMarginPreference *margins);
  // A grid data element of Preferences.xml (story false) or of a story.
  int32_t readGridData(const char *elementName, VKGridDataInformationRec *grid, bool story);
  int32_t readObjectExportOption(VKObjectExportOptions *options);
  int32_t readStyleExportTagMap();
  // The token split into strings (a new array): with split 0 a token
  // without "%20" stays whole; otherwise every space ends a piece.
  VKArray *tokenAsStringList(int32_t split);
  // The token as a list of paths separated by spaces ("%2520" for a space
  // inside a path) into slot; an empty value or "$ID/" leaves slot as it is.
  void readPathList(VKArray **slot);

  int32_t readHTMLExportPreference();

  // The document read for (its error list) and its data record.
  VKDocument *document() const { return document_; }
  VKDocumentDataRec *documentData() const;

 protected:
  explicit IDMLElementReader(VKDocument *document);

 private:
  VKDocument *document_;  // the document read for; it owns this reader
};

}  // namespace vkReader
