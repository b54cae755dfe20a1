/*
 * Translates enumerated settings between the model's small codes and the ids or four-character
 * codes of their source. Most settings have a table of code and id pairs that is searched from the
 * top, by the normalisers in either column and by the reverse functions by code, so row order
 * decides which id a shared code gives. Settings whose ids run in step with their codes use
 * arithmetic instead. Only the measurement units look beyond their arguments, asking for the
 * application's locale to choose a default.
 */
#include "engine/model/enumerations/VKEnumNormalizers.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <span>

#include "engine/foundation/io/VKSystemEnvironment.h"
#include "engine/model/defaults/VKAppRegion.h"

namespace {

struct CodeForID {
  int32_t code;
  int32_t id;
};

// Packs four characters with the first in the high byte: "off " becomes 0x6F666620. The casts
// through uint8_t keep a negative char from spreading its sign over the higher bytes, and the
// array type accepts only literals of four characters.
constexpr uint32_t fourCharCode(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
         static_cast<uint8_t>(text[3]);
}

// The code of an accepted id, the code itself when a row gives it, else the
// default.
int32_t normalize(int32_t code, std::span<const CodeForID> rows, int32_t fallback) {
  for (const CodeForID &row : rows) {
    // Both columns are tested row by row, so a number must not be the id of one row and the code
    // of another, or the earlier row would win.
    if (row.id == code || row.code == code) return row.code;
  }
  return fallback;
}

// The id of the first row giving the code, else the default.
int32_t enumID(int32_t code, std::span<const CodeForID> rows, int32_t fallback) {
  for (const CodeForID &row : rows) {
    if (row.code == code) return row.id;
  }
  return fallback;
}

// A run of codes from first, one per id from firstID.
int32_t normalizeRun(int32_t code, int32_t first, int32_t last, int32_t firstID) {
  if (code >= first && code <= last) return code;
  // Both ranges include their ends. Arrow heads 1 to 11 from 23043 give a last id of 23053, and id
  // 23045 becomes 1 + 2 = 3.
  int32_t lastID = firstID + (last - first);
  if (code >= firstID && code <= lastID) return first + (code - firstID);
  return 0;
}

// The last two ids are out of step with their codes (4 is 87559, 5 is 87558), so normalizeRun
// cannot serve here.
constexpr CodeForID kBehaviorEvents[] = {
    {1, 87554}, {2, 87556}, {3, 87557}, {4, 87559}, {5, 87558}};

// Code 1 has no row because it is the default: VKNormalizeColorPolicy returns it as the fallback,
// and VKColorPolicyCode answers it with 'pres'.
constexpr CodeForID kColorPolicies[] = {
    {0, static_cast<int32_t>(fourCharCode("off "))},
    {2, static_cast<int32_t>(fourCharCode("conv"))},
    {3, static_cast<int32_t>(fourCharCode("pdil"))},
};

constexpr CodeForID kNumberingStyles[] = {
    {0, 51720}, {1, 51721}, {2, 51725},  {3, 51726},   {5, 51722},   {6, 51796},   {7, 51799},
    {8, 51798}, {9, 51797}, {10, 51800}, {11, 331590}, {12, 331591}, {13, 331592}, {14, 331593},
};

// Three ids share code 0. The row with 4609 must stay first, since enumID takes the first match
// and would otherwise give another id for points.
constexpr CodeForID kMeasurementUnits[] = {
    {0, 4609}, {0, 4619}, {0, 12},   {1, 4610}, {2, 4611}, {3, 4612},
    {4, 4613}, {5, 4614}, {6, 4615}, {7, 4620}, {8, 4618},
};

constexpr CodeForID kLinkInfoFields[] = {
    {16, 6007},  {17, 6008},  {18, 6009},  {21, 6010},  {22, 6011},  {19, 6012},  {35, 6013},
    {20, 6014},  {36, 6015},  {23, 6016},  {24, 6017},  {34, 6018},  {25, 6019},  {26, 6020},
    {27, 6021},  {28, 6022},  {29, 6023},  {0, 35940},  {30, 35941}, {2, 35942},  {4, 35943},
    {1, 35944},  {3, 35945},  {5, 35949},  {6, 35950},  {31, 35951}, {7, 35952},  {8, 35953},
    {10, 35954}, {33, 35955}, {32, 35956}, {37, 35957}, {40, 35958}, {14, 35959}, {39, 35960},
    {41, 35961}, {15, 35962}, {42, 35963}, {38, 35964}, {11, 35965}, {9, 35966},  {12, 35967},
    {13, 35968}, {43, 35975}, {44, 35976}, {45, 35977}, {46, 35978}, {47, 35979}, {48, 35980},
    {49, 35981}, {50, 35982}, {51, 35983}, {52, 35984}, {53, 35985}, {54, 35989}, {55, 35990},
    {56, 35991}, {57, 35992}, {58, 35993}, {59, 88599}, {60, 88600},
};
constexpr int32_t kLastLinkInfoField = 60;

constexpr CodeForID kPageNumberStyles[] = {
    {0, 19478},   {1, 19479},  {2, 19480},  {3, 19481},  {5, 19474},
    {6, 19475},   {7, 19476},  {8, 331601}, {9, 331602}, {10, 331603},
    {11, 331604}, {12, 19482}, {13, 19483}, {14, 19484}, {15, 19485},
};

// Code 1 has no row; it is the fallback, so 20 gives 0, 60 gives 2 and everything else apart from
// 0 and 2 gives 1.
constexpr CodeForID kTransitionDurations[] = {{0, 20}, {2, 60}};

// Shares ids with kPageNumberStyles but numbers them differently: 19478 is 2 here and 0 there, so
// the two tables cannot be merged.
constexpr CodeForID kVariableNumberFormats[] = {
    {1, 19477}, {2, 19478}, {3, 19479}, {4, 19480}, {5, 19481},
    {6, 19474}, {7, 19483}, {8, 19482}, {9, 19475}, {10, 19476},
};

constexpr CodeForID kTextVariableTypes[] = {
    {1, 51878}, {2, 51880}, {3, 51881}, {4, 51873},  {5, 51884},  {6, 51883},
    {7, 51885}, {8, 51882}, {9, 51893}, {10, 51894}, {11, 51904},
};

// Neither kNumberingStyles nor kPageNumberStyles has a row for 4. It passes through the
// normalisers as their fallback, and on the way back gets the default id, 51719 or 19477.
constexpr int32_t kArabicCode = 4;
constexpr int32_t kMillimetersCode = 4;

struct BehaviorName {
  int32_t kind;
  const char *elementName;
  const char *displayName;
};

// Element and display names are listed separately because one does not follow from the other:
// MovieBehavior shows as "Video" and GotoAnchorBehavior as "Go To Destination".
constexpr BehaviorName kBehaviorNames[] = {
    {87572, "GotoFirstPageBehavior", "Go To First Page"},
    {87577, "GotoLastPageBehavior", "Go To Last Page"},
    {87578, "GotoNextPageBehavior", "Go To Next Page"},
    {87579, "GotoPreviousPageBehavior", "Go To Previous Page"},
    {87586, "GotoURLBehavior", "Go To URL"},
    {87596, "MovieBehavior", "Video"},
    {87604, "ShowHideFieldsBehavior", "Show/Hide Fields"},
    {87632, "ClearFormBehavior", "Clear Form"},
    {87642, "SubmitFormBehavior", "Submit Form"},
    {87652, "OpenFileBehavior", "Open File"},
    {87660, "AnimationBehavior", "Animation"},
    {87661, "GotoStateBehavior", "Go To State"},
    {87677, "GotoNextStateBehavior", "Go To Next State"},
    {87680, "GotoPreviousStateBehavior", "Go To Previous State"},
    {87774, "GotoPageBehavior", "Go To Page"},
    {87792, "GotoAnchorBehavior", "Go To Destination"},
    {87807, "GotoPreviousViewBehavior", "Go To Previous View"},
    {87811, "GotoNextViewBehavior", "Go To Next View"},
    {87818, "ViewZoomBehavior", "View Zoom"},
    {87836, "SoundBehavior", "Sound"},
    {87841, "PrintFormBehavior", "Print Form"},
};

struct IndexGroupOffset {
  const char *name;
  int32_t offset;
};

constexpr IndexGroupOffset kIndexGroupOffsets[] = {
    {"kIndexGroup_Alphabet", 1}, {"kWRIndexGroup_CyrillicAlphabet", 16},
    {"kIndexGroup_Kana", 22},    {"kIndexGroup_Korean", 20},
    {"kIndexGroup_Chinese", 26},
};

}  // namespace

int32_t VKNormalizeArrowHead(int32_t code) { return normalizeRun(code, 1, 11, 23043); }

int32_t VKNormalizeBehaviorEvent(int32_t code) { return normalize(code, kBehaviorEvents, 0); }

int32_t VKNormalizeBlendingSpace(int32_t code) { return code == 1 || code == 2 ? code : 3; }

int32_t VKNormalizeLetterCase(int32_t code) { return normalizeRun(code, 1, 4, 51917); }

int32_t VKNormalizeColorPolicy(int32_t code) { return normalize(code, kColorPolicies, 1); }

int32_t VKNormalizeCornerOption(int32_t code) { return normalizeRun(code, 1, 5, 23061); }

int32_t VKNormalizeNumberingStyle(int32_t code) {
  return normalize(code, kNumberingStyles, kArabicCode);
}

int32_t VKNormalizeMeasurementUnits(int32_t code, int32_t regionCode) {
  const std::optional<bool> metric = VKAppLocaleUsesMetricUnits();
  // A known locale decides alone; the region code counts only when the optional is empty. Then -1
  // and 0 give points and 14 gives millimetres. The choice matters only for codes that match no
  // row.
  const bool millimetres = metric ? *metric : regionCode != -1 && regionCode != 0;
  const int32_t fallback = millimetres ? kMillimetersCode : 0;
  return normalize(code, kMeasurementUnits, fallback);
}

int32_t VKNormalizeLinkInfoField(int32_t code) {
  // Table codes pass straight through, which leaves the search to the ids: 6007, for example,
  // gives 16.
  if (code >= 0 && code <= kLastLinkInfoField) return code;
  return normalize(code, kLinkInfoFields, 0);
}

int32_t VKNormalizePageNumberStyle(int32_t code) {
  return normalize(code, kPageNumberStyles, kArabicCode);
}

int32_t VKNormalizeTransitionDuration(int32_t code) {
  return normalize(code, kTransitionDurations, 1);
}

int32_t VKNormalizeTransitionType(int32_t code) { return normalizeRun(code, 1, 13, 132552); }

int32_t VKNormalizeVariableNumberFormat(int32_t code) {
  return normalize(code, kVariableNumberFormats, 0);
}

int32_t VKNormalizeTextVariableType(int32_t code) { return normalize(code, kTextVariableTypes, 0); }

// Other resolutions share index 0 with 72, so 200 dpi comes back from VKImageResolutionFromIndex
// as 72.
int32_t VKImageResolutionIndex(int32_t dpi) {
  switch (dpi) {
    case 96:
      return 1;
    case 144:
      return 2;
    case 150:
      return 3;
    case 300:
      return 4;
    default:
      return 0;
  }
}

int32_t VKRenderingIntentIndex(int32_t intent) {
  // The shift by one frees index 0 for intents outside 0 to 3: intent 2 becomes 3 and returns as
  // 2, while -1 becomes 0 and returns as -1.
  return intent >= 0 && intent <= 3 ? intent + 1 : 0;
}

int32_t VKRenderingIntentFromIndex(int32_t index) {
  return index >= 1 && index <= 4 ? index - 1 : -1;
}

int32_t VKNumberingStyleEnumID(int32_t code) { return enumID(code, kNumberingStyles, 51719); }

int32_t VKPageNumberStyleEnumID(int32_t code) { return enumID(code, kPageNumberStyles, 19477); }

int32_t VKTextVariableTypeEnumID(int32_t code) { return enumID(code, kTextVariableTypes, 51875); }

int32_t VKMeasurementUnitsEnumID(int32_t code, int32_t regionCode) {
  // In the table 12 is an id, not a code, so enumID would miss it and fall back on a default that
  // varies with the locale. VKMeasurementUnitsFromIndex relies on this case for Pixels.
  if (code == 12) return 4609;
  const std::optional<bool> metric = VKAppLocaleUsesMetricUnits();
  const bool millimetres = metric ? *metric : regionCode != 0;
  return enumID(code, kMeasurementUnits, millimetres ? 4613 : 4609);
}

uint32_t VKColorPolicyCode(int32_t code) {
  return static_cast<uint32_t>(
      enumID(code, kColorPolicies, static_cast<int32_t>(fourCharCode("pres"))));
}

// Both outputs are written before the search starts, so neither pointer may be null.
void VKBehaviorNames(int32_t kind, const char **elementName, const char **displayName) {
  *elementName = "";
  *displayName = "";
  for (const BehaviorName &row : kBehaviorNames) {
    if (row.kind == kind) {
      *elementName = row.elementName;
      *displayName = row.displayName;
      return;
    }
  }
}

// Names must match whole and in case. With base 100, "kIndexGroup_Kana" gives 122; the 0 for an
// unknown name does not include the base.
int32_t VKIndexGroupHeaderType(const char *groupName, int32_t base) {
  if (groupName == nullptr) return 0;
  for (const IndexGroupOffset &row : kIndexGroupOffsets) {
    if (std::strcmp(row.name, groupName) == 0) return base + row.offset;
  }
  return 0;
}
