#pragma once

// The records the object tree walk of the Affinity reader collects and its
// model builder turns into spreads, page items, swatches and stories. The
// lists are vectors of records that hold their objects by reference, so a
// record moved into a list takes what it points to along, and releasing a
// record is resetting it.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKShape.h"

// A colour as the walk collects it.
struct AFPColorRecord {
  enum : uint8_t {
    kRegistered = 1u << 0,  // "Colr": looked up by name, not through the cache
    kValuesRead = 1u << 1,
    kSpot = 1u << 3,
    kNone = 1u << 5,
    kTintGiven = 1u << 6,
  };
  uint32_t key = 0;    // reference key
  uint32_t model = 0;  // RGBA, CMYK, GRAY, HSLA, LABA, Pant; 0 none yet
  VKRef<VKString> name;
  uint8_t values[20] = {};  // as stored
  double tint = 0;
  uint8_t flags = 0;
};

struct AFPLineStyle {
  uint32_t key = 0;
  double weight = 0;      // file units
  uint8_t data[15] = {};  // miter limit (double) at 2, cap code at 10, join code at 11
};

struct AFPCharacterAttributes {
  int32_t end = 0;
  double size = 0;  // file units
  uint8_t capitalization = 0;
};

struct AFPParagraphAttributes {
  int32_t end = 0;
  double doubles[21] = {};
  int32_t ints[18] = {};
};

struct AFPTextRecord {
  std::vector<AFPCharacterAttributes> characterAttributes;  // empty: no list
  std::vector<AFPParagraphAttributes> paragraphAttributes;
  int32_t expectedPieces = 0;
  int32_t pieces = 0;
  VKRef<VKString> text;
  double frameBounds[4] = {};  // left, top, right, bottom
  int32_t columnCount = 0;
  double gutter = 0;
  bool placeholder = false;
};

struct AFPItemRecord {
  enum : uint8_t {
    kTransform = 1u << 0,
    kEllipse = 1u << 1,
    kPlaceholderImage = 1u << 2,
    kRelativePath = 1u << 3,
    kIsVF = 1u << 4,
    kFillGiven = 1u << 5,
    kLineGiven = 1u << 6,
  };
  int32_t open = 0;
  uint32_t tag = 0;
  double shapeBounds[4] = {};  // left, top, right, bottom
  double transform[6] = {};    // a, b, tx, c, d, ty
  double curveBounds[4] = {};
  bool curveBoundsGiven = false;
  VKRef<VKShape> shape;
  AFPColorRecord fill;
  AFPColorRecord line;
  AFPLineStyle lineStyle;
  AFPTextRecord text;
  VKRef<VKString> filePath;
  uint32_t fileType = 0;
  uint8_t flags = 0;
};

struct AFPSpreadRecord {
  enum : uint16_t {
    kDocument = 1u << 0,
    kFacingPages = 1u << 2,
    kDescribed = 1u << 8,
    kTextFrameTransform = 1u << 9,
  };
  uint16_t flags = 0;
  double textFrameTransform[6] = {};
  std::vector<uint32_t> children;  // one value per "Chld"
  std::vector<AFPItemRecord> items;
};
