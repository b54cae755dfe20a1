#pragma once

// Table-of-contents styles (IDML TOCStyle) with their entries
// (TOCStyleEntry), footnote styles, and the story a table of contents is
// made into.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"

// Bits of VKTOCStyleRec::switches. The IDML and InDesign readers and the
// writer share this one switch word, so run-in is a bit here rather than a
// field of its own, and the bit order is this model's own (it never reaches
// a file). NumberedParagraphs keeps its index in its own field as well; the
// bit mirrors index 1 for the writer.
enum VKTOCStyleSwitch : uint32_t {
  kVKTOCRunIn = 0x1,
  kVKTOCIncludeHidden = 0x2,
  kVKTOCSetStoryDirection = 0x4,
  kVKTOCNumberedParagraphs = 0x8,  // NumberedParagraphs is 1 (numbers only)
  kVKTOCRemoveForcedLineBreak = 0x10,
  kVKTOCIncludeBookDocuments = 0x20,
  kVKTOCCreateBookmarks = 0x40,
  kVKTOCMakeAnchor = 0x80,
};

struct VKTOCStyleRec {
  int32_t Self = 0;
  VKRef<VKString> TitleStyle;
  VKRef<VKString> Title;
  VKRef<VKString> Name;
  uint32_t switches = 0;  // VKTOCStyleSwitch bits
  int32_t StoryDirection = 0;
  // What a numbered paragraph gives the TOC: 0 the full paragraph, 1 its
  // number only, 2 its text without the number.
  int32_t NumberedParagraphs = 0;
  VKRef<VKArray> entries;  // VKTOCStyleEntries
  VKRef<VKObject> readerObjects[2];
  // A value the InDesign reader keeps with each style it reads (always 2).
  int32_t readerValue = 0;
};

class VKTOCStyle : public VKModelObject<VKTOCStyleRec> {
 protected:
  ~VKTOCStyle() override = default;
};

struct VKTOCStyleEntryRec {
  VKRef<VKString> Self;
  VKRef<VKString> Name;
  int32_t Level = 0;
  int32_t PageNumberPosition = 0;
  VKRef<VKString> Separator;
  int32_t SortAlphabet = 0;
  VKRef<VKString> FormatStyle;
  VKRef<VKString> PageNumberStyle;
  VKRef<VKString> SeparatorStyle;
  VKRef<VKObject> readerObject;
  // The closing fields of an InDesign entry, kept as read: two 16-bit
  // values and the text between them.
  int32_t readerValues[2] = {};
  VKRef<VKObject> readerText;
};

class VKTOCStyleEntry : public VKModelObject<VKTOCStyleEntryRec> {
 protected:
  ~VKTOCStyleEntry() override = default;
};

struct VKTOCTextStoryRec {
  int32_t values[4] = {};
};

class VKTOCTextStory : public VKModelObject<VKTOCTextStoryRec> {
 protected:
  ~VKTOCTextStory() override = default;
};

struct VKFootnoteStyleRec {
  int32_t values[6] = {};
};

class VKFootnoteStyle : public VKModelObject<VKFootnoteStyleRec> {
 protected:
  ~VKFootnoteStyle() override = default;
};

struct VKFootnoteContainerStyleRec {
  VKRef<VKObject> container;
  int32_t values[4] = {};
};

class VKFootnoteContainerStyle : public VKModelObject<VKFootnoteContainerStyleRec> {
 protected:
  ~VKFootnoteContainerStyle() override = default;
};
