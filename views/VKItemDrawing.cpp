#include "views/VKItemDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/fonts_colours/colours/VKColor.h"
#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/fonts_colours/colours/VKGradientData.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/images/VKImage.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/attributes/VKItemTransparency.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/swatches/VKSwatchRecords.h"
#include "platform/dispatch/MainQueue.h"
#include "views/VKItemPainting.h"

using ardix::platform::CanvasColor;
using ardix::platform::CanvasMatrix;
using ardix::platform::CanvasPath;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Record flag bits of page items.
constexpr uint64_t kPathGeometryFlag = 1ull << 3;
constexpr uint64_t kDrawnThroughContainer = 1ull << 22;
// VKColorSpec flag bits.
constexpr uint32_t kColorBlack = 1u << 8;
// Picture flag bits.
constexpr uint32_t kPictureNoColorize = 1u << 12;
// Stroke types that force round caps: "Canned Dotted" and "Japanese Dots".
constexpr int32_t kRoundCapStrokeTypes[] = {23097, 23103};
// The stored StrokeType value of each stroke-type index.
constexpr int32_t kStrokeTypeValues[] = {23081, 45063, 45062, 45065, 45061, 45064,
                                         45060, 45082, 23096, 23095, 23101, 23100,
                                         23099, 23097, 23098, 23102, 23103, 23082};
// The stored LeftLineEnd / RightLineEnd value of line ends 1 to 11.
constexpr int32_t kLineEndValues[] = {23043, 23044, 23045, 23046, 23047, 23048,
                                      23049, 23050, 23051, 23052, 23053};
// The stored corner option values of corner options 1 to 5.
constexpr int32_t kCornerOptionValues[] = {23061, 23062, 23063, 23064, 23065};
// The depth to which nested contained items are followed.
constexpr int kMaxContainedDepth = 32;

VKDocumentDataRec *dataOf(vkReader::VKDocument *document) {
  return document != nullptr ? document->dataRec : nullptr;
}

const VKAttributeValue *attribute(const VKBinaryDict *attributes, int32_t id, double *number) {
  return attributes != nullptr ? VKGetAttribute(attributes, id, number) : nullptr;
}

// The item's value, else the document default's.
bool numberOf(const VKDocumentDataRec *data, const VKBinaryDict *attributes, int32_t id,
              double *number) {
  if (attribute(attributes, id, number) != nullptr) return true;
  return data != nullptr && attribute(data->graphicDefaults, id, number) != nullptr;
}

double numberOr(const VKDocumentDataRec *data, const VKBinaryDict *attributes, int32_t id,
                double fallback) {
  double value = fallback;
  if (!numberOf(data, attributes, id, &value) || !std::isfinite(value)) return fallback;
  return value;
}

double percentOr100(double value) {
  return value < 0 || !std::isfinite(value) ? 100 : std::min(value, 100.0);
}

bool isNoneColor(const VKObject *color) {
  return color != nullptr &&
         (static_cast<const VKColor *>(color)->colorData.flags & kVKColorFlagNoColor) != 0;
}

double clampPercent(double value) {
  if (!std::isfinite(value)) return 100;
  return std::clamp(value, 0.0, 100.0);
}

// The drop shadow of one group's resolved setting.
void readDropShadow(const VKDropShadowSetting &setting, VKShadowState *shadow) {
  shadow->mode = setting.mode;
  if (setting.mode == 0) return;
  shadow->blendMode = setting.blendMode;
  shadow->effectColorID = setting.effectColor;
  shadow->opacity = clampPercent(setting.opacity);
  shadow->xOffset = std::isfinite(setting.xOffset) ? setting.xOffset : 0;
  shadow->yOffset = std::isfinite(setting.yOffset) ? setting.yOffset : 0;
  shadow->size = std::isfinite(setting.size) ? std::max(0.0, setting.size) : 0;
  shadow->knockedOut = (setting.flags & kVKDropShadowKnockedOut) != 0;
}

// Where an item's gradient runs, as its attributes give it.
struct GradientRun {
  double angle = 0;
  bool placed = false;  // a start point and a length were given
  double start[2] = {};
  double length = 0;
};

// The gradient's angle, and its start point and length where the item gives
// both (else it spreads over what it fills).
GradientRun readGradientRun(const VKDocumentDataRec *data, const VKBinaryDict *attributes,
                            int32_t angleID, int32_t startID, int32_t lengthID) {
  GradientRun run;
  run.angle = numberOr(data, attributes, angleID, 0);
  const VKAttributeValue *start = attribute(attributes, startID, nullptr);
  double length = 0;
  if (start == nullptr || start->type != kVKAttributeTypePoint ||
      attribute(attributes, lengthID, &length) == nullptr || !std::isfinite(length))
    return run;
  run.placed = true;
  run.start[0] = start->value.real;
  run.start[1] = start->second.real;
  run.length = length;
  return run;
}

void applyGradientRun(const GradientRun &run, VKGradientPaint *paint) {
  paint->angle = run.angle;
  paint->percent = 100;
  paint->length = 0;
  if (!run.placed) return;
  paint->start[0] = run.start[0];
  paint->start[1] = run.start[1];
  paint->length = run.length;
}

// What an item's attribute dictionaries, its object style and the
// document's defaults resolve to, before it is laid on the item. Items read
// from the same dictionaries resolve alike, so these are kept for the next.
struct ResolvedLook {
  VKRef<VKObject> fill;  // the resolved colours, null for none
  VKRef<VKObject> stroke;
  VKRef<VKObject> gap;
  double weight = 0;  // as the attributes give it, not below 0
  int32_t alignment = 0;
  double miterLimit = kVKStrokeDefaultMiterLimit;
  int32_t endCap = 0;
  int32_t endJoin = 0;
  bool hasStrokeType = false;
  int32_t strokeType = 0;
  bool hasDashes = false;
  const VKDashes *dashes = nullptr;
  int32_t leftEnd = 0;
  int32_t rightEnd = 0;
  GradientRun fillRun;
  GradientRun strokeRun;
  uint32_t corners = 0;
  double cornerRadii[4] = {};
  bool arrowHeadAlignment = false;
  double leftArrowHeadScale = 0;
  double rightArrowHeadScale = 0;
  VKBlendingSetting blending[4];       // VKBlendingGroup order
  VKDropShadowSetting dropShadows[4];  // VKShadowSlot order
};

// The stroke colour of an item that names none: its parent group's.
VKBinaryDict *parentAttributesOf(const VKPageItemRec &record) {
  return record.parentItem != nullptr ? record.parentItem->record.attributes.get() : nullptr;
}

void resolveLook(vkReader::VKDocument *document, const VKPageItemRec &record,
                 ResolvedLook *resolved) {
  VKDocumentDataRec *data = dataOf(document);
  const VKBinaryDict *attributes = record.attributes.get();
  ResolvedLook &r = *resolved;
  r.fill = VKRef<VKObject>::adopt(
      VKResolveColorAttribute(document, attributes, kFillColorID, kFillTintID));
  // Stroke colour, from the parent group when the item has none. An item
  // that names a stroke colour (the None swatch included) keeps its own
  // choice: a group's stroke does not show on a member told to have none.
  VKColor *strokeColor =
      VKResolveColorAttribute(document, attributes, kStrokeColorID, kStrokeTintID);
  const VKBinaryDict *parentAttributes = parentAttributesOf(record);
  if (strokeColor == nullptr && attribute(attributes, kStrokeColorID, nullptr) == nullptr &&
      parentAttributes != nullptr) {
    strokeColor =
        VKResolveColorAttribute(document, parentAttributes, kStrokeColorID, kStrokeTintID);
  }
  r.stroke = VKRef<VKObject>::adopt(strokeColor);
  r.weight = std::max(numberOr(data, attributes, kStrokeWeightID, 0), 0.0);
  r.alignment = static_cast<int32_t>(numberOr(data, attributes, kStrokeAlignmentID, 0));
  r.gap = VKRef<VKObject>::adopt(
      VKResolveColorAttribute(document, attributes, kGapColorID, kGapTintID));

  const double miter = std::trunc(numberOr(data, attributes, kMiterLimitID, 4.0));
  r.miterLimit = miter <= 0 ? 4.0 : miter;
  r.endCap = static_cast<int32_t>(numberOr(data, attributes, kEndCapID, 0)) & 3;
  r.endJoin = static_cast<int32_t>(numberOr(data, attributes, kEndJoinID, 0)) & 3;

  double strokeType = 0;
  if (numberOf(data, attributes, kStrokeTypeID, &strokeType)) {
    const auto value = static_cast<int32_t>(strokeType);
    r.hasStrokeType = true;
    r.strokeType = VKStrokeTypeIndex(value, false);
    if (value == kStrokeDashed) {
      const VKAttributeValue *dashes = attribute(attributes, kStrokeDashAndGapID, nullptr);
      if (dashes == nullptr && data->graphicDefaults != nullptr)
        dashes = attribute(data->graphicDefaults, kStrokeDashAndGapID, nullptr);
      if (dashes != nullptr && dashes->type == kVKAttributeTypeObject) {
        r.hasDashes = true;
        r.dashes =
            dynamic_cast<const VKDashes *>(static_cast<const VKObject *>(dashes->value.object));
      }
    }
    for (int32_t roundCap : kRoundCapStrokeTypes)
      if (value == roundCap) r.endCap = 1;
  }

  r.leftEnd =
      VKLineEndIndex(static_cast<int32_t>(numberOr(data, attributes, kLeftLineEndID, 0)), false);
  r.rightEnd =
      VKLineEndIndex(static_cast<int32_t>(numberOr(data, attributes, kRightLineEndID, 0)), false);

  r.fillRun = readGradientRun(data, attributes, kGradientFillAngleID, kGradientFillStartID,
                              kGradientFillLengthID);
  r.strokeRun = readGradientRun(data, attributes, kGradientStrokeAngleID, kGradientStrokeStartID,
                                kGradientStrokeLengthID);

  // Corners: missing ones take the top-left corner's values.
  const int32_t topLeft =
      VKCornerOptionIndex(static_cast<int32_t>(numberOr(data, attributes, kCornerOptionID, 0)));
  const int32_t cornerIDs[3] = {kTopRightCornerOptionID, kBottomLeftCornerOptionID,
                                kBottomRightCornerOptionID};
  uint32_t corners = static_cast<uint32_t>(topLeft);
  for (int index = 0; index < 3; ++index) {
    double value = 0;
    const int32_t option = numberOf(data, attributes, cornerIDs[index], &value)
                               ? VKCornerOptionIndex(static_cast<int32_t>(value))
                               : topLeft;
    corners |= static_cast<uint32_t>(option) << (3 * (index + 1));
  }
  r.corners = corners;
  const double radius = numberOr(data, attributes, kCornerRadiusID, 0);
  r.cornerRadii[0] = radius;
  const int32_t radiusIDs[3] = {kTopRightCornerRadiusID, kBottomLeftCornerRadiusID,
                                kBottomRightCornerRadiusID};
  for (int index = 0; index < 3; ++index)
    r.cornerRadii[index + 1] = numberOr(data, attributes, radiusIDs[index], radius);

  r.arrowHeadAlignment =
      (static_cast<int32_t>(numberOr(data, attributes, kArrowHeadAlignmentID, 0)) & 1) != 0;
  r.leftArrowHeadScale = numberOr(data, attributes, kLeftArrowHeadScaleID, 0);
  r.rightArrowHeadScale = numberOr(data, attributes, kRightArrowHeadScaleID, 0);

  // Blending of the four groups and their drop shadows.
  VKTransparencySettings settings;
  VKResolveItemTransparency(data, &record, &settings);
  const int32_t groupOf[4] = {kVKTransparencyObject, kVKTransparencyFill, kVKTransparencyStroke,
                              kVKTransparencyContent};
  const int32_t shadowGroups[4] = {kVKTransparencyObject, kVKTransparencyStroke,
                                   kVKTransparencyFill, kVKTransparencyContent};
  for (int index = 0; index < 4; ++index) {
    r.blending[index] = settings.groups[groupOf[index]].blending;
    r.dropShadows[index] = settings.groups[shadowGroups[index]].dropShadow;
  }
}

// Stores a resolved colour into the plain or gradient slot of its pair.
void storeColor(const VKRef<VKObject> &resolved, VKRef<VKObject> *plain, VKRef<VKObject> *gradient,
                const VKObject **statePlain, VKGradientPaint *stateGradient) {
  if (!resolved) return;
  const auto *color = static_cast<const VKColor *>(resolved.get());
  if ((color->colorData.flags & kVKColorFlagGradient) != 0) {
    *gradient = resolved;
    if (stateGradient != nullptr) stateGradient->color = gradient->get();
  } else {
    *plain = resolved;
    if (statePlain != nullptr) *statePlain = plain->get();
  }
}

// Lays the resolved values on the item, with what is the item's own: its
// kind, its column rule and the colours of its shadows.
void applyLook(vkReader::VKDocument *document, VKPageItem *item, const ResolvedLook &r) {
  VKDocumentDataRec *data = dataOf(document);
  VKItemDrawCache &cache = item->drawCache();
  VKItemAppearance &look = item->appearance();
  VKStrokeState &stroke = look.stroke;
  const VKPageItemRec &record = item->record;

  storeColor(r.fill, &cache.fillColor, &cache.fillGradientColor, &look.fill.color,
             &look.fill.gradient);
  storeColor(r.stroke, &cache.strokeColor, &cache.strokeGradientColor, &stroke.color,
             &stroke.gradient);

  // Weight: a visible stroke colour without a weight strokes at 1. An item
  // without stroke paint (no colour, or the None swatch) has weight 0, so
  // the facades, the JSON and the text inset see no stroke where nothing is
  // drawn, whatever weight its attributes carry.
  double weight = r.weight;
  const VKObject *anyStroke = stroke.color != nullptr ? stroke.color : stroke.gradient.color;
  if (weight <= 0 && anyStroke != nullptr && !isNoneColor(anyStroke)) weight = 1;
  if (anyStroke == nullptr) weight = 0;
  stroke.weight = weight;

  const int32_t kind = record.itemKind;
  if (kind == 0 || kind == 1 || kind == 17) {
    stroke.flags &= ~kVKStrokeClosedKind;
  } else {
    stroke.flags |= kVKStrokeClosedKind;
  }
  stroke.alignment = r.alignment;

  storeColor(r.gap, &cache.gapColor, &cache.gapGradientColor, &stroke.gapColor,
             &stroke.gapGradient);

  stroke.miterLimit = r.miterLimit;
  if (r.hasStrokeType) stroke.strokeType = r.strokeType;
  if (r.hasDashes) stroke.dashes = r.dashes;
  stroke.flags = (stroke.flags & ~(0xFu << kVKStrokeEndCapShift)) |
                 (static_cast<uint32_t>(r.endCap) << kVKStrokeEndCapShift) |
                 (static_cast<uint32_t>(r.endJoin) << kVKStrokeEndJoinShift);
  stroke.flags = (stroke.flags & ~(0xFFu << kVKStrokeLeftLineEndShift)) |
                 (static_cast<uint32_t>(r.leftEnd) << kVKStrokeLeftLineEndShift);
  stroke.flags2 = (stroke.flags2 & ~kVKStrokeRightLineEndMask) | static_cast<uint32_t>(r.rightEnd);

  applyGradientRun(r.fillRun, &look.fill.gradient);
  applyGradientRun(r.strokeRun, &stroke.gradient);

  stroke.flags =
      (stroke.flags & ~(0xFFFu << kVKStrokeCornerShift)) | (r.corners << kVKStrokeCornerShift);
  for (int index = 0; index < 4; ++index) stroke.cornerRadii[index] = r.cornerRadii[index];

  if (r.arrowHeadAlignment) {
    stroke.flags2 |= kVKStrokeArrowHeadAlignment;
  } else {
    stroke.flags2 &= ~kVKStrokeArrowHeadAlignment;
  }
  stroke.leftArrowHeadScale = r.leftArrowHeadScale;
  stroke.rightArrowHeadScale = r.rightArrowHeadScale;

  // The column rule of a frame that overrides it: its swatch at its tint.
  const VKColumnRuleRec &rule = record.textFramePreferences.read().columnRule;
  if (rule.ColumnRuleOverride != 0) {
    storeColor(VKRef<VKObject>::adopt(
                   VKMakeItemColor(document, VKFindColorByID(data, rule.ColumnRuleStrokeColor),
                                   percentOr100(rule.ColumnRuleStrokeTint), 100)),
               &cache.columnRuleColor, &cache.columnRuleGradientColor, nullptr, nullptr);
  }

  for (int index = 0; index < 4; ++index) {
    look.blending[index].blendMode = r.blending[index].blendMode;
    look.blending[index].opacity = clampPercent(r.blending[index].opacity);
  }
  // The shadows come from the settings resolved once (as VKReadItemDropShadow
  // reads them), not from resolving them again for each group.
  for (int index = 0; index < 4; ++index)
    readDropShadow(r.dropShadows[index], &look.shadows[index]);
  VKResolveShadowColors(document, item);
}

}  // namespace

// The last few resolutions and what they were made from. The dictionaries
// are held, so that none of them can go and another take its address while
// the memo lasts; a held dictionary that is changed through VKOwnAttributes
// is copied first, which gives its item another dictionary.
struct VKItemAppearanceScope::Memo {
  // One resolution and what it was made from.
  struct Entry {
    const VKDocumentDataRec *data = nullptr;
    VKRef<VKBinaryDict> attributes;
    VKRef<VKBinaryDict> parentAttributes;
    const VKBinaryDict *graphicDefaults = nullptr;
    int32_t objectStyle = 0;
    ResolvedLook look;

    bool matches(const VKDocumentDataRec *forData, const VKPageItemRec &record) const {
      return attributes && data == forData && attributes.get() == record.attributes.get() &&
             parentAttributes.get() == parentAttributesOf(record) &&
             graphicDefaults == forData->graphicDefaults &&
             objectStyle == record.AppliedObjectStyle;
    }
  };
  // The last few: a group's members often take turns between two
  // dictionaries (a filled shape, a stroked one).
  static constexpr size_t kEntries = 4;
  Entry entries[kEntries];
  size_t next = 0;  // the entry the next new resolution replaces
  int64_t reused = 0;

  const ResolvedLook &lookFor(vkReader::VKDocument *document, const VKPageItemRec &record) {
    VKDocumentDataRec *data = dataOf(document);
    for (const Entry &entry : entries) {
      if (entry.matches(data, record)) {
        ++reused;
        return entry.look;
      }
    }
    Entry &entry = entries[next];
    next = (next + 1) % kEntries;
    entry = Entry();
    resolveLook(document, record, &entry.look);
    entry.data = data;
    entry.attributes = VKRef<VKBinaryDict>::retain(record.attributes.get());
    entry.parentAttributes = VKRef<VKBinaryDict>::retain(parentAttributesOf(record));
    entry.graphicDefaults = data->graphicDefaults;
    entry.objectStyle = record.AppliedObjectStyle;
    return entry.look;
  }
};

namespace {

thread_local VKItemAppearanceScope::Memo *activeMemo = nullptr;

void resolveAppearance(vkReader::VKDocument *document, VKPageItem *item) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || item == nullptr) return;
  VKItemDrawCache &cache = item->drawCache();
  if (cache.appearanceResolved) return;
  const VKPageItemRec &record = item->record;
  if (!record.attributes) {
    cache.appearanceResolved = true;
    return;
  }
  if (activeMemo != nullptr) {
    applyLook(document, item, activeMemo->lookFor(document, record));
  } else {
    ResolvedLook look;
    resolveLook(document, record, &look);
    applyLook(document, item, look);
  }
  // Set last, so that a reader on another thread never sees half a result.
  cache.appearanceResolved = true;
}

VKRect itemBounds(const VKPageItemRec &record) {
  if (record.pathShape) return record.PathBoundingBox;
  return VKRectIsEmpty(&record.rectangle) ? record.geometricBounds : record.rectangle;
}

bool isFiniteRect(const VKRect &rect) {
  return std::isfinite(rect.top) && std::isfinite(rect.left) && std::isfinite(rect.bottom) &&
         std::isfinite(rect.right);
}

bool isFiniteMatrix(const VKMatrix &m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

// The bounds of the path's points (control points included) under a matrix.
VKRect pathHull(const CanvasPath &path, const VKMatrix &m) {
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const CanvasPath::Element &element : path.elements()) {
    const int count = element.kind == CanvasPath::Kind::curveTo ? 3
                      : element.kind == CanvasPath::Kind::close ? 0
                                                                : 1;
    for (int index = 0; index < count; ++index) {
      const double x = m.a * element.points[index].x + m.c * element.points[index].y + m.tx;
      const double y = m.b * element.points[index].x + m.d * element.points[index].y + m.ty;
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  if (!(minX <= maxX) || !(minY <= maxY)) return VKRect{NAN, NAN, NAN, NAN};
  return VKRect{minY, minX, maxY, maxX};
}

}  // namespace

VKMatrix VKEffectiveMatrix(const VKMatrix &matrix) {
  if (matrix.a == 0 && matrix.b == 0 && matrix.c == 0 && matrix.d == 0) {
    return VKMatrix{1, 0, 0, 1, matrix.tx, matrix.ty};
  }
  return matrix;
}

CanvasMatrix VKCanvasMatrixOf(const VKMatrix &m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

bool VKCanvasColorOf(const VKObject *object, CanvasColor *out) {
  const auto *color = static_cast<const VKColor *>(object);
  if (color == nullptr || out == nullptr) return false;
  if (color->nsColor() == nullptr) {
    const VKColor *first = VKFirstGradientStopColor(color->gradient());
    if (first == nullptr || first->nsColor() == nullptr) return false;
    color = first;
  }
  const VKPlatformColor &platform = *color->nsColor();
  auto unit = [](double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; };
  switch (platform.colorSpace()) {
    case VKPlatformColorSpace::calibratedRGB:
      *out = {unit(platform.component(0)), unit(platform.component(1)), unit(platform.component(2)),
              unit(platform.component(3))};
      return true;
    case VKPlatformColorSpace::deviceCMYK: {
      // As PDF viewers show device CMYK: each ink and black take away
      // their share of the light.
      const double black = unit(platform.component(3));
      *out = {(1 - unit(platform.component(0))) * (1 - black),
              (1 - unit(platform.component(1))) * (1 - black),
              (1 - unit(platform.component(2))) * (1 - black), unit(platform.component(4))};
      return true;
    }
    case VKPlatformColorSpace::deviceWhite:
      *out = {unit(platform.component(0)), unit(platform.component(0)), unit(platform.component(0)),
              unit(platform.component(1))};
      return true;
    case VKPlatformColorSpace::custom: {
      const double lab[3] = {platform.component(0), platform.component(1), platform.component(2)};
      uint16_t rgb[3];
      VKLabToRGB16(lab, nullptr, rgb);
      *out = {rgb[0] / 65535.0, rgb[1] / 65535.0, rgb[2] / 65535.0, unit(platform.component(3))};
      return true;
    }
  }
  return false;
}

const VKColor *VKFirstGradientStopColor(const VKArray *stops) {
  if (stops == nullptr || stops->count() == 0) return nullptr;
  const auto *stop = dynamic_cast<const VKGradientData *>(stops->objectAtIndex(0));
  return stop != nullptr ? stop->color.get() : nullptr;
}

int32_t VKStrokeTypeIndex(int32_t value, bool toValue) {
  constexpr int32_t count = sizeof kStrokeTypeValues / sizeof kStrokeTypeValues[0];
  if (toValue) return value >= 0 && value < count ? kStrokeTypeValues[value] : value;
  for (int32_t index = 0; index < count; ++index)
    if (kStrokeTypeValues[index] == value) return index;
  return value;
}

int32_t VKLineEndIndex(int32_t value, bool toValue) {
  constexpr int32_t count = sizeof kLineEndValues / sizeof kLineEndValues[0];
  if (toValue) return value >= 1 && value <= count ? kLineEndValues[value - 1] : 0;
  for (int32_t index = 0; index < count; ++index)
    if (kLineEndValues[index] == value) return index + 1;
  return 0;
}

int32_t VKCornerOptionIndex(int32_t value) {
  for (int32_t index = 0; index < 5; ++index)
    if (kCornerOptionValues[index] == value) return index + 1;
  return 0;
}

VKColor *VKMakeItemColor(vkReader::VKDocument *document, const VKColorData *color, double tint,
                         double opacity) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || color == nullptr) return nullptr;
  const VKColorDataRec &source = color->record;
  if (source.gradientStops && source.gradientStops->count() > 0) {
    if (VKColor *gradient = VKMakeGradientColor(data, &source)) return gradient;
  }
  VKColorDataRec copy = source;
  // A mixed ink shows the colour its inks mix to, which its record does not
  // hold as components. Post-processing mixes only the swatches of documents
  // that list their used swatches, so the mixing is done here as well.
  if ((copy.flags & kVKColorRecordGradient) == 0) VKResolveMixedInkColor(data, &copy);
  const double recordTint = source.tint < 0 || !std::isfinite(source.tint) ? 100 : source.tint;
  tint = clampPercent(recordTint / 100 * clampPercent(tint));
  if (source.baseColorID != 0 && source.baseColorID != source.colorID) {
    if (const VKColorData *base = VKFindColorByID(data, source.baseColorID)) {
      copy = base->record;
      copy.colorID = source.colorID;
      copy.baseColorID = source.baseColorID;
    }
  }
  copy.tint = tint;
  copy.alpha = clampPercent(opacity);
  VKColor *result = VKColor::createFromRecord(copy, 0);
  if (result != nullptr && (result->colorData.flags & kVKColorFlagNoColor) != 0)
    result->colorData.alpha = 0;
  return result;
}

VKColor *VKResolveColorAttribute(vkReader::VKDocument *document, const VKBinaryDict *attributes,
                                 int32_t colorAttributeID, int32_t tintAttributeID) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || attributes == nullptr || data->swatches == nullptr) return nullptr;
  double value = 0;
  if (attribute(attributes, colorAttributeID, &value) == nullptr) return nullptr;
  const auto colorID = static_cast<int32_t>(value);
  if (colorID == data->noneSwatchID || colorID == -3 || colorID == -1) return nullptr;
  const VKColorData *color = VKFindColorByID(data, colorID);
  if (color == nullptr) return nullptr;
  double tint = 100;
  if (attribute(attributes, tintAttributeID, &tint) == nullptr) tint = 100;
  tint = percentOr100(tint);
  const bool strokeColor =
      colorAttributeID == kStrokeColorID || colorAttributeID == kVKUseTextStrokeColor;
  double opacity = 100;
  if (attribute(attributes, strokeColor ? kStrokeOpacity : kFillOpacity, &opacity) == nullptr)
    opacity = 100;
  opacity = percentOr100(opacity);
  double objectOpacity = 100;
  if (attribute(attributes, kObjectOpacity, &objectOpacity) != nullptr) {
    opacity *= objectOpacity < 0 ? 1.0 : clampPercent(objectOpacity) / 100;
  }
  return VKMakeItemColor(document, color, tint, opacity);
}

VKItemAppearanceScope::VKItemAppearanceScope()
    : memo_(std::make_unique<Memo>()), previous_(activeMemo) {
  activeMemo = memo_.get();
}

VKItemAppearanceScope::~VKItemAppearanceScope() { activeMemo = previous_; }

int64_t VKItemAppearanceScope::reusedCount() const { return memo_->reused; }

void VKResolveItemAppearance(vkReader::VKDocument *document, VKPageItem *item) {
  if (dataOf(document) == nullptr || item == nullptr || item->drawCache().appearanceResolved)
    return;
  // One thread resolves at a time: the main thread.
  if (!ardix::platform::MainQueue::isMainThread()) {
    ardix::platform::MainQueue::runSync([&] { resolveAppearance(document, item); });
    if (item->drawCache().appearanceResolved) return;
  }
  resolveAppearance(document, item);
}

void VKReadItemDropShadow(vkReader::VKDocument *document, VKPageItem *item, int32_t group,
                          VKShadowState *shadow) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || item == nullptr || shadow == nullptr || group < 0 ||
      group >= kVKTransparencyGroupCount)
    return;
  // The shadow of the item's transparency settings as a whole (its object
  // style's, else the document's, under the item's own attributes), also
  // when the item names no shadow mode itself: an object style's drop shadow
  // shows on the items that apply the style without repeating it.
  VKTransparencySettings settings;
  VKResolveItemTransparency(data, &item->record, &settings);
  readDropShadow(settings.groups[group].dropShadow, shadow);
}

void VKResolveShadowColor(vkReader::VKDocument *document, VKPageItem *item, VKShadowState *shadow) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || item == nullptr || shadow == nullptr || shadow->mode == 0) return;
  const VKColorData *color = VKFindColorByID(data, shadow->effectColorID);
  if (color == nullptr) return;
  VKColorDataRec copy = color->record;
  if (copy.baseColorID != 0) {
    if (const VKColorData *base = VKFindColorByID(data, copy.baseColorID)) {
      copy.Space = base->record.Space;
      std::memcpy(copy.ColorValue, base->record.ColorValue, sizeof copy.ColorValue);
      copy.colorValueCount = base->record.colorValueCount;
    }
  }
  double fillAlpha = 1;
  if (const auto *fill = static_cast<const VKColor *>(item->drawCache().fillColor.get())) {
    fillAlpha = fill->colorData.alpha;
  }
  copy.alpha = clampPercent(shadow->opacity * fillAlpha);
  copy.tint = 100;
  shadow->color = VKRef<VKObject>::adopt(VKColor::createFromRecord(copy, 0));
}

void VKResolveShadowColors(vkReader::VKDocument *document, VKPageItem *item) {
  if (item == nullptr) return;
  for (VKShadowState &shadow : item->appearance().shadows)
    VKResolveShadowColor(document, item, &shadow);
}

VKCanvasPath VKRotatePath(const VKCanvasPath &path, double degrees) {
  if (!path || !std::isfinite(degrees)) return path;
  if (degrees < 0) degrees += 360;
  const double radians = degrees / kDegreesPerRadian;
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  auto bounds = [](const CanvasPath &p, double *minX, double *minY) {
    *minX = INFINITY;
    *minY = INFINITY;
    for (const CanvasPath::Element &e : p.elements()) {
      const int count = e.kind == CanvasPath::Kind::curveTo ? 3
                        : e.kind == CanvasPath::Kind::close ? 0
                                                            : 1;
      for (int i = 0; i < count; ++i) {
        *minX = std::min(*minX, e.points[i].x);
        *minY = std::min(*minY, e.points[i].y);
      }
    }
  };
  const CanvasPath rotated = path->transformed({cosine, sine, -sine, cosine, 0, 0});
  double oldX, oldY, newX, newY;
  bounds(*path, &oldX, &oldY);
  bounds(rotated, &newX, &newY);
  if (!std::isfinite(oldX) || !std::isfinite(newX)) return rotated;
  const double dx = oldX - newX;
  const double dy = oldY - newY;
  return rotated.transformed({1, 0, 0, 1, dx, dy});
}

VKCanvasPath VKPathFromGeometry(VKPageItem *item, const VKShape *geometry, bool noArrowheads) {
  if (item == nullptr || geometry == nullptr || !geometry->record.paths) return std::nullopt;
  VKStrokeState &stroke = item->appearance().stroke;
  const bool tracking = !noArrowheads && (stroke.leftLineEnd() != 0 || stroke.rightLineEnd() != 0);
  const VKArray *paths = geometry->record.paths.get();
  CanvasPath result;
  VKPathPoint first{}, second{}, secondLast{}, last{};
  bool haveFirst = false;
  for (int64_t index = 0; index < paths->count(); ++index) {
    const auto *path = dynamic_cast<const VKPath *>(paths->objectAtIndex(index));
    if (path == nullptr || !path->record.points) continue;
    VKData *data = path->record.points.get();
    const int64_t count = data->count();
    if (count < 2 || data->length() < count * static_cast<int64_t>(sizeof(VKPathPoint))) continue;
    const auto *points = reinterpret_cast<const VKPathPoint *>(data->bytes());
    result.moveTo(points[0].anchor.x, points[0].anchor.y);
    for (int64_t p = 1; p < count; ++p) {
      const VKPathPoint &previous = points[p - 1];
      const VKPathPoint &point = points[p];
      if (point.flag != 0 || previous.flag != 0) {
        result.curveTo(previous.rightDirection.x, previous.rightDirection.y, point.leftDirection.x,
                       point.leftDirection.y, point.anchor.x, point.anchor.y);
      } else {
        result.lineTo(point.anchor.x, point.anchor.y);
      }
    }
    if ((path->record.flags & kVKPathOpen) == 0) {
      const VKPathPoint &end = points[count - 1];
      if (end.flag != 0) {
        result.curveTo(end.rightDirection.x, end.rightDirection.y, points[0].leftDirection.x,
                       points[0].leftDirection.y, points[0].anchor.x, points[0].anchor.y);
      }
      result.close();
    }
    if (!haveFirst) {
      first = points[0];
      second = points[1];
      haveFirst = true;
    }
    secondLast = points[count - 2];
    last = points[count - 1];
  }
  if (tracking && haveFirst) {
    // atan2 keeps the direction: a leftward end points left; equal points give 0.
    const double leftAngle =
        std::atan2(second.anchor.y - first.anchor.y, second.anchor.x - first.anchor.x) *
        kDegreesPerRadian;
    const double rightAngle =
        std::atan2(secondLast.anchor.y - last.anchor.y, secondLast.anchor.x - last.anchor.x) *
        kDegreesPerRadian;
    stroke.leftArrowHeadAngle = std::isfinite(leftAngle) ? leftAngle : 0;
    stroke.rightArrowHeadAngle = std::isfinite(rightAngle) ? rightAngle : 0;
    if (stroke.leftArrowHeadAngle != 0 && stroke.leftArrowHeadPath)
      stroke.leftArrowHeadPath = VKRotatePath(stroke.leftArrowHeadPath, stroke.leftArrowHeadAngle);
    if (stroke.rightArrowHeadAngle != 0 && stroke.rightArrowHeadPath)
      stroke.rightArrowHeadPath =
          VKRotatePath(stroke.rightArrowHeadPath, stroke.rightArrowHeadAngle);
  }
  if (result.isEmpty()) return std::nullopt;
  return result;
}

void VKBuildItemFramePath(VKPageItem *item, const VKMatrix &pathMatrix) {
  if (item == nullptr) return;
  VKItemAppearance &look = item->appearance();
  const VKPageItemRec &record = item->record;
  look.framePathMatrix = pathMatrix;
  look.isRectangle = (record.itemFlags & kPathGeometryFlag) == 0;
  look.framePath.reset();
  const int32_t shape = record.shapeCode;
  const bool usesGeometry = shape == 1 || shape == 2 || shape < 5 || shape > 8 ||
                            (record.itemFlags & kPathGeometryFlag) != 0;
  if (usesGeometry && record.pathShape && record.pathShape->record.paths) {
    look.framePath = VKPathFromGeometry(item, record.pathShape.get(), false);
  }
  if (!look.framePath) {
    VKRect bounds = record.pathShape ? record.pathShape->record.bounds : VKRect{};
    if (VKRectIsEmpty(&bounds))
      bounds = VKRectIsEmpty(&record.rectangle) ? record.geometricBounds : record.rectangle;
    if (!isFiniteRect(bounds)) return;
    // The rectangle with the stroke state's corners (VKRectPathWithCorners)
    // is the geometry services' VKCornerPath.
    look.framePath = VKCornerPath(VKRectToNSRect(bounds), look.stroke);
  }
  // The path is in item coordinates; a non-identity path matrix moves it.
  if (!VKMatrixIsIdentity(&pathMatrix) && look.framePath) {
    look.framePath = look.framePath->transformed(
        {pathMatrix.a, pathMatrix.b, pathMatrix.c, pathMatrix.d, pathMatrix.tx, pathMatrix.ty});
  }
}

void VKBuildImageClipPath(vkReader::VKDocument *document, VKPageItem *item) {
  if (dataOf(document) == nullptr || item == nullptr) return;
  item->appearance().imageClipPath.reset();
  const VKPageItemRec &record = item->record;
  if ((record.itemFlags & kVKPageItemPictureContainer) == 0 || !record.graphicContent) return;
  // Pictures of this model keep no clipping path of their own.
}

void VKPrepareItemDrawing(vkReader::VKDocument *document, VKPageItem *item) {
  VKDocumentDataRec *data = dataOf(document);
  if (data == nullptr || item == nullptr || item->record.parentSpread == nullptr) return;
  VKPageItemRec &record = item->record;
  const VKSpread *spread = record.parentSpread;
  VKItemAppearance &look = item->appearance();

  // Item matrix: the item's own, after its groups', then the spread's.
  VKMatrix matrix = VKEffectiveMatrix(record.ItemTransform);
  matrix.ty += item->drawCache().pageOriginExtra;
  const VKMatrix group = VKEffectiveMatrix(record.groupTransform.read().matrix);
  if (!VKMatrixIsIdentity(&group)) VKMatrixConcat(&group, &matrix, &matrix);
  if (!isFiniteMatrix(matrix)) matrix = VKMatrix{};
  look.itemMatrix = matrix;
  look.rotationMatrix = VKMatrix{matrix.a, matrix.b, matrix.c, matrix.d, 0, 0};

  if (!item->drawCache().appearanceResolved) VKResolveItemAppearance(document, item);
  // The frame path stays in the item's own coordinates (the identity path
  // matrix): the box view stands at the item box and lays the rotation
  // matrix on the path when it draws, so a page matrix with the spread's
  // view offset laid on here as well would place the item twice.
  VKBuildItemFramePath(item, VKMatrix{});

  // Item box: the frame path (else the bounds) in spread coordinates, then in
  // the spread-layer view. Curves count with their control points, so the
  // box holds the whole shape.
  const VKMatrix spreadMatrix = VKEffectiveMatrix(spread->record.ItemTransform);
  VKMatrix toSpread;
  VKMatrixConcat(&spreadMatrix, &matrix, &toSpread);
  VKRect box = itemBounds(record);
  if (look.framePath && !look.framePath->isEmpty()) {
    box = pathHull(*look.framePath, toSpread);
  } else {
    VKMatrixApplyToRect(&toSpread, &box, true);
  }
  if (isFiniteRect(box)) {
    look.itemBox = {box.left - spread->viewOffsetX(),
                    box.top - spread->viewOffsetY() - spread->viewRect.y, box.right - box.left,
                    box.bottom - box.top};
  } else {
    look.itemBox = {NAN, NAN, NAN, NAN};
  }
  VKComputeItemDrawBounds(&look);
  VKBuildImageClipPath(document, item);
}

namespace {

// The JPEG a picture's image data decodes from, where it has one and that
// data is still the scratch-file bytes it was recorded with (not bytes put
// in its place since).
VKRef<VKData> drawnJPEGOf(const VKPicBoxRec &picture) {
  if (picture.drawnJPEG.empty() ||
      (picture.spilledImageData.empty() && !picture.pendingImageData) ||
      (picture.imageData && picture.imageData->length() > 0))
    return {};
  return VKPictureDrawnJPEG(picture);
}

}  // namespace

VKImage *VKPageItemImage(vkReader::VKDocument *document, VKPageItem *item, VKImageDrawInfo *info,
                         int32_t force) {
  if (item == nullptr) return nullptr;
  VKItemDrawCache &cache = item->drawCache();
  if (cache.image) {
    if (info != nullptr) *info = cache.imageInfo;
    return static_cast<VKImage *>(cache.image.get());
  }
  VKDocumentDataRec *data = dataOf(document);
  VKPageItemRec &record = item->record;
  if (data == nullptr || (record.itemFlags & kVKPageItemPictureContainer) == 0 ||
      !record.graphicContent)
    return nullptr;
  const VKPicBoxRec *picture = &record.graphicContent->record;
  VKRef<VKPicBox> pictureBox = record.graphicContent;
  // A picture whose present flag is clear is still drawn when it holds image
  // data: only some readers (IDML, InDesign, PDF) set the flag, and the
  // QuarkXPress, Publisher, Illustrator and Photoshop readers keep the
  // pictures they read without it.
  if ((picture->flags & kVKPicBoxVisible) == 0 && force == 0 && !VKPictureHasImageData(*picture)) {
    return nullptr;
  }
  VKMatrix imageMatrix = VKEffectiveMatrix(picture->ItemTransform);
  // A picture drawn from its JPEG at smaller sizes does not read its
  // full-size image data until it is needed.
  VKRef<VKData> jpeg = drawnJPEGOf(*picture);
  VKRef<VKData> held = jpeg ? VKRef<VKData>() : VKPictureImageData(*picture);
  const VKData *bytes = held.get();
  if (!jpeg && (bytes == nullptr || bytes->length() == 0)) {
    // The picture of the first contained item.
    const VKArray *contained = record.childItems.get();
    const auto *child = contained != nullptr && contained->count() > 0
                            ? dynamic_cast<const VKPageItem *>(contained->objectAtIndex(0))
                            : nullptr;
    if (child == nullptr || !child->record.graphicContent) return nullptr;
    const VKPicBoxRec *inner = &child->record.graphicContent->record;
    if (!VKPictureHasImageData(*inner) || VKRectIsEmpty(&inner->contentBounds)) return nullptr;
    jpeg = drawnJPEGOf(*inner);
    held = jpeg ? VKRef<VKData>() : VKPictureImageData(*inner);
    if (!held && !jpeg) return nullptr;
    picture = inner;
    pictureBox = child->record.graphicContent;
    bytes = held.get();
    const VKMatrix innerMatrix = VKEffectiveMatrix(inner->ItemTransform);
    const VKMatrix childMatrix = VKEffectiveMatrix(child->record.ItemTransform);
    VKMatrixConcat(&childMatrix, &innerMatrix, &imageMatrix);
  } else if ((record.itemFlags & kDrawnThroughContainer) != 0 &&
             (record.itemFlags & (1ull << 23)) == 0) {
    return nullptr;
  }

  VKImage *image = nullptr;
  bool colorized = false;
  if (picture->attributes && (picture->flags & kPictureNoColorize) == 0) {
    if (VKColor *color = VKResolveColorAttribute(document, picture->attributes.get(), kFillColorID,
                                                 kFillTintID)) {
      const uint32_t flags = color->colorData.flags;
      if ((flags & (kColorBlack | kVKColorFlagNoColor | kVKColorFlagGradient)) == 0) {
        CanvasColor rgb;
        if (VKCanvasColorOf(color, &rgb)) {
          const uint16_t tint[3] = {static_cast<uint16_t>(rgb.red * 65535),
                                    static_cast<uint16_t>(rgb.green * 65535),
                                    static_cast<uint16_t>(rgb.blue * 65535)};
          if (jpeg) {
            held = VKPictureImageData(*picture);
            bytes = held.get();
          }
          if (bytes != nullptr) {
            image = new VKImage(const_cast<VKData *>(bytes)->bytes(), bytes->length(), tint);
            colorized = true;
          }
        }
      }
      color->release();
    }
  }
  // A plain picture keeps its bytes, to be read at the size it is drawn at;
  // bytes a picture keeps in the scratch file are read from there again
  // when needed rather than held beside the pixels drawn.
  if (image == nullptr && jpeg) {
    const VKImageInfo &pixels = picture->imageInfo;
    image =
        new VKImage([pictureBox] { return VKPictureImageData(pictureBox->record); },
                    std::move(jpeg), pixels.pixelWidth, pixels.pixelHeight, pixels.channelCount);
  } else if (image == nullptr) {
    image = new VKImage(held, [pictureBox] { return VKPictureImageData(pictureBox->record); });
  }
  cache.image = VKRef<VKObject>::adopt(image);

  VKImageDrawInfo drawInfo;
  drawInfo.pictureBounds = picture->contentBounds;
  drawInfo.imageMatrix = imageMatrix;
  drawInfo.xOffset = picture->horizontalOffset;
  drawInfo.yOffset = picture->verticalOffset;
  drawInfo.xScale = picture->horizontalScale;
  drawInfo.yScale = picture->verticalScale;
  drawInfo.rotationAngle = picture->rotation;
  drawInfo.skewAngle = picture->skew;
  drawInfo.bitsPerComponent = picture->imageInfo.bitsPerChannel;
  // Blending: the item's content group, then the picture's own settings.
  // The picture is the content of its frame, so the content transparency
  // (the settings of the item's object style, else the document's, under
  // the item's own attributes) is what it is drawn with, rather than a
  // difference of the object group from its reference: the fill and stroke
  // colours carry the object group's opacity already.
  VKTransparencySettings settings;
  VKResolveItemTransparency(data, &record, &settings);
  const VKBlendingSetting &content = settings.groups[kVKTransparencyContent].blending;
  drawInfo.blendMode = content.blendMode;
  drawInfo.opacity = content.opacity > 0 ? clampPercent(content.opacity) : 100;
  VKTransparencySettings own;
  VKResolvePictureTransparency(data, picture, &own);
  const VKBlendingSetting &pictureBlending = own.groups[kVKTransparencyObject].blending;
  if (pictureBlending.blendMode !=
      data->defaultTransparency.groups[kVKTransparencyObject].blending.blendMode)
    drawInfo.blendMode = pictureBlending.blendMode;
  if (pictureBlending.opacity !=
      data->defaultTransparency.groups[kVKTransparencyObject].blending.opacity)
    drawInfo.opacity = clampPercent(drawInfo.opacity * clampPercent(pictureBlending.opacity) / 100);
  uint8_t flags = 0;
  if ((picture->flags & 1u) != 0) flags |= 1;
  if ((picture->flipBits & 1u) != 0) flags |= 2;
  if ((picture->flipBits & 2u) != 0) flags |= 4;
  if ((picture->flags & kVKPicBoxVisible) != 0) flags |= 8;
  if ((picture->flags & (1u << 6)) != 0) flags |= 16;
  if (picture->imageInfo.colorMode != 0) flags |= 32;
  // A bilevel picture is drawn darkening what lies under it, so that its
  // white stays clear; colourised, its white is clear already and its ink
  // covers what lies under it, as a stencil's paint does.
  if ((flags & 32) != 0 && picture->imageInfo.bitsPerChannel <= 2 && !colorized) flags |= 64;
  drawInfo.flags = flags;
  cache.imageInfo = drawInfo;
  if (info != nullptr) *info = drawInfo;
  return image;
}
