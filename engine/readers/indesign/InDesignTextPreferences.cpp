// Text preferences of an InDesign document: the default text-frame options
// (also the fallback of the text frames read later), TextPreference, the
// default text wrap, story and anchored-object settings, the anchored
// object defaults, and the footnote and endnote options.

#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDSettingsReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::existingData;
using parts::packetData;
using parts::readFlag;
using parts::readLong;
using parts::readNonZeroFlag;
using parts::readShort;
using parts::replaceString;
using parts::setBit;

namespace {

// Text-frame flag of the rotated quote characters, beside the model's own.
constexpr uint32_t kTextFrameQuotesRotated = 1u << 7;

}  // namespace

// The option reader writes straight into the text wrap record of the document data, so there is
// nothing to copy back. If the resources object gives no packet data, the call is skipped and the
// record keeps the values it already had.
void IDSettingsReader::readTextWrapPreference() {
  if (VKData *data = packetData(
          InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kTextWrapPreference)))
    options_.readTextWrapOptions(data, &context_.dataRec()->textWrapPreference, true);
}

// Same pattern as the text wrap preference: the record in the document data is the target of the
// shared reader, and it stays as it was when the packet has no data.
void IDSettingsReader::readStoryPreference() {
  if (VKData *data = packetData(
          InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kStoryOptions)))
    options_.readStoryOptions(data, &context_.dataRec()->storyPreference, true);
}

// Fills the settings record in place through the shared reader. The defaults for new anchored
// objects are a different packet and a different record, which readAnchoredObjectDefault handles.
void IDSettingsReader::readAnchoredObjectSetting() {
  if (VKData *data = packetData(
          InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kAnchoredObjectSetting)))
    options_.readAnchoredObjectOptions(data, &context_.dataRec()->anchoredObjectSetting);
}

// Unlike the three methods above, this one decodes the packet itself.
void IDSettingsReader::readAnchoredObjectDefault() {
  VKData *data = packetData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kAnchoredObjectDefault));
  if (data == nullptr) return;
  // Each read moves the data's position, so these lines mirror the packet's field order: height
  // comes before width, then the two style ids, then the content code. Swapping two lines would
  // swap or misalign values without an error.
  VKAnchoredObjectDefault &record = context_.dataRec()->anchoredObjectDefault;
  record.InitialAnchorHeight = data->readDouble();
  record.InitialAnchorWidth = data->readDouble();
  record.AnchoredObjectStyle = readLong(data);
  record.AnchoredParagraphStyle = readLong(data);
  record.AnchorContent = readShort(data);
}

// Fills two records side by side, because the main packet mixes text preferences with text-frame
// options. The smaller packets read afterwards add to these records, and one of them overrides a
// bit of the main packet, so the order of the blocks matters.
void IDSettingsReader::readTextPreferences() {
  IDMarkerPacket *resources = objects_.resourcesObject();
  VKTextPreference &text = context_.dataRec()->textPreference;
  VKTextFramePreferenceRec &frame = context_.dataRec()->textFramePreference;
  const int32_t v = context_.versionCode;

  // The fields have no tags or offsets in the packet; a value is known only by its place in the
  // sequence. A field added, dropped or moved here shifts the meaning of what is read after it.
  if (VKData *data = packetData(InDesignFileMgr::packetOfObject(resources, tag::kTextPreference))) {
    text.SmallCap = data->readDouble();
    text.SuperscriptSize = data->readDouble();
    text.SubscriptSize = data->readDouble();
    text.SuperscriptPosition = data->readDouble();
    text.SubscriptPosition = data->readDouble();
    frame.TextColumnGutter = data->readDouble();
    frame.TextColumnFixedWidth = data->readDouble();
    frame.InsetSpacing.left = data->readDouble();
    frame.InsetSpacing.top = data->readDouble();
    frame.InsetSpacing.right = data->readDouble();
    frame.InsetSpacing.bottom = data->readDouble();
    text.LeadingKeyIncrement = data->readDouble();
    text.BaselineShiftKeyIncrement = data->readDouble();
    text.KerningKeyIncrement = data->readDouble();
    frame.TextColumnCount = readLong(data);
    setBit(&text.flags, VKTextPreference::kUseCidMojikumi, readFlag(data));
    setBit(&text.flags, VKTextPreference::kTypographersQuotes, readFlag(data));
    // The skips in this block step over bytes that are not kept. They are part of the layout:
    // without this one, the fixed-column-width flag would be taken from six bytes too early.
    data->skip(6);
    setBit(&frame.flags, kVKTextFrameUseFixedColumnWidth, readFlag(data));
    data->skip(2);
    setBit(&text.flags, VKTextPreference::kLinkTextFilesWhenImporting, readFlag(data));
    setBit(&text.flags, VKTextPreference::kUseOpticalSize, readFlag(data));
    data->skip(2);
    setBit(&frame.flags, kVKTextFrameIgnoreWrap, readFlag(data));
    data->skip(4);
    frame.FirstBaselineOffset = readShort(data);
    frame.VerticalJustification = readShort(data);
    frame.VerticalThreshold = data->readDouble();
    frame.MinimumFirstBaselineOffset = data->readDouble();
    setBit(&text.flags, VKTextPreference::kUseParagraphLeading, readNonZeroFlag(data));
    setBit(&text.flags, VKTextPreference::kJustifyTextWraps, readFlag(data));
    data->skip(2);
    setBit(&text.flags, VKTextPreference::kUseNewVerticalScaling, readNonZeroFlag(data));
    // The field is read from version 4 on. For an older document the bit keeps its earlier value
    // and the position does not move.
    if (v >= kVersion4)
      setBit(&text.flags, VKTextPreference::kAbutTextToTextWrap, readNonZeroFlag(data));
    // The tail needs both a new enough version and enough bytes. If a flag takes two bytes, the
    // reads and skips so far come to 172 bytes for version 7, so a length above 173 means that the
    // column-balance flag is really there.
    if (v >= kVersion7 && data->length() > 173) {
      setBit(&frame.flags, kVKTextFrameVerticalBalanceColumns, readFlag(data));
      frame.flags |= kVKTextFrameAutoSizingGiven;
      if (v >= kVersion8) {
        setBit(&frame.flags, kVKTextFrameUseFlexibleColumnWidth, readFlag(data));
        frame.TextColumnMaxWidth = data->readDouble();
        // One flag of the packet goes to two records. It is read once into a local because a
        // second readFlag would take the next field, the auto-sizing type, instead.
        const bool rotated = readFlag(data);
        setBit(&frame.flags, kTextFrameQuotesRotated, rotated);
        setBit(&text.flags, VKTextPreference::kQuoteCharactersRotatedInVertical, rotated);
        frame.AutoSizingType = readShort(data);
        frame.AutoSizingReferencePoint = readShort(data);
        setBit(&frame.flags, kVKTextFrameUseMinimumHeightForAutoSizing, readFlag(data));
        frame.MinimumHeightForAutoSizing = data->readDouble();
        setBit(&frame.flags, kVKTextFrameUseMinimumWidthForAutoSizing, readFlag(data));
        frame.MinimumWidthForAutoSizing = data->readDouble();
        setBit(&frame.flags, kVKTextFrameUseNoLineBreaksForAutoSizing, readFlag(data));
        frame.flags |= kVKTextFrameAutoSizingGiven;
      }
    }
  }
  // Read after the main packet on purpose: where this packet exists, its first flag replaces the
  // abut bit set above. Without it, the value from the main packet stands.
  if (VKData *data =
          existingData(InDesignFileMgr::packetOfObject(resources, tag::kTextWrapFlags))) {
    setBit(&text.flags, VKTextPreference::kAbutTextToTextWrap, readFlag(data));
    setBit(&text.flags, VKTextPreference::kZOrderTextWrap, readFlag(data));
    // Shorter packets end after two flags. The third is read when the length is at least 6, and
    // otherwise its bit is left alone.
    if (data->length() > 5)
      setBit(&text.flags, VKTextPreference::kHonourTextIndentsWithTextWrap, readFlag(data));
  }
  // Pairs each one-flag packet with its bit in the text flags, so that a further display switch of
  // this kind needs just a new row.
  const struct {
    int32_t tag;
    uint32_t bit;
  } kHighlights[] = {
      {tag::kHighlightHjViolations, VKTextPreference::kHighlightHjViolations},
      {tag::kHighlightSubstitutedFonts, VKTextPreference::kHighlightSubstitutedFonts},
      {tag::kHighlightKeeps, VKTextPreference::kHighlightKeeps},
      {tag::kShowInvisibles, VKTextPreference::kShowInvisibles},
      {tag::kHighlightKinsoku, VKTextPreference::kHighlightKinsoku},
      {tag::kHighlightCustomSpacing, VKTextPreference::kHighlightCustomSpacing},
      {tag::kHighlightSubstitutedGlyphs, VKTextPreference::kHighlightSubstitutedGlyphs},
  };
  // The packets are independent of one another: a missing one leaves its own bit as it was and
  // does not stop the loop.
  for (const auto &entry : kHighlights) {
    if (VKData *data = existingData(InDesignFileMgr::packetOfObject(resources, entry.tag)))
      setBit(&text.flags, entry.bit, readFlag(data));
  }
  // One long, then six flags in the packet's order. If the packet is absent, neither the long nor
  // the six bits change.
  if (VKData *data =
          existingData(InDesignFileMgr::packetOfObject(resources, tag::kSmartTextReflow))) {
    text.smartTextReflow = readLong(data);  // AddPages
    setBit(&text.flags, VKTextPreference::kSmartTextReflow, readFlag(data));
    setBit(&text.flags, VKTextPreference::kLimitToMasterTextFrames, readFlag(data));
    setBit(&text.flags, VKTextPreference::kDeleteEmptyPages, readFlag(data));
    setBit(&text.flags, VKTextPreference::kPreserveFacingPageSpreads, readFlag(data));
    setBit(&text.flags, VKTextPreference::kEnableStylePreviewMode, readFlag(data));
    setBit(&text.flags, VKTextPreference::kSmartTextReflowSync, readFlag(data));
  }
  // This value has no field in the model's text preferences, so it goes to the reader's own
  // settings extras.
  if (VKData *data = existingData(InDesignFileMgr::packetOfObject(resources, tag::kTextShortValue)))
    context_.settingsExtras.textShortValue = readShort(data);
  // Both branches set the same four fields, so that after this method they hold either the
  // packet's values or fixed ones, never leftovers.
  if (VKData *data =
          existingData(InDesignFileMgr::packetOfObject(resources, tag::kFootnoteOptions))) {
    frame.EnableOverrides = static_cast<uint16_t>(data->readUInt16());
    frame.SpanFootnotesAcross = static_cast<uint16_t>(data->readUInt16());
    frame.MinimumSpacingOption = data->readDouble();
    frame.SpaceBetweenFootnotes = data->readDouble();
  } else {
    // Values for a document without the packet: overrides and spanning are off, with 12 as the
    // minimum spacing and 6 between footnotes.
    frame.EnableOverrides = 0;
    frame.SpanFootnotesAcross = 0;
    frame.MinimumSpacingOption = 12;
    frame.SpaceBetweenFootnotes = 6;
  }
}

// Reads one long packet from front to back. Three strings of varying length sit in the middle, so
// the fields after them have no fixed offset and can be reached only by reading what comes before.
void IDSettingsReader::readFootnoteOption() {
  VKData *data =
      packetData(InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kFootnoteOption));
  if (data == nullptr) return;
  VKFootnoteOption &record = context_.dataRec()->footnoteOption;
  // The style ids; the model names the styles, which are read later:
  // resolveNoteStyles turns them into names once the style groups exist.
  context_.settingsExtras.footnoteMarkerStyle = readLong(data);
  context_.settingsExtras.footnoteTextStyle = readLong(data);
  record.FootnoteNumberingStyle = readLong(data);
  record.StartAt = readLong(data);
  record.RestartNumbering = readShort(data);
  // The three switches are read before one is chosen, so the position is right for the doubles
  // that follow whichever of them is set.
  const bool switchA = data->readUInt16() != 0;
  const bool switchB = data->readUInt16() != 0;
  const bool switchC = data->readUInt16() != 0;
  // The first switch that is set wins, so at most one of the three record fields becomes 1. With
  // switches 0, 1, 1 the result is 2: subscriptMarker is 1, markerPosition and rubyMarker are 0.
  // With no switch set, the three fields are 0.
  const int32_t positioning = switchA ? 1 : switchB ? 2 : switchC ? 3 : 0;
  record.markerPosition = positioning == 1 ? 1 : 0;
  record.subscriptMarker = positioning == 2 ? 1 : 0;
  record.rubyMarker = positioning == 3 ? 1 : 0;
  record.SpaceBetween = data->readDouble();
  record.Spacer = data->readDouble();
  setBit(&record.flags, VKFootnoteOption::kEosPlacement, readFlag(data));
  record.ShowPrefixSuffix = readShort(data);
  replaceString(&record.Prefix, objects_.readString(data));
  replaceString(&record.Suffix, objects_.readString(data));
  replaceString(&record.separatorText, objects_.readString(data));
  setBit(&record.flags, VKFootnoteOption::kNoSplitting, readFlag(data));
  record.FootnoteFirstBaselineOffset = readShort(data);
  record.FootnoteMinimumFirstBaselineOffset = data->readDouble();
  // This flag is read from version 12 on. Reading it from an older document would take bytes of
  // the next fields and shift the whole rule section.
  if (context_.versionCode >= kVersion12)
    setBit(&record.flags, VKFootnoteOption::kEnableStraddling, readFlag(data));
  data->skip(4);
  setBit(&record.flags, VKFootnoteOption::kRuleOn, readFlag(data));
  // The rule's stroke style and the kind of that style. Only the style is
  // kept: the writer names the rule's stroke type from it alone, as it does
  // for an IDML document, whose footnote options give no kind.
  record.RuleType = readLong(data);
  data->readUInt32();
  record.RuleColor = readLong(data);
  record.RuleLineWeight = data->readDouble();
  record.RuleTint = data->readDouble();
  setBit(&record.flags, VKFootnoteOption::kRuleOverprint, readFlag(data));
  record.RuleGapColor = readLong(data);
  record.RuleGapTint = data->readDouble();
  setBit(&record.flags, VKFootnoteOption::kRuleGapOverprint, readFlag(data));
  record.RuleLeftIndent = data->readDouble();
  record.RuleWidth = data->readDouble();
  record.RuleOffset = data->readDouble();
  data->skip(8);
  // From here the packet repeats the sequence of the first rule for the continuing rule: on
  // switch, style, kind, colour, weight, tint, gap values, indent, width and offset, then eight
  // skipped bytes. A change to the layout of one rule probably concerns the other too.
  setBit(&record.flags, VKFootnoteOption::kContinuingRuleOn, readFlag(data));
  record.ContinuingRuleType = readLong(data);
  data->readUInt32();  // its kind, as for the rule
  record.ContinuingRuleColor = readLong(data);
  record.ContinuingRuleLineWeight = data->readDouble();
  record.ContinuingRuleTint = data->readDouble();
  setBit(&record.flags, VKFootnoteOption::kContinuingRuleOverprint, readFlag(data));
  record.ContinuingRuleGapColor = readLong(data);
  record.ContinuingRuleGapTint = data->readDouble();
  setBit(&record.flags, VKFootnoteOption::kContinuingRuleGapOverprint, readFlag(data));
  record.ContinuingRuleLeftIndent = data->readDouble();
  record.ContinuingRuleWidth = data->readDouble();
  record.ContinuingRuleOffset = data->readDouble();
  data->skip(8);
}

// Like the footnote reader, it goes through the packet in strict order and parks style ids in the
// settings extras until resolveNoteStyles can look up their names. Without the packet, both the
// record and the extras stay as they are.
void IDSettingsReader::readEndnoteOption() {
  VKData *data = existingData(
      InDesignFileMgr::packetOfObject(objects_.resourcesObject(), tag::kEndnoteOption));
  if (data == nullptr) return;
  VKEndnoteOption &record = context_.dataRec()->endnoteOption;
  // Documents of version 13.0 saved before build 118 may start with the
  // title switch.
  if (context_.versionCode == kVersion13 && context_.savedBy.build < 118) {
    // The short is a probe. A 0 or 1 is taken as the title switch; another value, say 5, already
    // belongs to the title string, so the position goes back two bytes and TitleCheck is
    // untouched.
    const int32_t value = readShort(data);
    if (value == 0 || value == 1)
      record.TitleCheck = value;
    else
      data->skip(-2);
  }
  replaceString(&record.EndnoteTitle, objects_.readString(data));
  context_.settingsExtras.endnoteTitleStyle = readLong(data);
  record.EndnoteNumberingStyle = readLong(data);
  record.StartEndnoteNumberAt = readLong(data);
  record.RestartEndnoteNumbering = data->readUInt16();
  // Five shorts between the known fields are kept, in reading order, as endnoteValues 0 to 4.
  // Besides saving them, these reads keep the position right for the fields in between.
  context_.settingsExtras.endnoteValues[0] = readShort(data);
  record.EndnoteMarkerPositioning = data->readUInt16();
  context_.settingsExtras.endnoteValues[1] = readShort(data);
  context_.settingsExtras.endnoteMarkerStyle = readLong(data);
  context_.settingsExtras.endnoteTextStyle = readLong(data);
  replaceString(&record.EndnoteSeparatorText, objects_.readString(data));
  record.ScopeValue = static_cast<uint16_t>(data->readUInt16());
  context_.settingsExtras.endnoteValues[2] = readShort(data);
  record.FrameCreateOption = static_cast<uint16_t>(data->readUInt16());
  context_.settingsExtras.endnoteValues[3] = readShort(data);
  record.ShowEndnotePrefixSuffix = static_cast<uint16_t>(data->readUInt16());
  context_.settingsExtras.endnoteValues[4] = readShort(data);
  replaceString(&record.EndnotePrefix, objects_.readString(data));
  replaceString(&record.EndnoteSuffix, objects_.readString(data));
}

// Second step for the ids that the two option readers stored. It must run after both of them and
// after the style groups are filled; run earlier, it finds no names and changes nothing.
void IDSettingsReader::resolveNoteStyles() {
  VKDocumentDataRec *dataRec = context_.dataRec();
  const IDDocumentSettingsExtras &extras = context_.settingsExtras;
  // The name of the style stored under id in a style group; null for an id
  // of 0 or one the group lacks, which leaves the option's default.
  const auto nameOf = [](VKObject *group, int32_t id) -> VKString * {
    // The cast also turns a null group, or an object of another class, into null, so one test
    // covers a missing group and a wrong one.
    const auto *styles = dynamic_cast<VKStylesGroup *>(group);
    if (styles == nullptr || id == 0) return nullptr;
    const VKStyle *style = VKStyleByID(styles->record.styles.get(), id);
    if (style == nullptr || !style->record.Name) return nullptr;
    // The style's own string, which also carries its built-in mark.
    style->record.Name->retain();
    return style->record.Name.get();
  };
  // A null name ends here and the option keeps its string. A name that was found arrives with the
  // reference retained in nameOf, which replaceString takes over.
  const auto assign = [](VKString **member, VKString *name) {
    if (name != nullptr) replaceString(member, name);
  };
  // Marker styles are looked up among the character styles, text and title styles among the
  // paragraph styles. The group matters because an id is searched for in that one group alone.
  VKFootnoteOption &footnote = dataRec->footnoteOption;
  assign(&footnote.FootnoteMarkerStyle,
         nameOf(dataRec->characterStyleGroup, extras.footnoteMarkerStyle));
  assign(&footnote.FootnoteTextStyle,
         nameOf(dataRec->paragraphStyleGroup, extras.footnoteTextStyle));
  VKEndnoteOption &endnote = dataRec->endnoteOption;
  assign(&endnote.EndnoteTitleStyle,
         nameOf(dataRec->paragraphStyleGroup, extras.endnoteTitleStyle));
  assign(&endnote.EndnoteMarkerStyle,
         nameOf(dataRec->characterStyleGroup, extras.endnoteMarkerStyle));
  assign(&endnote.EndnoteTextStyle, nameOf(dataRec->paragraphStyleGroup, extras.endnoteTextStyle));
}

}  // namespace vkReader
