#pragma once

// Footnotes, endnotes and notes anchored in a story, each tied to its anchor
// position and (for footnotes and notes) to a story of its own.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"
#include "engine/model/text/VKStory.h"

struct VKFootnoteRec {
  int32_t value = 0;
  int32_t key = 0;  // kVKFootnoteKeyTag + the index in the story's list
  int32_t anchorPosition = 0;
  int32_t values[2] = {};
  VKRef<VKStory> story;  // the footnote's own text
  VKRef<VKObject> readerObject;
  int32_t number = 0;  // the footnote list's count after adding
};

class VKFootnote : public VKModelObject<VKFootnoteRec> {
 protected:
  ~VKFootnote() override = default;
};

// The story of the footnotes of a document (plain values only). No reader
// makes one: the QuarkXPress reader keeps its footnote stories in its own
// reader-side records (QuarkFootnoteStory, by key), which only its story
// conversion reads.
struct VKFootnoteStoryRec {
  int32_t values[4] = {};
};

class VKFootnoteStory : public VKModelObject<VKFootnoteStoryRec> {
 protected:
  ~VKFootnoteStory() override = default;
};

struct VKEndnoteRec {
  int32_t value = 0;  // the endnote's id
  int32_t key = 0;    // kVKEndnoteKeyTag + the index in the story's list
  // The anchor position; the EndnoteAnchor id or StoryOffset when given.
  int32_t anchorPosition = 0;
  int32_t readValue = 0;
  int32_t textLength = 0;  // at the end of reading
  int32_t EndnoteTextRange = 0;
};

class VKEndnote : public VKModelObject<VKEndnoteRec> {
 protected:
  ~VKEndnote() override = default;
};

struct VKNoteRec {
  int32_t value = 0;
  int32_t key = 0;  // kVKNoteKeyTag + the index in the story's list
  int32_t anchorPosition = 0;
  int32_t readValue = 0;
  int32_t textLength = 0;
  VKRef<VKString> UserName;
  uint64_t CreationDate = 0;      // file time
  uint64_t ModificationDate = 0;  // file time
  int32_t Collapsed = 0;
  VKRef<VKStory> story;  // the note's own text
  VKRef<VKObject> readerObject;
};

class VKNote : public VKModelObject<VKNoteRec> {
 protected:
  ~VKNote() override = default;
};
