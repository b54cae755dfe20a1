#pragma once

// Document metadata from an XMP packet, XML tags (IDML XMLTag), map
// entries, XML elements in story text, and the profile records read with InDesign swatches.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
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
