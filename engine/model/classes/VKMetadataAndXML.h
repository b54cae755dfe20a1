#pragma once

// Document metadata from an XMP packet, XML tags (IDML XMLTag), map
// entries, XML elements in story text, the document's XML structure, and the
// profile records read with InDesign swatches.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// No reader makes this class: the document's XMP packet is kept whole in the
// data record (xmpMetadata) and written back as it came, and the dates it
// gives go to the record's own times.
struct VKMetadataRec {
  int32_t values[4] = {};
  uint64_t times[2] = {};
  VKRef<VKObject> members[2];
};

class VKMetadata : public VKModelObject<VKMetadataRec> {
 protected:
  ~VKMetadata() override = default;
};

struct VKXMLTagRec {
  int32_t Self = 0;
  VKRef<VKString> Name;
  int32_t TagColor = 0;
  int32_t values[2] = {};
};

class VKXMLTag : public VKModelObject<VKXMLTagRec> {
 protected:
  ~VKXMLTag() override = default;
};

// An XML element tagging a run of a story's text (IDML XMLElement inside a
// character range): its Self and tag name, its XMLAttribute children as
// name and value pairs (VKStrings, in order), and the positions of its two
// marker characters (U+EF11) in the story's text; an element without text
// has only its start marker (end = start + 1).
struct VKInlineXMLElementRec {
  VKRef<VKString> Self;
  VKRef<VKString> MarkupTag;  // the tag's name, without "XMLTag/"; none when not given
  VKRef<VKArray> attributes;  // name, value, name, value, ...
  int32_t start = 0;
  int32_t end = 0;
};

class VKInlineXMLElement : public VKModelObject<VKInlineXMLElementRec> {
 protected:
  ~VKInlineXMLElement() override = default;
};

// The document's XML structure (VKDocumentDataRec::xmlStructure) holds,
// under each story id, a VKXMLStoryStructure with that story's items. An
// item names another by {story id, item index}; the story's root item has
// index 1.
struct VKXMLItemReference {
  int32_t storyID = 0;
  int32_t itemIndex = 0;
};

// One item of a story's XML structure: where it stands in the story's text
// (-1 for an item not placed in text), its kind (a VKXMLItemKind), its index
// within the story, the detail its kind gives (VKXMLElementDetail,
// VKXMLCommentDetail or VKXMLInstructionDetail; null allowed) and its Self.
struct VKXMLItemRec {
  int32_t textStart = 0;
  int32_t textEnd = 0;
  int32_t kind = 0;
  int32_t index = 0;
  VKRef<VKObject> detail;
  VKRef<VKString> Self;
};

class VKXMLItem : public VKModelObject<VKXMLItemRec> {
 protected:
  ~VKXMLItem() override = default;
};

// The items of one story's XML structure (VKXMLItems, in story order).
struct VKXMLStoryStructureRec {
  VKRef<VKArray> items;
};

class VKXMLStoryStructure : public VKModelObject<VKXMLStoryStructureRec> {
 protected:
  ~VKXMLStoryStructure() override = default;
};

// One attribute of an XML element, as name and value.
struct VKXMLAttributeRec {
  VKRef<VKString> name;
  VKRef<VKString> value;
};

class VKXMLAttribute : public VKModelObject<VKXMLAttributeRec> {
 protected:
  ~VKXMLAttribute() override = default;
};

// The detail of an element item: its kind (kVKXMLItemStoryRoot for a
// story's root), the id of its VKXMLTag (0 none), the id of what it tags (a
// story id or a page item's or graphic's XML content id; 0 none), its
// attributes (VKXMLAttributes, in order) and its children
// (VKXMLItemReference elements, in order).
struct VKXMLElementDetailRec {
  int32_t kind = 0;
  int32_t tagID = 0;
  int32_t contentID = 0;
  VKRef<VKArray> attributes;
  VKRef<VKData> children;
};

class VKXMLElementDetail : public VKModelObject<VKXMLElementDetailRec> {
 protected:
  ~VKXMLElementDetail() override = default;
};

// The detail of a comment item: its text.
struct VKXMLCommentDetailRec {
  VKRef<VKString> text;
};

class VKXMLCommentDetail : public VKModelObject<VKXMLCommentDetailRec> {
 protected:
  ~VKXMLCommentDetail() override = default;
};

// The detail of a processing-instruction item: its target and its data.
struct VKXMLInstructionDetailRec {
  VKRef<VKString> target;
  VKRef<VKString> data;
};

class VKXMLInstructionDetail : public VKModelObject<VKXMLInstructionDetailRec> {
 protected:
  ~VKXMLInstructionDetail() override = default;
};

struct VKXMLMapRec {
  int32_t Self = 0;
  int32_t tagID = 0;
  int32_t mappedID = 0;
  int32_t value = 0;
};

class VKXMLMap : public VKModelObject<VKXMLMapRec> {
 protected:
  ~VKXMLMap() override = default;
};

// A colour-management profile of an InDesign document: its object id, its
// name (members[0]), and the numbers its object stores.
struct VKProfileRec {
  int32_t value = 0;
  VKRef<VKObject> members[2];
  int32_t kind = 0;        // 3 names the document's RGB or CMYK profile
  int32_t colorSpace = 0;  // with kind 3: 2 RGB, 3 CMYK
  int32_t values[2] = {};  // the two further numbers stored with kind and space
  int32_t firstValue = 0;
  int32_t secondValue = 0;
};

class VKProfile : public VKModelObject<VKProfileRec> {
 protected:
  ~VKProfile() override = default;
};
