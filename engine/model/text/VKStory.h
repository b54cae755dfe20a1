#pragma once

// The text of one thread of frames with its paragraph and character runs and
// the objects anchored in it. Kept in the document's stories dictionary
// under Self.
//
// The text is UTF-16: a paragraph ends with the code unit 13, and anchored
// objects are marked by private-use code units at their positions.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKModelObject.h"
#include "engine/model/classes/VKPlatformRef.h"
#include "engine/model/text/VKStoryPreference.h"

struct VKDocumentDataRec;
class VKPageItem;

// Code units of a story's text.
constexpr char16_t kVKParagraphReturn = 13;
constexpr char16_t kVKTextVariableMarker = 24;
constexpr char16_t kVKFootnoteMarker = 0xEF13;  // also endnotes
constexpr char16_t kVKNoteMarker = 0xEF15;
constexpr char16_t kVKTableMarker = 0xEF16;

// Anchor keys: a two-letter tag in the high 16 bits and the object's index in
// its story's list in the low 16 bits.
constexpr int32_t kVKFootnoteKeyTag = 0x464e0000;  // "FN"
constexpr int32_t kVKEndnoteKeyTag = 0x454e0000;   // "EN"
constexpr int32_t kVKNoteKeyTag = 0x4e4d0000;      // "NM"

// Bits of VKStoryRec::storyFlags.
enum VKStoryFlag : uint32_t {
  kVKStoryNeedsFinishing = 0x1,  // the next finishing rebuilds the segments
  kVKStoryFinished = 0x2,
  kVKStoryTableCellsFinished = 0x4,
  // A tab is owed before the next ordinary character of the text: the IDML
  // writer writes it there (unless that character is a tab) and clears the
  // flag, and clears it after each table cell.
  kVKStoryPendingTab = 0x8,
  kVKStoryFootnotesFinished = 0x10,
  kVKStoryNotWritten = 0x20,  // the IDML writer skips the story
  kVKStoryNotesFinished = 0x40,
  kVKStoryNotUserText = 0x80,  // UserText is written as its inverse
  kVKStoryIsEndnoteStory = 0x100,
  kVKStoryThreaded = 0x40000,  // post-processing tied its segments to their frames
  // The package writer holds the story's part, made while the document was
  // read: no later part reaches its frames.
  kVKStoryWrittenAhead = 0x80000,
};

// An automatic page number or section marker of a story: its kind, its story
// position, its range in the display text and a second story position (-1
// for none) that moves when text before it changes length.
struct VKPageNumberMarker {
  int32_t kind = 0;  // 11 current page number, 12 section marker
  int32_t storyPosition = 0;
  int32_t start = 0;
  int32_t end = 0;
  int32_t secondPosition = -1;
};
inline constexpr int32_t kVKCurrentPageNumberMarker = 11;
inline constexpr int32_t kVKSectionMarkerKind = 12;

// The XML element of the document's XML structure that tags a story: the
// key of its structure (a story id), the item's index there, and a mark that
// is non-zero once the reference is set. All 0 for a story nothing tags.
struct VKStoryXMLReference {
  int32_t structureKey = 0;
  int32_t itemIndex = 0;
  int32_t mark = 0;
};

struct VKStoryRec {
  int32_t Self = 0;
  int32_t value = 0;
  int32_t value2 = 0;
  VKRef<VKObject> readerObject;
  VKRef<VKBinaryDict> dictionary;
  int32_t values[16] = {};
  VKRef<VKData> buffer;
  int32_t textStart = 0;          // the first text position covered by story finishing
  int32_t textLength = 0;         // code units as read, without the closing return
  int32_t textLengthWithEnd = 0;  // code units with the closing return
  VKRef<VKData> text;             // UTF-16 code units
  VKPlatformRef textObject;       // the platform text
  int32_t value3 = 0;
  VKRef<VKArray> paragraphRuns;  // VKAttributesRuns, in text order
  VKRef<VKArray> characterRuns;  // VKAttributesRuns, in text order
  VKRef<VKData> segments;        // built by story finishing
  VKRef<VKData> packedSegments;  // the main list packed while it waits to be read
  // The bytes of segments counted against the document's whole-list
  // allowance (VKDocumentDataRec::wholeStorySegmentBytes) when finishing
  // kept the list whole; given back when the list goes.
  int64_t wholeSegmentBytes = 0;
  uint32_t storyFlags = 0;  // VKStoryFlag bits
  VKStoryPreferenceRec storyPreference;
  int32_t appliedTOCStyle = 0;      // TOC style id, resolved for writing
  VKRef<VKString> AppliedTOCStyle;  // the reference as read
  VKRef<VKString> StoryTitle;       // written as "$ID/" when empty
  int32_t value4 = 0;
  VKRef<VKData> metadata;  // the metadata packet preference
  int32_t values2[2] = {};
  VKRef<VKArray> textVariableInstances;  // VKCalcTextVariables
  VKRef<VKArray> inlineBoxes;            // VKAnchorBoxes
  VKRef<VKArray> hyperlinkTextAnchors;   // VKHyperlinkAnchors
  // int32 indices into the document's hyperlink source list of the sources
  // in this story.
  VKRef<VKData> hyperlinkSourceRanges;
  VKRef<VKArray> footnotes;       // VKFootnotes
  VKRef<VKArray> endnotes;        // VKEndnotes
  VKRef<VKArray> notes;           // VKNotes
  VKRef<VKArray> textMarkers;     // VKTextMarkers
  VKRef<VKArray> pageReferences;  // VKTextIndexAnchors, in text order
  VKRef<VKArray> xmlElements;     // VKInlineXMLElements, by start position
  VKStoryXMLReference xmlReference;
  VKRef<VKData> pageNumberMarkers;  // VKPageNumberMarker entries; null without any
  int32_t values3[2] = {};
  VKRef<VKObject> link;  // the VKLinkFileInfo of a linked story
  // The import options of a linked story: VKMSWordRTFImportPrefs and
  // VKExcelImportPrefs, null when the file gives none.
  VKRef<VKObject> wordRTFImportPreferences;
  VKRef<VKObject> excelImportPreferences;
  // LinkedStoryOption bits: 0 present, 1 UpdateWhileSaving, 2
  // WarnOnUpdateOfEditedStory, 3 RemoveForcedLineBreaks, 4
  // ApplyStyleMappings, 5 a further option.
  uint8_t linkedStoryOptions = 0;
  VKRef<VKObject> readerObjects[2];
  VKRef<VKArray> tables;  // VKTables in anchor order
  // The thread of frames that shows the story: its first frame (borrowed),
  // the frame id of the first entry of frameChain and the entries
  // (VKTextChains keyed by frame id, each naming the next).
  VKObject *firstFrame = nullptr;
  int32_t firstChainID = 0;
  VKRef<VKBinaryDict> frameChain;
  // The parcels of an InDesign story's text chain (VKTextChains keyed by
  // parcel id, in thread order but for one a frame had to make, which comes
  // last); null for other sources. frameChain is derived from them frame by
  // frame, since writers and views walk frames.
  VKRef<VKBinaryDict> parcelChain;
  // Of the frame that holds the story, set by post-processing.
  int32_t anchoringDepth = 0;
  int32_t groupDepth = 0;
};

class VKStory : public VKModelObject<VKStoryRec> {
 protected:
  ~VKStory() override = default;
};

// A new story of the document holding text (taken over: UTF-16 units, the
// last one its final paragraph end), shown from its start by frame: its id,
// lengths and first frame set, the frame's story link pointing at it, and
// filed in the document's stories, which hold it. No runs yet. The PDF
// reconstruction makes a frame's story with it (VKPDFMakeFrameStory).
VKStory *VKAddFrameStory(VKDocumentDataRec *document, VKPageItem *frame, VKData *text);

// Appends count UTF-16 code units to the story's text, making the text
// (capacity 256 units, grow step 64) when it has none. 0, or
// kVKStatusMemoryFull when the text cannot grow.
int32_t VKAppendStoryText(VKStory *story, const char16_t *units, int32_t count);

// Ends the story's text: appends the closing paragraph return and sets the
// lengths without and with it. 0, or kVKStatusMemoryFull.
int32_t VKCloseStoryText(VKStory *story);
