// The Publisher shape reader: a page object and its drawing shape become a
// box with kind, frame, rotation, line, fill, gradient, shadow, picture,
// crops and outline; groups bring their members.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/bytes/VKByteOrder.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/MSPubShapeReader.h"
#include "engine/readers/publisher/PubImageLoader.h"
#include "engine/readers/publisher/PubPageObject.h"
#include "engine/readers/publisher/PubRecord.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/EscherRecords.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/MSP_VKTextStory.h"
#include "engine/readers/publisher/model/PubPropertyTable.h"

using namespace vkPublisherBoxSetting;
using namespace vkPublisherDrawingProperty;
using namespace vkPublisherStyleAttribute;

namespace {

// One whole unit in 16.16 fixed point. Rotations, angles, crops and opacities are divided by it,
// so a stored 2949120 is 45.
constexpr double kFixed = 65536.0;
// A line width of 12700 is one point. That is also the fallback readShape uses, so a shape with no
// stored width gets a one-point line.
constexpr double kLineUnitsPerPoint = 12700.0;
// In inches, like the box frame, so it stands in for a stored inset only after that has been
// divided by unitsPerInch.
constexpr double kDefaultInset = 0.04;
// The geometry space's default extent: an inch in drawing units.
constexpr auto kGeometryDefault = static_cast<int32_t>(PubRecord::kUnitsPerInch);
// Serves both as a stored value and as the fallback for fill colours, so an absent fill colour and
// a stored -1 take the same path.
constexpr int32_t kNoColour = -1;
// Below this a 32-bit vertex coordinate is no coordinate.
constexpr int64_t kSmallestCoordinate = -2147418112;

// Bits of the line, fill and shadow flag properties.
constexpr int32_t kLineDrawnBit = 0x8;
// The fallback for missing fill flags, 0x10, has this bit set, so a shape counts as filled unless
// its flags say otherwise.
constexpr int32_t kFilledBit = 0x10;
constexpr int32_t kShadowShownBit = 0x2;

// A borrowed view of a shape's property table. The table may be null: has() is then false, value()
// gives the fallback and data() gives null, so callers need no check of their own.
struct Properties {
  const PubPropertyTable *table;
  bool has(int32_t id) const { return table != nullptr && table->has(id); }
  int32_t value(int32_t id, int32_t fallback) const {
    return table != nullptr ? table->intValue(id, fallback) : fallback;
  }
  // Null also when the stored object is of another type. The pointer stays the table's, so callers
  // must not release it.
  VKData *data(int32_t id) const {
    return table != nullptr ? dynamic_cast<VKData *>(table->objectValue(id, nullptr)) : nullptr;
  }
};

// The kind a shape type gives of itself; 0 for the types drawn from their
// vertices or from a preset outline.
int32_t ownKind(int32_t type) {
  // 0 means "no kind of its own" to both callers, so a kind returned from here must not be 0.
  switch (type) {
    case kEscherGroupShape:
      return MSP_VKBox::kGroupKind;
    case 1:
      return MSP_VKBox::kRectangle;
    case 2:
      return MSP_VKBox::kRoundedRectangle;
    case 3:
      return MSP_VKBox::kEllipse;
    case 13:
    case 14:
    case 20:
      return MSP_VKBox::kLine;
    case 24:
    case 144:
    case 145:
    case 172:
    case 173:
    case 201:
    case 202:
    case 303:
      return MSP_VKBox::kText;
    default:
      return 0;
  }
}

// The type's own kind wins over vertices. Type 4 gives kOutline without vertices and kRectangle
// with them; readShape later turns any shape that has vertices into kOutline.
int32_t kindForType(int32_t type, bool hasVertices) {
  if (const int32_t kind = ownKind(type)) return kind;
  return hasVertices ? MSP_VKBox::kRectangle : MSP_VKBox::kOutline;
}

// When this is false and there are no vertices, readShape draws a preset outline.
bool hasOwnKind(int32_t type) { return ownKind(type) != 0; }

// A new gradient colour (count 1) with the two stops.
MSP_VKColor *twoStopGradient(MSP_VKColor *fore, MSP_VKColor *back) {
  // The caller owns the result and still holds its own references to both stops, which readShape
  // drops right afterwards.
  auto *gradient = new MSP_VKColor();
  gradient->addGradientStop(fore);
  if (back != nullptr) gradient->addGradientStop(back);
  return gradient;
}

// Matches on whole degrees without the sign, so 45.9 and -45 both fall under 45. A property of
// 5898240 is 90 degrees and gives 180, or 0 with a focus. Angles outside the four cases come back
// unchanged, sign included.
double gradientAngle(int32_t property, bool focus) {
  const double a = property / kFixed;
  switch (static_cast<int64_t>(std::trunc(std::fabs(a)))) {
    case 0:
      return focus ? -90 : 90;
    case 45:
      return focus ? 45 : -135;
    case 90:
      return focus ? 0 : 180;
    case 135:
      return focus ? -45 : 135;
    default:
      return a;
  }
}

// The name a property gives (a colour's, a font's): 8-bit text from its
// UTF-16 bytes; null when empty.
VKString *propertyName(MSPubReader *reader, VKData *data) {
  // Fewer than two bytes cannot hold one UTF-16 unit.
  if (data == nullptr || data->length() < 2) return nullptr;
  PubText *units = reader->fields().uniStringFromData(data);
  auto *text = new VKString("");
  units->copyLowBytesTo(text);
  units->release();
  // Empty text becomes null, so callers have one test for "no name". A text that is returned
  // belongs to the caller.
  if (text->length() == 0) VKReleaseAndNull(&text);
  return text;
}

// The name is needed only during the call and is released here; the colour is the caller's to
// release. A null or empty name reaches makeColour as null.
MSP_VKColor *makeNamedColour(MSPubReader *reader, int32_t value, VKData *name, int32_t a,
                             int32_t b) {
  VKString *text = propertyName(reader, name);
  MSP_VKColor *colour = reader->colourReader().makeColour(value, text, a, b);
  VKReleaseAndNull(&text);
  return colour;
}

}  // namespace

// The shorter side of the frame in inches, halved for types 172 and 173, which readShape also
// tilts by 12 degrees. A 4 by 1 frame gives 1, or 0.5 for type 172. Taking the shorter side makes
// the result the same before and after turnFrameQuarter swaps the axes.
double MSPubShapeReader::wordArtSide(const double frame[4], int32_t shapeType) {
  const double side = std::min(frame[2], frame[3]);
  return shapeType == 172 || shapeType == 173 ? side / 2 : side;
}

// Half the side in points, at 72 to the inch: a side of 1 gives size 36, and 18 for type 172.
double MSPubShapeReader::wordArtSize(const double frame[4], int32_t shapeType) {
  return 72 * wordArtSide(frame, shapeType) / 2;
}

// Puts the text into a new story with a single character run and stretches that run through style
// attributes until it fills the box. The style must already carry its font and size, because the
// text is measured with them, and the box must already have its final frame.
void MSPubShapeReader::makeWordArtText(MSP_VKBox *box, MSP_VKStyle *style, const PubText *text,
                                       double side) {
  if (box == nullptr || style == nullptr || text == nullptr) return;
  const int64_t n = text->length();
  // Text without units leaves the box with no story and its wrap setting untouched.
  if (n < 1) return;
  box->setBool(kNoWrapSetting, true);
  // The text is scaled to fill the frame: across by its measured width,
  // down by the line height, and shifted by what the scaling gains.
  if (reader_.fontMetrics_ == nullptr) reader_.fontMetrics_ = new MSP_VKFontMetrics();
  // Must match the size the style will be drawn at, since both scales below are worked out against
  // it.
  const double fontSize =
      style->hasAttribute(kFontSizeAttribute) ? style->numberAttribute(kFontSizeAttribute, 12) : 12;
  // The metrics object is kept by the reader and reused between shapes, so the size has to be set
  // again before each measurement.
  reader_.fontMetrics_->setSize(fontSize);
  if (style->fontName()[0] != 0) reader_.fontMetrics_->setFontName(style->fontName());
  const double measured = reader_.fontMetrics_->measureText(text->units(), n, nullptr, false);
  const double lineHeight = 1.25 * fontSize;
  // The text runs along the longer side. Using the larger value keeps this right whether or not
  // the frame's axes were swapped for rotation.
  const double longer = std::max(box->frame()[2], box->frame()[3]);
  // The height to fill, in points.
  const double g = 72 * side;
  // With a longer side of 4 inches and a measured width of 90, the scale is 288 / 96 = 3. Text
  // that measures nothing gets 0 rather than a scale built on the 6 alone.
  style->setNumberAttribute(kHorizontalScaleAttribute,
                            measured > 0 ? 72 * longer / (6 + measured) : 0);
  // For size 36 and side 1 the line height is 45 and g is 72, so the scale is 1.6.
  style->setNumberAttribute(kVerticalScaleAttribute, lineHeight > 0 ? g / lineHeight : 0);
  // With the same numbers the shift is (72 - 72 * 72 / 45) / 3 = -14.4. It is negative whenever
  // the text is scaled up and positive when it is scaled down.
  style->setNumberAttribute(kBaselineShiftAttribute,
                            lineHeight > 0 ? (g - g * g / lineHeight) / 3 : 0);

  auto *story = new MSP_VKTextStory();
  story->appendText16Units(text->units(), n);
  // The run has to span every unit before it is added, or part of the text would go without the
  // style.
  style->setRange(MSP_Range{0, n});
  story->addCharacterRun(style);
  const double *frame = box->frame();
  story->setFrame(frame[0], frame[1], frame[2], frame[3]);
  // Story and box are linked in both directions: the box is a component of the story, and the
  // story is set on the box.
  story->addComponent(box);
  box->setStory(story, true, story->textLength());
  if (reader_.delegate_ != nullptr) reader_.delegate_->addTextStory(story, -1, story->textLength());
  story->release();
}

// For a shape lying nearer to upright than to level, swaps width and height about the same centre.
// The angle must already be within 0 to 360: readShape turns -90 into 270 first, as a negative
// angle would match neither range.
void MSPubShapeReader::turnFrameQuarter(MSP_VKBox *box, double angle) {
  // The lower bounds are inside and the upper ones outside, so 45 turns the frame and 135 does
  // not.
  if (!((angle >= 45 && angle < 135) || (angle >= 225 && angle < 315))) return;
  double *frame = box->frame();
  const double cx = frame[0] + frame[2] / 2, cy = frame[1] + frame[3] / 2;
  // The top-left corner turned a quarter each way about the centre gives
  // the new corner: (cx - h/2, cy - w/2).
  double x = frame[0], y = frame[1], unusedY = 0, unusedX = 0;
  // rotatePoint changes both coordinates, but only x is wanted from this turn. The spare copy
  // keeps y at its old value for the second turn.
  unusedY = y;
  MSPubPageReader::rotatePoint(&x, &unusedY, -90, cx, cy);
  // Loaded from the frame again because x already holds the new corner.
  unusedX = frame[0];
  MSPubPageReader::rotatePoint(&unusedX, &y, 90, cx, cy);
  MSPubPageReader::swapRectAxes(frame);
  // Written after the swap so that the new corner is what stays. A frame at (0, 0) of 4 by 2 has
  // its centre at (2, 1) and becomes (1, -1) of 2 by 4.
  frame[0] = x;
  frame[1] = y;
  box->setLocalSize(frame[2], frame[3]);
}

// Reads a 6-byte header that starts with a 16-bit count, then 8 bytes for each stop: a colour
// value and a second word. The array is never null and belongs to the caller; it is empty when the
// header is cut short.
VKArray *MSPubShapeReader::readGradientStops(const VKData *bytes) {
  auto *stops = new VKArray();
  if (bytes == nullptr || bytes->length() < 6) return stops;
  const uint8_t *b = bytes->bytes();
  auto u32 = [b](int64_t at) { return static_cast<int32_t>(VKLoadLE32(b + at)); };
  // The stored count is held to what the bytes can contain: 22 bytes hold (22 - 6) / 8 = 2 stops
  // even if the count says 5.
  const int64_t n = std::min<int64_t>(VKLoadLE16(b), (bytes->length() - 6) / 8);
  for (int64_t i = 0; i < n; ++i) {
    // Stop 1 has its colour at byte 14 and its second word at byte 18.
    MSP_VKColor *colour =
        reader_.colourReader().makeColour(u32(6 + 8 * i), nullptr, u32(10 + 8 * i), 0);
    // A stop without a colour is left out, so the array can be shorter than the count.
    if (colour == nullptr) continue;
    stops->addObject(colour);
    colour->release();
  }
  return stops;
}

// Builds the box in a fixed order, since later steps use what earlier ones set: the kind decides
// the rotation sign, and rotation settles the frame that WordArt and group members are fitted to.
// For a group it calls itself for each member, passing the group's rotation and frame. The
// returned reference is the caller's to release.
MSP_VKBox *MSPubShapeReader::readShape(PubPageObject *object, EscherShape *shape,
                                       const double *parentRotation, const double *parentFrame) {
  if (object == nullptr || shape == nullptr) return nullptr;
  const Properties props{shape->properties};
  const double units = reader_.unitsPerInch();
  const int32_t type = shape->shapeKind;
  const bool hasVertices = props.has(kVertices);

  // 1. The box.
  auto *box = new MSP_VKBox(shape->frame, MSP_VKBox::kItem);
  box->setOrder(object->orderPosition);
  box->setObjectKey(shape->objectChunk);
  // The delegate receives the box while it is still bare: kind, rotation and fill are set
  // afterwards on the same object.
  if (reader_.delegate_ != nullptr) reader_.delegate_->addShape(box, -1);
  box->setLocalSize(shape->frame[2], shape->frame[3]);

  // 2. Kind.
  const int32_t kind = kindForType(type, hasVertices);
  box->setShapeKind(kind);
  if (kind == MSP_VKBox::kGroupKind) box->setBoxType(MSP_VKBox::kGroup);
  // These two types have a built-in tilt, to which a stored rotation is added: type 173 with a
  // stored 10 degrees comes to 22.
  double presetRotation = type == 172 ? -12 : type == 173 ? 12 : 0;
  // Has to run before step 8. The frame is still relative to the group here, and the outline
  // builder adds the parent's offset itself; done later, the offset would count twice.
  if (!hasOwnKind(type) && !hasVertices) buildPresetOutline(box, type, parentFrame);

  // 3. Properties.
  double ownRotation = presetRotation;
  if (props.has(kRotation)) {
    const double turn = props.value(kRotation, 0) / kFixed;
    // Lines are negated here and again in step 10, so a line turned by 30 ends with the same
    // setting as a rectangle turned by 30, namely -30.
    ownRotation += kind == MSP_VKBox::kLine ? -turn : turn;
  }
  if (props.has(kTextId)) box->setTextId(props.value(kTextId, 0));
  // The property ids of the four sides follow one another, so the side index is simply added to
  // the first id. The default is already in inches and is not divided.
  for (int side = 0; side < 4; ++side) {
    box->textInsets()[side] =
        props.has(kInsetLeft + side) ? props.value(kInsetLeft + side, 0) / units : kDefaultInset;
    box->wrapDistances()[side] =
        props.has(kWrapLeft + side) ? props.value(kWrapLeft + side, 0) / units : kDefaultInset;
  }

  // 4. Wrap and columns.
  box->setInt(kWrapTypeSetting, object->wrapType);
  box->setInt(kWrapSideSetting, object->wrapSide);
  if (object->wrapType == 0) box->setBool(kNoWrapSetting, true);
  box->setBool(kInverseWrapSetting, false);
  const int32_t columns = props.value(kColumns, 0);
  // The setting holds one less than the number of columns: 3 is stored as 2, and 1, 0 or an absent
  // value all give 0.
  box->setInt(kColumnCountSetting, columns > 0 ? columns - 1 : columns);
  box->setDouble(kColumnSpacingSetting, props.has(kColumnSpacing)
                                            ? props.value(kColumnSpacing, 0) / units
                                            : kDefaultInset);

  // 5. Line colour.
  const int32_t lineColourValue = props.value(kLineColour, 0x8000000);
  MSP_VKColor *lineColour = nullptr;
  // The fallback flags 0x10 lack the drawn bit 0x8, so a line gets its colour only when the shape
  // states the flag. A page object with a border of its own gets no line colour here.
  if (object->border == nullptr && lineColourValue != kNoColour &&
      (props.value(kLineFlags, 0x10) & kLineDrawnBit) != 0) {
    lineColour = makeNamedColour(&reader_, lineColourValue, props.data(kLineName),
                                 props.value(kLineInkWord, 0), props.value(kLineChannelWord, 0));
  }

  // 6, 7. Fill.
  const int32_t fillType = props.value(kFillType, 0);
  const int32_t fillValue = props.value(kFillColour, kNoColour);
  MSP_VKColor *fill = nullptr;
  bool gradientFill = false;
  double angle = 0;
  // Type 0 is a plain colour; other types are treated as gradients.
  if (fillType == 0) {
    if (fillValue != kNoColour && (props.value(kFillFlags, 0x10) & kFilledBit) != 0) {
      fill = makeNamedColour(&reader_, fillValue, props.data(kFillName),
                             props.value(kFillInkWord, 0), props.value(kFillChannelWord, 0));
    }
  } else {
    MSP_VKColor *gradient = nullptr;
    // A stop list takes precedence, and the fore and back colours are then not read at all.
    if (VKData *stopBytes = props.data(kGradientStops)) {
      gradient = new MSP_VKColor();
      VKArray *stops = readGradientStops(stopBytes);
      for (int64_t i = 0; i < stops->count(); ++i)
        gradient->addGradientStop(static_cast<MSP_VKColor *>(stops->objectAtIndex(i)));
      stops->release();
    } else {
      MSP_VKColor *fore = nullptr;
      MSP_VKColor *back = nullptr;
      if (fillValue != kNoColour)
        fore = makeNamedColour(&reader_, fillValue, props.data(kFillName),
                               props.value(kFillInkWord, 0), props.value(kFillChannelWord, 0));
      const int32_t backValue = props.value(kFillBackColour, kNoColour);
      if (backValue != kNoColour)
        back = makeNamedColour(&reader_, backValue, props.data(kBackName),
                               props.value(kBackInkWord, 0), props.value(kBackChannelWord, 0));
      // A gradient with only a fore colour runs to white. If the shape still names a back colour,
      // the white carries that name.
      if (fore != nullptr && back == nullptr) {
        back = new MSP_VKColor(0xFFFFFF, 255);
        if (VKString *name = propertyName(&reader_, props.data(kBackName))) {
          back->setName(name->cString());
          back->setPantone(true);
          name->release();
        }
        // The colour that registerColour returns replaces the one passed in, so only the returned
        // pointer may be used from here on.
        back = reader_.colourReader().registerColour(back);
      }
      // Without a fore colour there is no gradient, even if a back colour was read, and the fill
      // stays null.
      if (fore != nullptr) gradient = twoStopGradient(fore, back);
      VKReleaseAndNull(&fore);
      VKReleaseAndNull(&back);
    }
    // With no stored angle this gives 90, or -90 with a focus. It is kept outside the block
    // because WordArt uses it again as an attribute of its text.
    angle = gradientAngle(props.value(kFillAngle, 0), props.value(kFillFocus, 0) != 0);
    if (gradient != nullptr) {
      gradient->setGradientKind(fillType == 6 ? 3 : 1);
      fill = reader_.colourReader().registerColour(gradient);
      gradientFill = true;
    }
    box->setDouble(kGradientAngleSetting, angle);
  }

  // 8. Members of a group stand in its frame.
  if (parentFrame != nullptr) {
    // A member's frame is stored relative to its group: at (1, 1) in a group at (2, 3) it lands at
    // (3, 4). The group's frame already contains the offsets of the groups around it.
    box->frame()[0] += parentFrame[0];
    box->frame()[1] += parentFrame[1];
    box->setLocalSize(box->frame()[2], box->frame()[3]);
  }

  // 9. Free-form outline.
  if (hasVertices) {
    // Replaces whatever kind the type gave. This comes before step 10 because outlines have their
    // rotation negated there.
    box->setShapeKind(MSP_VKBox::kOutline);
    const int32_t gw = props.has(kGeometryRight)  ? props.value(kGeometryRight, kGeometryDefault)
                       : props.has(kGeometryLeft) ? props.value(kGeometryLeft, kGeometryDefault)
                                                  : kGeometryDefault;
    const int32_t gh = props.has(kGeometryBottom) ? props.value(kGeometryBottom, kGeometryDefault)
                       : props.has(kGeometryTop)  ? props.value(kGeometryTop, kGeometryDefault)
                                                  : kGeometryDefault;
    buildVertexOutline(box, props.data(kVertices), props.data(kSegments), gw, gh, parentFrame);
  }

  // 10. Rotation.
  const double parent = parentRotation != nullptr ? *parentRotation : 0;
  // A turned group overrides the member's own rotation; the two are not added. A member's own
  // rotation counts only when the group stands at 0.
  double r = parent != 0 ? parent : ownRotation;
  if (r != 0 && (box->shapeKind() == MSP_VKBox::kOutline || box->shapeKind() == MSP_VKBox::kLine))
    r = -r;
  if (r < 0) r += 360;
  // Taken before the fold below, so members receive an angle from 0 up to 360 and not a signed
  // one.
  const double memberRotation = r;
  if (r != 0 || parent != 0) {
    // Skipped for members of a turned group, whose rotation is the group's and not their own.
    if (parent == 0) turnFrameQuarter(box, r);
    // Folds to the shorter way round. An outline turned by 30 becomes -30, then 330, then -30
    // again, and is stored as 30.
    if (r > 180) r -= 360;
    box->setDouble(kRotationSetting, -r);
  }

  // 11. Stroke type.
  const int32_t dashing = props.value(kLineDashing, 0);
  // Dashing takes precedence over the line style, which is looked at only for undashed lines.
  // Styles other than 1 to 4 leave the stroke type unset.
  if (dashing != 0) {
    box->setInt(kStrokeTypeSetting, dashing == 2 ? 3 : 4);
  } else {
    switch (props.value(kLineStyle, 0)) {
      case 1:
        box->setInt(kStrokeTypeSetting, 1);
        break;
      case 2:
        box->setInt(kStrokeTypeSetting, 7);
        break;
      case 3:
        box->setInt(kStrokeTypeSetting, 6);
        break;
      case 4:
        box->setInt(kStrokeTypeSetting, 8);
        break;
      default:
        break;
    }
  }
  // Only the presence of the property matters for line ends; its value is not read.
  if (props.has(kLineStart)) box->setInt(kLineStartSetting, 1);
  if (props.has(kLineEnd)) box->setInt(kLineEndSetting, 1);

  // 12, 13. Drawing settings, or WordArt text.
  PubText *wordArt = nullptr;
  // The presence of this property picks the branch. Text that is present but empty enters neither,
  // so the box then gets no line, fill, picture or shadow settings.
  if (VKData *text = props.data(kWordArtText)) wordArt = reader_.fields().uniStringFromData(text);
  if (wordArt == nullptr) {
    // 38100 gives a width of 3 points.
    box->setDouble(kLineWidthSetting, props.value(kLineWidth, 12700) / kLineUnitsPerPoint);
    if (props.has(kPicture)) {
      auto *picture = new MSP_VKImage(reader_.imageLoader_, props.value(kPicture, 0));
      if (VKData *name = props.data(kPictureName)) {
        // The cursor ends with the stored bytes, and at most half as many units are asked for, as
        // each takes two bytes.
        VKByteCursor nameBytes(name->bytes(), name->length(), VKByteOrder::littleEndian);
        PubText *fileName =
            reader_.fields().readUniCString(&nameBytes, static_cast<int32_t>(name->length() / 2));
        reader_.pictureReader().namePicture(picture, fileName);
        fileName->release();
      }
      box->setPicture(picture);
      // Crops are fractions, with 65536 for the whole: 16384 is a quarter.
      box->setDouble(kCropLeftSetting, props.value(kCropLeft, 0) / kFixed);
      box->setDouble(kCropTopSetting, props.value(kCropTop, 0) / kFixed);
      box->setDouble(kCropRightSetting, props.value(kCropRight, 0) / kFixed);
      box->setDouble(kCropBottomSetting, props.value(kCropBottom, 0) / kFixed);
      if (reader_.delegate_ != nullptr) reader_.delegate_->addImage(picture, -1);
      picture->release();
    }
    if (lineColour != nullptr) box->setObject(kLineColourSetting, lineColour);
    if (fill != nullptr) box->setObject(kFillSetting, fill);
    if (props.has(kFillPicture)) {
      if (MSP_VKImage *fillPicture =
              reader_.pictureReader().readPicture(props.value(kFillPicture, 0))) {
        box->setObject(kFillPictureSetting, fillPicture);
        if (reader_.delegate_ != nullptr) reader_.delegate_->addImage(fillPicture, -1);
      }
    }
    // Only a shadow that is shown makes its colour: a colour made for a
    // shadow that stays off would stand in the document's swatches unused.
    if ((props.value(kShadowFlags, 0) & kShadowShownBit) != 0) {
      box->setInt(kShadowTypeSetting, props.value(kShadowType, 1));
      MSP_VKColor *shadow =
          reader_.colourReader().makeColour(props.value(kShadowColour, 0x808080), nullptr, 0, 0);
      if (shadow != nullptr) {
        box->setObject(kShadowColourSetting, shadow);
        shadow->release();
      }
      // Stored as a fixed-point fraction and kept as a percentage: 32768 becomes 50. An absent
      // value means fully opaque.
      box->setDouble(kShadowOpacitySetting, props.has(kShadowOpacity)
                                                ? props.value(kShadowOpacity, 0) / kFixed * 100
                                                : 100);
      // The divisor is twice the line units per point, so a stored 50800 becomes 2.
      box->setDouble(kShadowXSetting, props.value(kShadowOffsetX, 0) / 25400.0);
      box->setDouble(kShadowYSetting, props.value(kShadowOffsetY, 0) / 25400.0);
    }
    double back = 100;
    if (props.has(kFillBackOpacity)) {
      back = props.value(kFillBackOpacity, 0) / kFixed * 100;
      if (back != 100) back = 100 - back;
    }
    box->setDouble(kBackOpacitySetting, back);
    box->setDouble(kBackOpacityCopySetting, back);
    box->setDouble(kLineOpacitySetting,
                   props.has(kLineOpacity) ? props.value(kLineOpacity, 0) / kFixed * 100 : 100);
  } else if (wordArt->length() > 0) {
    // WordArt: the shape's line, fill and shadow dress its text.
    auto *style = new MSP_VKStyle();
    // Set before makeWordArtText runs, which measures the text at this size.
    style->setNumberAttribute(kFontSizeAttribute, wordArtSize(box->frame(), type));
    if (VKString *font = propertyName(&reader_, props.data(kWordArtFont))) {
      style->setFontName(font->cString());
      font->release();
    }
    // On a text style the fill is the first colour, the line the second and the shadow the third.
    if (lineColour != nullptr) style->setSecondColour(lineColour);
    if (fill != nullptr) {
      style->setColour(fill);
      if (gradientFill) style->setNumberAttribute(kSkewAttribute, angle);
      style->setNumberAttribute(
          206, props.has(kFillOpacity) ? props.value(kFillOpacity, 0) / kFixed * 100 : 100);
    }
    if ((props.value(kShadowFlags, 0) & kShadowShownBit) != 0) {
      style->setFlagAttribute(kShadowAttribute, true);
      if (MSP_VKColor *shadow = reader_.colourReader().makeColour(
              props.value(kShadowColour, 0x808080), nullptr, 0, 0)) {
        style->setThirdColour(shadow);
        shadow->release();
      }
    }
    // Called last, once the style is complete, because the style goes into the story's run here.
    makeWordArtText(box, style, wordArt, wordArtSide(box->frame(), type));
    style->release();
  }
  VKReleaseAndNull(&wordArt);
  VKReleaseAndNull(&lineColour);
  VKReleaseAndNull(&fill);

  // 14. Group members.
  if (box->shapeKind() == MSP_VKBox::kGroupKind && shape->children != nullptr) {
    // Limits the recursion, so groups nested past the maximum cannot exhaust the stack. The group
    // at the limit is still returned, without members, and the warning is given once per reader.
    if (reader_.readDepth_ >= EscherHeader::kMaximumDepth) {
      if (!reader_.warnedDepth_) reader_.warn("Publisher groups nested too deeply");
      reader_.warnedDepth_ = true;
    } else {
      // The depth lives in the reader and is shared by the nested calls, so it must come down
      // again below; an early return out of the loop would leave it too high.
      ++reader_.readDepth_;
      double frame[4];
      // The frame is copied after steps 8 and 10, so members are placed by the group's final
      // position.
      std::copy(box->frame(), box->frame() + 4, frame);
      for (int64_t i = 0; i < shape->children->count(); ++i) {
        auto *child = static_cast<EscherShape *>(shape->children->objectAtIndex(i));
        if (child->anchor == nullptr) continue;
        // A member without a page object of its own borrows the group's, and with it the order
        // position, wrap and border.
        PubPageObject *own = reader_.pageReader().readPageObject(child->objectChunk, nullptr);
        MSP_VKBox *member = readShape(own != nullptr ? own : object, child, &memberRotation, frame);
        if (member != nullptr) {
          // The member is held both by its group and by the reader's flat shape list. The
          // outermost box is not added to that list here; that is left to the caller.
          box->addChild(member);
          reader_.shapeList_->addObject(member);
          // A member with a table of its own is linked to its text as a
          // table on the page is.
          if (own != nullptr) reader_.pageReader().attachTable(own, member);
          member->release();
        }
        // Released only now because both readShape and attachTable use it.
        VKReleaseAndNull(&own);
      }
      --reader_.readDepth_;
    }
  }
  return box;
}

// --- Outlines

void MSPubShapeReader::buildPresetOutline(MSP_VKBox *box, int32_t type, const double *parentFrame) {
  if (box == nullptr) return;
  const double *f = box->frame();
  // The outline is drawn in page coordinates, while the box frame has not yet been moved by the
  // group's offset.
  const double x0 = f[0] + (parentFrame != nullptr ? parentFrame[0] : 0);
  const double y0 = f[1] + (parentFrame != nullptr ? parentFrame[1] : 0);
  const double w = f[2], h = f[3], x1 = x0 + w, y1 = y0 + h;
  MSP_VKShape *outline = box->newShape();
  // Builds one path of straight lines and adds it to the outline. Closed shapes below repeat their
  // first point at the end as well as setting the closed flag.
  auto path = [outline](std::initializer_list<VKPoint> points, bool closed) {
    auto *p = new MSP_VKBezierPath();
    for (const VKPoint &point : points) p->lineToXY(false, point.x, point.y);
    p->computeBounds();
    p->setClosed(closed);
    outline->addPath(p);
    p->release();
  };
  switch (type) {
    case 4:
      path({{x0 + w / 2, y0},
            {x1, y0 + h / 2},
            {x0 + w / 2, y1},
            {x0, y0 + h / 2},
            {x0 + w / 2, y0}},
           true);
      break;
    case 5:
      path({{x0 + w / 2, y0}, {x1, y1}, {x0, y1}, {x0 + w / 2, y0}}, true);
      break;
    case 6:
      path({{x0, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, true);
      break;
    case 7:
      path({{x0 + w / 4, y0}, {x1, y0}, {x1 - w / 4, y1}, {x0, y1}, {x0 + w / 4, y0}}, true);
      break;
    case 8:
      path({{x0, y0}, {x1, y0}, {x1 - w / 4, y1}, {x0 + w / 4, y1}, {x0, y0}}, true);
      break;
    case 9:
    case 26:
      // The slanted ends take a quarter of the width on each side and meet at mid-height.
      path({{x0 + w / 4, y0},
            {x1 - w / 4, y0},
            {x1, y0 + h / 2},
            {x1 - w / 4, y1},
            {x0 + w / 4, y1},
            {x0, y0 + h / 2},
            {x0 + w / 4, y0}},
           true);
      break;
    case 10:
    case 25:
      // Corners are cut by a quarter of the width and a quarter of the height, so the cuts are at
      // 45 degrees only in a square frame.
      path({{x0 + w / 4, y0},
            {x1 - w / 4, y0},
            {x1, y0 + h / 4},
            {x1, y1 - h / 4},
            {x1 - w / 4, y1},
            {x0 + w / 4, y1},
            {x0, y1 - h / 4},
            {x0, y0 + h / 4},
            {x0 + w / 4, y0}},
           true);
      break;
    case 11:
      path({{x0 + w / 4, y0},
            {x1 - w / 4, y0},
            {x1 - w / 4, y0 + h / 4},
            {x1, y0 + h / 4},
            {x1, y1 - h / 4},
            {x1 - w / 4, y1 - h / 4},
            {x1 - w / 4, y1},
            {x0 + w / 4, y1},
            {x0 + w / 4, y1 - h / 4},
            {x0, y1 - h / 4},
            {x0, y0 + h / 4},
            {x0 + w / 4, y0 + h / 4},
            {x0 + w / 4, y0}},
           true);
      break;
    case 16: {
      const double d = w / 4, t = y0 + h / 4;
      // One closed path draws the front face and runs on round the top face.
      path({{x0, t},
            {x1 - d, t},
            {x1 - d, y1},
            {x0, y1},
            {x0, t},
            {x0 + d, t - d},
            {x1, t - d},
            {x1 - d, t}},
           true);
      // The right-hand face is left open, since its fourth edge is the front face's right edge and
      // is already drawn.
      path({{x1 - d, t}, {x1, t - d}, {x1, y1 - d}, {x1 - d, y1}}, false);
      break;
    }
    case 56:
      path({{x0 + w / 2, y0},
            {x1, y0 + h / 3},
            {x1 - w / 5, y1},
            {x0 + w / 5, y1},
            {x0, y0 + h / 3},
            {x0 + w / 2, y0}},
           true);
      break;
    case 65: {
      // The fold is e long on both axes, so it stays square whatever the width.
      const double e = h / 8;
      path({{x0, y0}, {x1, y0}, {x1, y1 - e}, {x1 - e, y1}, {x0, y1}, {x0, y0}}, true);
      // Only the two inner edges of the fold; the slanted edge belongs to the path above.
      path({{x1 - e, y1}, {x1 - e, y1 - e}, {x1, y1 - e}}, false);
      break;
    }
    case 74: {
      // Built by hand because the path helper draws straight lines only.
      auto *p = new MSP_VKBezierPath();
      p->curveTo({x0, y1}, {x0, y1}, {x0, y0}, false);
      p->curveTo({x1, y0}, {x1, y1}, {x1, y1}, true);
      outline->addPath(p);
      p->release();
      break;
    }
    case 187: {
      // The inner points lie a twelfth of the width and height from the centre: with a width of 12
      // they are at 5 and 7, either side of 6.
      const double a = 5 * w / 12, b = 5 * h / 12;
      path({{x0, y0 + h / 2},
            {x0 + a, y0 + b},
            {x0 + w / 2, y0},
            {x1 - a, y0 + b},
            {x1, y0 + h / 2},
            {x1 - a, y1 - b},
            {x0 + w / 2, y1},
            {x0 + a, y1 - b},
            {x0, y0 + h / 2}},
           true);
      break;
    }
    default:
      // A type without a case of its own becomes the plain rectangle of its frame, so the outline
      // always has a path.
      path({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, true);
      break;
  }
}

void MSPubShapeReader::buildVertexOutline(MSP_VKBox *box, const VKData *vertexBytes,
                                          const VKData *segmentBytes, double gw, double gh,
                                          const double *parentFrame) {
  if (box == nullptr || vertexBytes == nullptr || vertexBytes->length() < 6) return;
  // A geometry size of 0 would divide every vertex by zero: it counts as
  // absent.
  if (gw == 0) gw = kGeometryDefault;
  if (gh == 0) gh = kGeometryDefault;
  const uint8_t *v = vertexBytes->bytes();
  const int64_t length = vertexBytes->length();
  const int64_t declared = VKLoadLE16(v);
  // An entry size of 8 means two 32-bit coordinates; anything else is read as two 16-bit ones.
  const bool wide = VKLoadLE16(v + 4) == 8;
  const int64_t size = wide ? 8 : 4;
  // Counts never reach past the bytes present.
  const int64_t n = std::min(declared, (length - 6) / size);
  std::vector<VKPoint> vertices(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t *at = v + 6 + i * size;
    double x = 0, y = 0;
    if (wide) {
      const auto ix = static_cast<int32_t>(VKLoadLE32(at));
      const auto iy = static_cast<int32_t>(VKLoadLE32(at + 4));
      // One such value drops the whole outline. The limit is 0x80010000 as a signed number, so
      // 0x80000000 to 0x8000FFFF are refused. Nothing has been allocated for the box yet, so
      // returning here leaves it without an outline.
      if (ix < kSmallestCoordinate || iy < kSmallestCoordinate) return;
      x = ix;
      y = iy;
    } else {
      x = static_cast<int16_t>(VKLoadLE16(at));
      y = static_cast<int16_t>(VKLoadLE16(at + 2));
    }
    // Vertices become fractions of the geometry size: 300 in a size of 1200 is 0.25.
    vertices[static_cast<size_t>(i)] = VKPoint{x / gw, y / gh};
  }

  MSP_VKShape *outline = box->newShape();
  auto *path = new MSP_VKBezierPath();
  // Adds the current path if it has segments and starts a fresh one. An empty path is kept for
  // reuse, so after each call there is exactly one empty path in hand, which the final release
  // relies on.
  auto finishPath = [&] {
    if (path->segmentCount() > 0) {
      path->computeBounds();
      outline->addPath(path);
      path->release();
      path = new MSP_VKBezierPath();
    }
  };
  // Index of the next unused vertex. It runs on through all segments and is not reset for a new
  // path.
  int64_t q = 0;
  const int64_t segmentCount =
      segmentBytes != nullptr && segmentBytes->length() >= 6
          ? std::min<int64_t>(VKLoadLE16(segmentBytes->bytes()), (segmentBytes->length() - 6) / 2)
          : 0;
  // Without segments the vertices form a single closed polygon in stored order.
  if (segmentCount == 0) {
    for (const VKPoint &point : vertices) path->lineTo(point, false);
    path->setClosed(true);
  } else {
    const uint8_t *s = segmentBytes->bytes();
    for (int64_t i = 0; i < segmentCount; ++i) {
      // The top three bits are the kind and the low thirteen the count: 0x2001 is kind 1 with
      // count 1, one curve that uses three vertices.
      const uint16_t t = VKLoadLE16(s + 6 + 2 * i);
      const int32_t kind = t >> 13;
      int64_t k = t & 0x1FFF;
      switch (kind) {
        case 0:
          for (int64_t j = 0; j < k && q < n; ++j)
            path->lineTo(vertices[static_cast<size_t>(q++)], false);
          break;
        case 1:
          // A curve is drawn only if all three of its points are present; a cut-off one is
          // dropped.
          for (int64_t j = 0; j < k && q + 2 < n; ++j, q += 3)
            path->curveTo(vertices[static_cast<size_t>(q)], vertices[static_cast<size_t>(q + 1)],
                          vertices[static_cast<size_t>(q + 2)], false);
          break;
        case 2:
          // Starts a new path at the next vertex. The count is ignored, and exactly one vertex is
          // used up.
          finishPath();
          if (q < n) path->lineTo(vertices[static_cast<size_t>(q)], false);
          ++q;
          break;
        case 3:
          // Marks the current path closed but does not end it; a following kind 2 or 4, or the end
          // of the list, does that.
          path->setClosed(true);
          break;
        case 4:
          finishPath();
          break;
        case 5: {
          // This kind divides its low bits differently: four bits of count and a code in bits 8 to
          // 12. 0xA302 is kind 5, code 0x300, count 2, so two lines. Other codes use no vertices.
          k = t & 15;
          const int32_t code = t & 0x1F00;
          if (code == 0x300) {
            for (int64_t j = 0; j < k; ++j, ++q)
              if (q < n) path->lineTo(vertices[static_cast<size_t>(q)], false);
          } else if (code == 0x500) {
            for (int64_t j = 0; j < k && q < n - 2; ++j, q += 3)
              path->curveTo(vertices[static_cast<size_t>(q)], vertices[static_cast<size_t>(q + 1)],
                            vertices[static_cast<size_t>(q + 2)], false);
          }
          break;
        }
        default:
          break;
      }
    }
  }
  // The last path has no segment after it to finish it, so it is added here.
  finishPath();
  path->release();

  // Scaled to the frame (the group's for a member), not moved.
  const double *frame = parentFrame != nullptr ? parentFrame : box->frame();
  for (int32_t p = 0; p < outline->pathCount(); ++p) {
    MSP_VKBezierPath *each = outline->pathAt(p);
    // A path without segments has no first point to start the extent from.
    if (each->segmentCount() == 0) continue;
    const VKPoint first = each->segmentAt(0).points[0];
    // Starts from a real point and not from zeros, which would stretch the extent to the origin.
    double extent[4] = {first.x, first.y, first.x, first.y};
    for (int64_t i = 0; i < each->segmentCount(); ++i)
      for (const VKPoint &point : each->segmentAt(i).points)
        MSPubPageReader::extendBounds(point, extent);
    // Each path is fitted by its own extent. One running from 0.25 to 0.75 in a frame 4 wide is
    // scaled by 8 and ends at 2 to 6. The geometry size cancels out here, except for a path with
    // no width or height, which keeps a scale of 1 on that axis.
    const double sx = extent[2] - extent[0] != 0 ? frame[2] / (extent[2] - extent[0]) : 1;
    const double sy = extent[3] - extent[1] != 0 ? frame[3] / (extent[3] - extent[1]) : 1;
    MSP_PathSegment *segments = each->mutableSegments();
    for (int64_t i = 0; i < each->segmentCount(); ++i) {
      for (VKPoint &point : segments[i].points) {
        point.x *= sx;
        point.y *= sy;
      }
    }
    // The bounds taken in finishPath were those of the unscaled points.
    each->computeBounds();
  }
}
