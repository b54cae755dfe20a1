#pragma once

// Character and paragraph attribute records: every character placed in a
// text block is registered with the attributes of the run it came from.
// Equal records are shared through the document (the context keeps one list
// of each kind); a block keeps style runs that say which record applies to
// how many consecutive characters or lines.

#include <cstdint>

#include "engine/foundation/strings/VKUniStr.h"
#include "engine/pdf/content/interpreter/VKPDFPaint.h"
#include "engine/pdf/content/interpreter/VKPDFTextState.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"

struct VKPDFContext;

// True when the leading is automatic for the largest size: within the
// rounding of a tenth of 1.2 x the size. Farther off, automatic leading
// would move every line of the paragraph from the one before by the
// difference (5.8-point rows set 7.2 apart drift 13 points in 55 rows).
bool VKPDFIsAutomaticLeading(double leading, double largestSize);

// VKPDFCharAttributes::attributeFlags bits.
constexpr uint16_t kVKPDFAttrFlag24 = 1u << 0;
constexpr uint16_t kVKPDFAttrFlag25 = 1u << 1;
constexpr uint16_t kVKPDFAttrExplicitTracking = 1u << 2;
constexpr uint16_t kVKPDFAttrSubscript = 1u << 3;
constexpr uint16_t kVKPDFAttrSuperscript = 1u << 4;
constexpr int32_t kVKPDFAttrListKindShift = 5;
constexpr uint16_t kVKPDFAttrListKindMask = 3u << kVKPDFAttrListKindShift;
constexpr uint16_t kVKPDFAttrRunFlag1 = 1u << 7;
constexpr uint16_t kVKPDFAttrArabic = 1u << 8;
constexpr uint16_t kVKPDFAttrHebrew = 1u << 9;

// The character settings of a run.
struct VKPDFCharAttributes {
  int32_t number;                 // position in the list, from 1
  int32_t styleId;                // the generated character style; 0 until made
  const VKUniStr32 *languageTag;  // in the context's tag table; null: none
  int32_t languageNumber;
  // Both fonts point into the context's run-font table (one copy of each
  // distinct font); null reads as a font whose fields are all 0.
  const VKPDFRunFont *font;
  double fontSize;  // [0.1, 1296]
  double textLeading;
  double lineLargestSize;
  double lineLargestCompanion;
  const VKPDFRunFont *lineLargestFont;
  int32_t lineLargestFontWord;
  double spaceWidth;
  double wordSpacingPerSize;
  double characterSpacingPerSize;
  double tracking;  // ems
  double baselineShift;
  double horizontalScale;
  double verticalScale;
  VKPDFPaint paint;  // gradientList never owned here
  uint8_t renderMode;
  uint8_t copiedByte;
  uint16_t attributeFlags;
};

// The paragraph settings of a closed line.
struct VKPDFParaAttributes {
  int32_t number;   // position in the list, from 1
  int32_t styleId;  // the generated paragraph style; 0 until made
  int32_t word;
  VKPDFLineParagraph paragraph;  // owns copies of the tab stops and list label
};

// Which character attribute record covers how many characters of a block.
struct VKPDFCharStyleRun {
  int32_t attributeNumber;
  int32_t attributeIndex;  // number - 1
  int32_t length;
  int32_t skipped;  // the run covers length - skipped characters
  // The run's own tracking (ems) when hasOwnTracking is 1: the record it
  // shares matched it within the records' tracking tolerance and holds
  // another, which over a line of kerned words adds up to points.
  int32_t hasOwnTracking = 0;
  double ownTracking = 0;
};

// Whether two runs of one record draw alike: both take the record's
// tracking, or both the same one of their own.
inline bool VKPDFSameRunTracking(const VKPDFCharStyleRun &run, int32_t hasOwn, double own) {
  return run.hasOwnTracking == hasOwn && (hasOwn == 0 || run.ownTracking == own);
}

// Which paragraph attribute record covers how many lines or characters.
struct VKPDFParaStyleRun {
  int32_t attributeNumber;
  int32_t attributeIndex;
  int32_t count;
  int32_t carriedWord;
  // The paragraph's own indents, spacing and leading, which the record it
  // shares holds only within the record tolerances (an indent 2 pt off
  // pushes a line's last word onto a line of its own). Runs made without
  // them take the record's.
  bool measured = false;
  double firstLineIndent = 0;
  double leftIndent = 0;
  double rightIndent = 0;
  double spaceAbove = 0;
  double spaceAfter = 0;
  double textLeading = 0;
};

// The range of a tracking times the context's tracking scale while a PDF is
// read (10 and -1 em at the scale of 200).
constexpr double kVKPDFHighestScaledTracking = 2000;
constexpr double kVKPDFLowestScaledTracking = -200;

// Builds the record of the run's text state, finds an equal one or appends
// it and, for count > 0, adds count characters to the current block's
// character runs. The attribute number used; 0 on failure.
int32_t VKPDFRegisterCharAttributes(VKPDFContext *context, const VKPDFTextRecord *text,
                                    int32_t count);
// The record VKPDFRegisterCharAttributes builds from text, built once for a
// run whose characters are registered group by group (the spacing analysis).
void VKPDFBuildCharAttributes(VKPDFContext *context, const VKPDFTextRecord *text,
                              VKPDFCharAttributes *record);
// VKPDFRegisterCharAttributes for a record built from text by
// VKPDFBuildCharAttributes, whose tracking and flags are taken from text
// again first: between the registrations of one run only its tracking and
// its explicit-tracking flag change, and with them the same record as a
// fresh build is registered.
int32_t VKPDFRegisterRetrackedCharAttributes(VKPDFContext *context, const VKPDFTextRecord *text,
                                             VKPDFCharAttributes *record, int32_t count);
// The same for a closed line's paragraph part (a negative text leading of
// the line becomes 0 first); for count > 0 appends a paragraph run.
int32_t VKPDFRegisterParaAttributes(VKPDFContext *context, VKPDFLineParagraph *paragraph,
                                    int32_t count);
// The tracking stored for a run: the character spacing per size in place
// of a tracking near it, or of an explicit tracking, when the context's
// import choices ask for it.
double VKPDFChooseTracking(VKPDFContext *context, int32_t explicitFlag, double tracking,
                           double characterSpacingPerSize);
// True when tracking x the context's tracking scale lies within
// [-200, 2000]; scaled (when given) receives that product capped at 2000.
bool VKPDFTrackingInRange(VKPDFContext *context, double tracking, double *scaled = nullptr);
// The equality tests, each gated by its bit of the style criteria.
bool VKPDFCharAttributesMatchA(VKPDFContext *context, const VKPDFCharAttributes *a,
                               const VKPDFCharAttributes *b);
bool VKPDFCharAttributesMatchB(VKPDFContext *context, const VKPDFCharAttributes *a,
                               const VKPDFCharAttributes *b);
bool VKPDFCharAttributesMatchC(VKPDFContext *context, const VKPDFCharAttributes *a,
                               const VKPDFCharAttributes *b);
bool VKPDFParaAttributesMatchA(VKPDFContext *context, const VKPDFParaAttributes *a,
                               const VKPDFParaAttributes *b);
bool VKPDFParaAttributesMatchB(VKPDFContext *context, const VKPDFParaAttributes *a,
                               const VKPDFParaAttributes *b);
bool VKPDFTabStopsEqual(const VKData *a, const VKData *b);
// The last character run gets one more character.
void VKPDFExtendLastStyleRun(VKPDFContext *context);
// The run covering the end of the block's closed text gets one more
// character; its position from 1, or 0.
int32_t VKPDFExtendRunAtTextEnd(VKPDFContext *context);
// The run covering the position skips one more character; its position
// from 1, or 0.
int32_t VKPDFSkipStyleRunChar(VKPDFContext *context, int32_t position);
// The character at the position moves into the run of its neighbour at
// the other position (one before or after it) when another run covers
// that one; false when no run covers either.
bool VKPDFMoveCharToNeighbourRun(VKPDFContext *context, int32_t position, int32_t neighbour);
// The character at the position, the first or the last of those its run
// covers, gets a run of its own with a copy of that run's attributes whose
// tracking is the given one (ems); false when it is inside its run or the
// copy cannot be made.
bool VKPDFGiveCharOwnTracking(VKPDFContext *context, int32_t position, double tracking);
// Gives the label the number of a new character record built from the
// label run's text state.
void VKPDFRegisterLabelAttributes(VKPDFContext *context, const VKPDFPageObject *labelRun,
                                  VKPDFListLabel *label);

// The context's character records: a record's number is its index + 1.
// Appends a copy of the record under the next number (keeping its style id);
// the number, or 0 when memory runs out.
int32_t VKPDFAppendCharAttributes(VKPDFContext *context, const VKPDFCharAttributes &record);
// Copies the whole record at index into record; false when there is none.
bool VKPDFCharAttributesAt(VKPDFContext *context, int32_t index, VKPDFCharAttributes *record);
// The values of the record at index, or null when there is none; the number
// and style id fields of what it points at are not the record's.
const VKPDFCharAttributes *VKPDFCharAttributesValues(VKPDFContext *context, int32_t index);
int32_t VKPDFCharAttributesCount(VKPDFContext *context);
// The paragraph records and their count, for the checks of the registered
// records (the style maker walks the records through its own list).
VKPDFParaAttributes *VKPDFParaAttributesList(VKPDFContext *context);
int32_t VKPDFParaAttributesCount(VKPDFContext *context);
// Releases both lists and what their records own.
void VKPDFReleaseTextAttributes(VKPDFContext *context);
