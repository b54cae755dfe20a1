// A newer item's records (header and type-specific part, in host order) into
// its page item: fill, frame and gap, overprinting, geometry, runaround,
// anchoring and, for text boxes, the text frame and text-on-path settings.
// What the model has no field for stays in the item's reader state.

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/readers/quark/QuarkFileMgr.h"
#include "engine/readers/quark/QuarkItemRecord.h"
#include "engine/readers/quark/QuarkItemRecordReader.h"
#include "engine/readers/quark/QuarkPageItem.h"
#include "engine/readers/quark/QuarkSwatchReader.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

// Corner options: rounded, inverse rounded and bevel.
constexpr int32_t kRoundedCorner = kVKCornerOptionFirst;
constexpr int32_t kInverseRoundedCorner = kVKCornerOptionFirst + 1;
constexpr int32_t kBevelCorner = kVKCornerOptionFirst + 3;
// This is the wrap side given to corner shapes, and to text boxes unless text flag bit 6 or 7 is
// set.
constexpr int32_t kLargestArea = 5;
// One unit in the stored 16.16 numbers. The bounds are trimmed in this raw form before they are
// converted.
constexpr int32_t kFixedOne = 0x10000;

bool bit(uint32_t word, int n) { return ((word >> n) & 1u) != 0; }
// The shift is done in 64 bits because second flags go up to bit 35, which a 32-bit shift could
// not reach.
uint64_t flag(bool on, int n) { return on ? (1ull << n) : 0; }

}  // namespace

// Expects the item kind and shape code to be in the item already and the record to be in host
// order. Flag bits are only added with OR, so bits set earlier, for example by the extension
// entries, survive. The header and runaround parts are mapped for every item, the type part for
// text frames alone.
void QuarkItemRecordReader::mapItemRecord(const QuarkItemRecord *record, VKPageItem *item) {
  QuarkItemState *state = VKQuarkItemState(item);
  if (record == nullptr || item == nullptr || state == nullptr) return;
  VKPageItemRec &rec = item->record;
  const QuarkItemRecord &r = *record;
  const int32_t version = context_.fileManager()->formatVersion;
  const int32_t shapeCode = rec.shapeCode;
  // Shape 0 counts as a line here, for fill and stroke, but the text-on-path test further down
  // starts at shape 1.
  const bool lineShape = shapeCode >= 0 && shapeCode <= 4;

  // Before 1536 the link id is left alone here. A text box with a predecessor then takes it from
  // its content id near the end.
  if (version >= 1536) state->linkId = r.h32(kQLinkId);
  rec.FillColor = r.h16(kQFillColorId);
  rec.FillTint = VKQuarkFixedToPercent(r.h32(kQFillShade));
  const uint16_t itemFlags = r.hu16(kQItemFlags);
  // A line has no fill even when item flag bit 0 is clear, and so it can't get the fill overprint
  // below either.
  const bool noFill = lineShape || bit(itemFlags, 0);
  if (noFill) state->flags |= kQuarkItemNoFill;
  state->secondFlags |= flag(bit(itemFlags, 2), 35) | flag(bit(itemFlags, 3), 18);
  if (bit(itemFlags, 4)) {
    state->flags |= kQuarkItemNonprinting;
    rec.itemFlags |= kVKPageItemNonprinting;
  }
  // Five 3-bit codes are packed into one word, and the last two are stored in swapped order: bits
  // 9 to 11 go to E and bits 12 to 14 to D. For example, 0x1240 has bits 6, 9 and 12 set and gives
  // C, E and D the value 1. F comes from a word of its own.
  const uint16_t traps = r.hu16(kQTrapCodes);
  int32_t *codes = state->trapCodes;  // A, B, C, D, E, F
  codes[0] = traps & 7;
  codes[1] = (traps >> 3) & 7;
  codes[2] = (traps >> 6) & 7;
  codes[4] = (traps >> 9) & 7;
  codes[3] = (traps >> 12) & 7;
  codes[5] = r.hu16(kQTrapCodes2) & 7;
  state->itemAuxValue = r.h32(kQItemAuxLong2);

  rec.StrokeWeight = VKQuarkFixedToDouble(r.h32(kQFrameWidth));
  // A line of width 0 gets a hairline. This must come before the stroke type is chosen, since a
  // weight of 0 there discards the stored frame style.
  if (rec.StrokeWeight == 0 && lineShape) rec.StrokeWeight = 0.125;
  rec.StrokeColor = r.h16(kQFrameColorId);
  rec.StrokeTint = VKQuarkFixedToPercent(r.h32(kQFrameShade));
  const uint8_t frameFlags = r.h8(kQFrameFlags);
  state->secondFlags |= flag(bit(frameFlags, 0), 0) | flag(bit(frameFlags, 1), 1);
  rec.GapColor = r.h16(kQGapColorId);
  // With frame flag bit 1 set the stored shade is ignored and the tint becomes -1.
  rec.GapTint = bit(frameFlags, 1) ? -1 : VKQuarkFixedToPercent(r.h32(kQGapShade));
  // The cap sits in bits 2 to 5. Values above 2 fall back to 0, so 0x0C (cap 3) gives 0 and 0x08
  // gives 2.
  const int32_t endCap = (frameFlags >> 2) & 0x0F;
  rec.EndCap = endCap > 2 ? 0 : endCap;
  // Code C governs the fill. A value of 1 means overprint, and it is ignored where there is no
  // fill.
  if (!noFill && codes[2] == 1) {
    state->flags |= kQuarkItemOverprintFill;
    rec.itemFlags |= kVKPageItemOverprintFill;
  }
  if (rec.StrokeWeight != 0) {
    state->frameStyleCode = r.h16(kQFrameStyle);
    rec.StrokeType = VKQuarkStrokeTypeForLineStyle(state->frameStyleCode, nullptr, 0);
  } else {
    state->frameStyleCode = 0;
    rec.StrokeType = kVKSolidStrokeType;
  }
  // A frame without weight was given the solid type just above, so its trap codes set no overprint
  // flag.
  if (rec.StrokeType != kVKSolidStrokeType) {
    if (codes[0] == 1 || codes[1] == 1 || codes[4] == 1 || codes[5] == 1 || codes[3] == 1) {
      state->flags |= kQuarkItemOverprintStroke;
      rec.itemFlags |= kVKPageItemOverprintStroke;
    }
    // The gap looks at codes D, E and F, a subset of the codes for the stroke, so a gap that
    // overprints comes with a stroke that overprints.
    if (!bit(frameFlags, 0) && bit(frameFlags, 1) &&
        (codes[4] == 1 || codes[5] == 1 || codes[3] == 1)) {
      state->flags |= kQuarkItemOverprintGap;
      rec.itemFlags |= kVKPageItemOverprintGap;
    }
  }

  // Bounds: lines and shape 11 lose 1 on every side, others 2 at the bottom
  // and right; then the origins.
  int64_t raw[4] = {r.h32(kQTop), r.h32(kQLeft), r.h32(kQBottom), r.h32(kQRight)};
  // The values are trimmed in 64 bits, so an edge near the 32-bit minimum can't wrap round to a
  // large positive one. A left of 0 and a right of 100 become -1 and 99 for a line, and 0 and 98
  // for a plain box.
  if (shapeCode < 5 || shapeCode == 11) {
    for (int64_t &value : raw) value -= kFixedOne;
  } else {
    raw[2] -= 2 * kFixedOne;
    raw[3] -= 2 * kFixedOne;
  }
  // The fraction is dropped towards zero, so an origin of -10.5 moves the item by -10.
  const auto origin = [](double value) { return std::trunc(value); };
  // Clamps before narrowing, because the trimmed value may lie outside the 32-bit range that the
  // conversion takes.
  const auto fixed = [](int64_t value) {
    return VKQuarkFixedToDouble(
        static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
  };
  rec.geometricBounds =
      VKRect{fixed(raw[0]) + origin(positions_[0]), fixed(raw[1]) + origin(positions_[1]),
             fixed(raw[2]) + origin(positions_[0]), fixed(raw[3]) + origin(positions_[1])};
  rec.PathBoundingBox = rec.geometricBounds;
  // This choice comes from a byte of the file header and is therefore the same for every item of
  // the file.
  rec.strokeExtras->StrokeAlignment = context_.fileManager()->header8(111) == 0 ? 2 : 1;
  state->rotation = VKQuarkFixedToDouble(r.h32(kQRotation));
  state->skew = VKQuarkFixedToDouble(r.h32(kQSkew));
  // The stored value is halved while still in fixed form, and a positive odd raw value is rounded
  // up: 3 gives 2. A stored 9.0 gives a radius of 4.5.
  const int32_t radius = static_cast<int32_t>(r.h32(kQCornerRadius2) / 2.0 + 0.5);
  rec.strokeExtras->CornerRadius = VKQuarkFixedToDouble(radius);
  // The bevel is three past the first option, not two, so the option can't be computed from the
  // shape code by a plain offset. The wrap side set here is replaced below if the item is a text
  // frame.
  if (shapeCode >= 6 && shapeCode <= 8) {
    rec.strokeExtras->CornerOption = shapeCode == 6   ? kRoundedCorner
                                     : shapeCode == 7 ? kInverseRoundedCorner
                                                      : kBevelCorner;
    rec.textWrap->TextWrapSide = kLargestArea;
  }
  state->itemAuxWord = r.hu16(kQItemAuxWord);
  state->anchorMark = r.hu16(kQAnchorFlag);
  const uint16_t flags2 = r.hu16(kQItemFlags2);
  // The target bits don't follow the source order: 13 goes to 12, and 6, 7 and 8 go to 9, 10 and
  // 11. Bit 6 is used again below to make a text frame ignore wrap.
  state->secondFlags |= flag(bit(flags2, 1), 6) | flag(bit(flags2, 2), 7) |
                        flag(bit(flags2, 5), 8) | flag(bit(flags2, 13), 12) |
                        flag(bit(flags2, 6), 9) | flag(bit(flags2, 7), 10) |
                        flag(bit(flags2, 8), 11);
  state->anchorParam = VKQuarkFixedToDouble(r.h32(kQAnchorParam));
  state->anchorOffset = VKQuarkFixedToDouble(r.h32(kQAnchorOffset));

  state->runaroundParam1 = r.run32(kQRunParam1);
  state->runaroundType = r.run8(kQRunType);
  state->runaroundFlagWord = static_cast<uint16_t>(r.run16(kQRunFlags));
  state->runaroundParam5 = r.run16(kQRunParam5);
  // Keeps the first outset unconverted as well, beside the converted rectangle.
  state->runaroundTopRaw = r.run32(kQRunOutsets);
  state->runaroundOutsets = VKRect{VKQuarkFixedToDouble(r.run32(kQRunOutsets)),
                                   VKQuarkFixedToDouble(r.run32(kQRunOutsets + 4)),
                                   VKQuarkFixedToDouble(r.run32(kQRunOutsets + 8)),
                                   VKQuarkFixedToDouble(r.run32(kQRunOutsets + 12))};
  state->runaroundParam3 = VKQuarkFixedToDouble(r.run32(kQRunParam3));
  state->runaroundParam4 = VKQuarkFixedToDouble(r.run32(kQRunParam4));
  // Scales a fraction of one to 0 to 255 with rounding: 0x8000 is 0.5, which gives 127.5 and ends
  // as 128.
  state->runaroundLevel =
      static_cast<int32_t>(VKQuarkFixedToDouble(r.run32(kQRunLevel)) * 255 + 0.5);
  // Bit 2 is the inverse of bit 2 of the flag word, so a runaround part of all zeros gives 4, not
  // 0.
  state->runaroundFlags = (r.run8(kQRunInvert) & 1u) | (r.run8(kQRunFlagA) & 1u) << 1 |
                          (bit(static_cast<uint32_t>(state->runaroundFlagWord), 2) ? 0u : 4u);
  state->runaroundParam2 = r.run8(kQRunParam2);
  state->runaroundPathValue = r.run32(kQRunPathValue);
  state->runaroundPathFlag = r.run32(kQRunPathFlag);

  if (rec.itemKind == kVKPageItemTextFrame) {
    VKTextFramePreferenceRec &frame = rec.textFramePreferences.get();
    const uint16_t textFlags = r.tu16(kQTextFlags);
    state->secondFlags |= flag(bit(textFlags, 0), 29) | flag(bit(textFlags, 1), 30) |
                          flag(bit(textFlags, 2), 31) | flag(bit(textFlags, 5), 32) |
                          flag(bit(textFlags, 10), 33) | flag(bit(textFlags, 11), 34);
    // Replaces the wrap side that a corner shape may have set above.
    rec.textWrap->TextWrapSide = (bit(textFlags, 6) || bit(textFlags, 7)) ? 0 : kLargestArea;
    if (bit(textFlags, 9)) frame.flags |= kVKTextFrameUseFixedColumnWidth;
    state->textFrameSettings = true;
    frame.TextColumnGutter = VKQuarkFixedToDouble(r.t32(kQColumnGutter));
    const double top = VKQuarkFixedToDouble(r.t32(kQInsets));
    const double left = VKQuarkFixedToDouble(r.t32(kQInsets + 4));
    const double right = VKQuarkFixedToDouble(r.t32(kQInsets + 8));
    const double bottom = VKQuarkFixedToDouble(r.t32(kQInsets + 12));
    // The insets are stored as top, left, right, bottom, while the rectangle takes bottom before
    // right. Filling it in stored order would swap those two.
    frame.InsetSpacing = VKRect{top, left, bottom, right};
    state->textInsets = frame.InsetSpacing;
    // A stored count of 0 is taken as one column.
    frame.TextColumnCount = r.t8(kQColumnCount) == 0 ? 1 : r.t8(kQColumnCount);
    frame.VerticalJustification = r.t8(kQVerticalAlignment);
    frame.VerticalThreshold = VKQuarkFixedToDouble(r.t32(kQVerticalThreshold));
    frame.MinimumFirstBaselineOffset = VKQuarkFixedToDouble(r.t32(kQFirstBaselineMinimum));
    const bool b3 = bit(textFlags, 3);
    const bool b4 = bit(textFlags, 4);
    // Both bits give 0, bit 3 alone gives 2, and bit 4 alone or neither gives 1.
    frame.FirstBaselineOffset = b3 && b4 ? 0 : b3 ? 2 : 1;
    state->ignoreWrap = bit(textFlags, 8) || bit(flags2, 6);
    if (state->ignoreWrap) frame.flags |= kVKTextFrameIgnoreWrap;
    state->textValueA = r.t32(kQTextValueA);
    state->textValueB = r.t32(kQTextValueB);
    state->storyLinkRecordId = r.t32(kQStoryLinkValue);
    state->textValueC = r.t32(kQTextValueC);
    state->textValueD = r.t16(kQTextValueD);
    state->chainNext = r.t32(kQChainNext);
    state->chainPrevious = r.t32(kQChainPrevious);
    for (int k = 0; k < 4; ++k) state->pathBytes[k] = r.t8(kQPathBytes + k);
    const uint8_t *p = state->pathBytes;
    // The first two bytes act as a pair of switches. Effect 2 is not produced, and a byte other
    // than 0 or 1 falls back to effect 0.
    state->pathEffect = p[0] == 1 && p[1] == 1   ? 0
                        : p[0] == 0 && p[1] == 1 ? 1
                        : p[0] == 0 && p[1] == 0 ? 3
                        : p[0] == 1 && p[1] == 0 ? 4
                                                 : 0;
    static const int32_t kTextAlignment[4] = {0, 2, 3, 1};
    // Guards the table index: a byte above 3 gives 3.
    state->pathTextAlignment = p[2] <= 3 ? kTextAlignment[p[2]] : 3;
    // Stored 1 and 2 change places, and other values become 0.
    state->pathAlignment = p[3] == 1 ? 2 : p[3] == 2 ? 1 : 0;

    // Only a box with a predecessor gets a chain link, so the first box of a chain is left without
    // one. From 1536 the link is the item's link id. Earlier it is the content id, which also
    // becomes the link id unless it is 0.
    if (state->chainNext != 0 || state->chainPrevious != 0) {
      if (version >= 1536) {
        if (state->chainPrevious != 0) state->chainLink = state->linkId;
      } else if (state->chainPrevious != 0) {
        state->chainLink = state->contentId;
        if (state->contentId != 0) state->linkId = state->contentId;
      }
    }
    // Text on a line shape belongs to the path. The stored story id goes into the second text link
    // and the item's own story link is cleared, while an ordinary text box keeps the id in its
    // story link.
    if (shapeCode >= 1 && shapeCode <= 4) {
      state->flags |= kQuarkItemTextOnPath;
      rec.itemFlags |= kVKPageItemTextOnPath;
      rec.ContentType = 2;
      state->secondStoryId = VKNextObjectID(context_.model());
      rec.secondTextLink->values[2] = state->storyLinkRecordId;
      rec.storyLink->values[2] = 0;
      if (rec.EndCap > 2) rec.EndCap = 0;
    } else {
      rec.storyLink->values[2] = state->storyLinkRecordId;
    }
  }
  // These kinds need a picture record, which lines and text frames don't get here.
  if (rec.itemKind == 7 || (rec.itemKind >= 12 && rec.itemKind <= 15))
    mapShapeItemRecord(record, item);
}

void QuarkItemRecordReader::mapShapeItemRecord(const QuarkItemRecord *, VKPageItem *item) {
  if (item == nullptr) return;
  VKPageItemRec &rec = item->record;
  // The picture box may exist already, for instance with a name from an extension entry. Replacing
  // it would lose that name.
  if (rec.graphicContent) return;
  // The shape's picture values are read with its content; the box only
  // needs its picture record in place.
  rec.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKInitPicBoxRecord(context_.model(), &rec.graphicContent.get()->record);
}

}  // namespace vkReader
