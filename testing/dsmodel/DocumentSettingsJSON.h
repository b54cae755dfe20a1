/*
 * Turns the preference records of a document into one JSON object by plain string building. A
 * chained writer collects name and value pairs, and a function walks the document's data record,
 * fills a small writer per preference group and hands its finished text to an outer writer as a
 * nested value. Colour ids are resolved against a static base id that the writers share, so the
 * base has to be set before the first colour is written. Enumerations come out as their stored
 * numbers and missing strings as empty ones, so a reader that left a field alone shows its default
 * here.
 */
#pragma once

// The document settings every reader of a layout format fills (preferences,
// named grids, custom stroke styles, XML tags and export preferences) as one
// JSON object, for dsmodel's "settings" field.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKMetadataAndXML.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/indesign/InDesignDocument.h"

namespace dsmodel {

// Collects the members of one JSON object in call order. The adders return the writer itself, so
// calls can be chained, and they end in raw(), which places the commas. Names are not checked for
// duplicates: adding one twice writes it twice.
class SettingsJSON {
 public:
  // Id of the document's first stock colour, or 0 when it has none. It is static so that the
  // temporary writers of nested groups can resolve colours without being handed it. The value
  // stays in place until documentSettingsJSON sets it for the next document.
  static inline int64_t firstStockColor = 0;

  // Prints six significant digits without trailing zeros, so small rounding differences between
  // two readers disappear: 612.0 becomes 612 and 841.889764 becomes 841.89.
  SettingsJSON &number(const char *name, double value) {
    char text[32];
    // The longest %.6g result, such as -1.23457e-308, has 13 characters, so 32 bytes hold it with
    // its terminator.
    std::snprintf(text, sizeof text, "%.6g", value);
    return raw(name, text);
  }
  // Kept apart from number() because ids and flag words must come out exact: 1234567 stays 1234567
  // here, while %.6g would turn it into 1.23457e+06.
  SettingsJSON &integer(const char *name, int64_t value) {
    return raw(name, std::to_string(value));
  }
  // A null string is written as "", so a missing text and an empty one look the same in the
  // output.
  SettingsJSON &text(const char *name, const VKString *value) {
    return raw(name, quoted(value != nullptr ? value->cString() : ""));
  }
  // Writes several values as one array under a single name, in the order given. The values carry
  // no labels, so the order at the call is part of the output format: {0, 8.5, 8.5, 0} becomes [0,
  // 8.5, 8.5, 0].
  SettingsJSON &numbers(const char *name, std::initializer_list<double> values) {
    std::string list = "[";
    for (const double value : values) {
      char text[32];
      std::snprintf(text, sizeof text, "%.6g", value);
      // A length above 1 means that something follows the opening bracket, so a comma is due. The
      // std::string around the buffer is needed too, because two character pointers can't be
      // joined with +.
      list += (list.size() > 1 ? ", " : "") + std::string(text);
    }
    return raw(name, list + "]");
  }
  // A user-interface colour by the name of its stock colour ("Light Blue"),
  // or its id when it names none.
  SettingsJSON &color(const char *name, int64_t id) {
    // The position in the stock colour table is the distance from the first stock id. With a base
    // of 100, id 103 gives index 3. This relies on the document's stock ids running on without
    // gaps in the order of the table.
    const int64_t index = id - firstStockColor;
    // A base of 0 means there is nothing to count from. Ids below the base give a negative index
    // and ids past the table give one too large; both must be kept away from the table lookup.
    if (firstStockColor > 0 && index >= 0 && index < kVKStockColorCount)
      return raw(name, quoted(VKStockColorTable[index].name));
    // An id that is no stock colour is written as a bare number, so the JSON type alone tells it
    // from a resolved name, which is a string.
    return integer(name, id);
  }
  // The one place where a member is appended. The name is quoted here but the value is taken as it
  // is, so it must already be complete JSON: a number, a quoted string, an array or the done()
  // text of another writer.
  SettingsJSON &raw(const char *name, const std::string &value) {
    // The text starts out as a lone brace, so a length of 1 means that this is the first member
    // and takes no comma.
    out_ += (out_.size() > 1 ? ", " : "") + quoted(name) + ": " + value;
    return *this;
  }
  // Returns a closed copy and leaves the collected text open, so the writer itself is unchanged.
  // With no members added the result is {}.
  std::string done() const { return out_ + "}"; }

  static std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
      // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
      // pass the test for control characters below. The unsigned value keeps them out of it.
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (byte < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
        out += escaped;
      } else {
        out += c;
      }
    }
    return out + "\"";
  }

 private:
  // The object text so far, without its closing brace. raw() takes a length of 1 as "no member
  // yet", so the initial value must stay a single character.
  std::string out_ = "{";
};

// Builds the whole settings object. The document and its data record must not be null, since both
// are used unchecked; the lists inside the record may be. The groups are written in a fixed order,
// so the text of two documents can be compared directly.
inline std::string documentSettingsJSON(vkReader::VKDocument *document) {
  const VKDocumentDataRec &r = *document->dataRec;
  SettingsJSON out;
  // User-interface colours are ids from the first stock colour's on.
  int64_t firstStock = 0;
  // The first entry of the list supplies the base id. An empty or missing list leaves it 0, which
  // makes color() print ids.
  if (r.stockColors != nullptr && r.stockColors->count() > 0)
    firstStock = static_cast<const VKStockColor *>(r.stockColors->objectAtIndex(0))->stockID;
  // Must come before the first color() call, the one for the ruler guides below. It is assigned
  // even when it is 0, so that the base of a document handled earlier in the same run doesn't
  // carry over.
  SettingsJSON::firstStockColor = firstStock;

  const VKDocumentPreference &page = r.documentPreference;
  // Null for the other readers. It guards the two values below that come from the InDesign reader
  // itself and not from the shared data record.
  auto *indesign = dynamic_cast<vkReader::InDesignDocument *>(document);
  // A named writer, unlike the temporaries further down, because its first member depends on the
  // reader. PagesPerDocument is left out altogether for other readers, so its absence differs from
  // a value of 0.
  SettingsJSON pageJSON;
  // The model has no place for it; the InDesign reader keeps it aside.
  if (indesign != nullptr)
    pageJSON.integer("PagesPerDocument", indesign->settingsExtras().pagesPerDocument);
  // The facing pages bit is printed as 0 or 1 of its own, while "flags" keeps the low ten bits of
  // the word, so higher bits can't show up as differences. Bleeds and slugs both run top, bottom,
  // inside or left, outside or right.
  out.raw("documentPreference",
          pageJSON.number("PageWidth", page.PageWidth)
              .number("PageHeight", page.PageHeight)
              .integer("FacingPages", page.flags & VKDocumentPreference::kFacingPages ? 1 : 0)
              .numbers("bleeds", {page.DocumentBleedTopOffset, page.DocumentBleedBottomOffset,
                                  page.DocumentBleedInsideOrLeftOffset,
                                  page.DocumentBleedOutsideOrRightOffset})
              .numbers("slugs", {page.SlugTopOffset, page.SlugBottomOffset,
                                 page.SlugInsideOrLeftOffset, page.SlugRightOrOutsideOffset})
              .integer("PageBinding", page.PageBinding)
              .integer("Intent", page.Intent)
              .integer("flags", page.flags & 0x3FF)
              .done());
  const VKMarginPreference &margins = r.marginPreference;
  // The temporary writer lives until the end of the full statement, so the references passed along
  // the chain stay valid, and done() returns an independent string. The margins run top, bottom,
  // left, right.
  out.raw("marginPreference",
          SettingsJSON()
              .numbers("margins", {margins.Top, margins.Bottom, margins.Left, margins.Right})
              .integer("ColumnCount", margins.ColumnCount)
              .number("ColumnGutter", margins.ColumnGutter)
              .done());
  const VKGuidePreference &guides = r.guidePreference;
  // The flag word is printed unmasked here, so a difference in whichever bit shows. The ruler
  // guide colour is the first value that needs the stock colour base.
  out.raw("guidePreference",
          SettingsJSON()
              .integer("flags", guides.flags)
              .number("RulerGuidesViewThreshold", guides.RulerGuidesViewThreshold)
              .color("RulerGuidesColor", guides.RulerGuidesColor)
              .done());
  const VKGridPreference &grid = r.gridPreference;
  // Keeps the low four bits of the flags: a stored 0x1F is printed as 15.
  out.raw("gridPreference",
          SettingsJSON()
              .integer("flags", grid.flags & 0x0F)
              .number("BaselineStart", grid.BaselineStart)
              .number("BaselineDivision", grid.BaselineDivision)
              .number("BaselineViewThreshold", grid.BaselineViewThreshold)
              .number("HorizontalGridlineDivision", grid.HorizontalGridlineDivision)
              .number("VerticalGridlineDivision", grid.VerticalGridlineDivision)
              .number("HorizontalGridSubdivision", grid.HorizontalGridSubdivision)
              .number("VerticalGridSubdivision", grid.VerticalGridSubdivision)
              .integer("BaselineGridRelativeOption", grid.BaselineGridRelativeOption)
              .color("GridColor", grid.GridColor)
              .color("BaselineColor", grid.BaselineColor)
              .done());
  const VKViewPreference &view = r.viewPreference;
  // The measurement units are printed as their stored codes, not as unit names. Of the flags the
  // two lowest bits are kept.
  out.raw("viewPreference",
          SettingsJSON()
              .integer("HorizontalMeasurementUnits", view.HorizontalMeasurementUnits)
              .integer("VerticalMeasurementUnits", view.VerticalMeasurementUnits)
              .integer("StrokeMeasurementUnits", view.StrokeMeasurementUnits)
              .integer("PrintDialogMeasurementUnits", view.PrintDialogMeasurementUnits)
              .number("PointsPerInch", view.PointsPerInch)
              .number("CursorKeyIncrement", view.CursorKeyIncrement)
              .number("GuideSnaptoZone", view.GuideSnaptoZone)
              .integer("RulerOrigin", view.RulerOrigin)
              .integer("flags", view.flags & 0x03)
              .done());
  const VKTextPreference &text = r.textPreference;
  out.raw("textPreference", SettingsJSON()
                                .integer("flags", text.flags)
                                .number("SuperscriptSize", text.SuperscriptSize)
                                .number("SuperscriptPosition", text.SuperscriptPosition)
                                .number("SubscriptSize", text.SubscriptSize)
                                .number("SubscriptPosition", text.SubscriptPosition)
                                .number("SmallCap", text.SmallCap)
                                .number("LeadingKeyIncrement", text.LeadingKeyIncrement)
                                .number("BaselineShiftKeyIncrement", text.BaselineShiftKeyIncrement)
                                .number("KerningKeyIncrement", text.KerningKeyIncrement)
                                .done());
  const VKTextFramePreferenceRec &frame = r.textFramePreference;
  // The insets run top, left, bottom, right, which is not the order of the page margins above. The
  // flags are cut to their low seven bits.
  out.raw("textFramePreference",
          SettingsJSON()
              .integer("TextColumnCount", frame.TextColumnCount)
              .number("TextColumnGutter", frame.TextColumnGutter)
              .number("TextColumnFixedWidth", frame.TextColumnFixedWidth)
              .numbers("InsetSpacing", {frame.InsetSpacing.top, frame.InsetSpacing.left,
                                        frame.InsetSpacing.bottom, frame.InsetSpacing.right})
              .integer("FirstBaselineOffset", frame.FirstBaselineOffset)
              .number("MinimumFirstBaselineOffset", frame.MinimumFirstBaselineOffset)
              .integer("VerticalJustification", frame.VerticalJustification)
              .number("VerticalThreshold", frame.VerticalThreshold)
              .integer("flags", frame.flags & 0x7F)
              .integer("AutoSizingType", frame.AutoSizingType)
              .integer("AutoSizingReferencePoint", frame.AutoSizingReferencePoint)
              .done());
  const VKTextWrapRec &wrap = r.textWrapPreference;
  // The offsets use the same top, left, bottom, right order as the frame insets, and the two
  // lowest flag bits are kept.
  out.raw("textWrapPreference",
          SettingsJSON()
              .integer("TextWrapMode", wrap.TextWrapMode)
              .integer("TextWrapSide", wrap.TextWrapSide)
              .integer("flags", wrap.flags & 0x03)
              .numbers("TextWrapOffset", {wrap.TextWrapOffset.top, wrap.TextWrapOffset.left,
                                          wrap.TextWrapOffset.bottom, wrap.TextWrapOffset.right})
              .done());
  const VKStoryPreferenceRec &story = r.storyPreference;
  out.raw("storyPreference", SettingsJSON()
                                 .integer("OpticalMarginAlignment", story.OpticalMarginAlignment)
                                 .number("OpticalMarginSize", story.OpticalMarginSize)
                                 .integer("FrameType", story.FrameType)
                                 .integer("StoryOrientation", story.StoryOrientation)
                                 .integer("StoryDirection", story.StoryDirection)
                                 .done());
  const VKAnchoredObjectSettingRec &anchored = r.anchoredObjectSetting;
  // The mask 0x07 keeps three flag bits; the alignments and reference points are printed as stored
  // codes.
  out.raw("anchoredObjectSetting",
          SettingsJSON()
              .integer("AnchoredPosition", anchored.AnchoredPosition)
              .integer("flags", anchored.flags & 0x07)
              .integer("AnchorPoint", anchored.AnchorPoint)
              .integer("HorizontalAlignment", anchored.HorizontalAlignment)
              .integer("HorizontalReferencePoint", anchored.HorizontalReferencePoint)
              .integer("VerticalAlignment", anchored.VerticalAlignment)
              .integer("VerticalReferencePoint", anchored.VerticalReferencePoint)
              .number("AnchorXoffset", anchored.AnchorXoffset)
              .number("AnchorYoffset", anchored.AnchorYoffset)
              .number("AnchorSpaceAbove", anchored.AnchorSpaceAbove)
              .done());
  const VKAnchoredObjectDefault &anchorDefault = r.anchoredObjectDefault;
  out.raw("anchoredObjectDefault",
          SettingsJSON()
              .integer("AnchorContent", anchorDefault.AnchorContent)
              .number("InitialAnchorWidth", anchorDefault.InitialAnchorWidth)
              .number("InitialAnchorHeight", anchorDefault.InitialAnchorHeight)
              .done());
  const VKFootnoteOption &note = r.footnoteOption;
  // Prefix and Suffix may be null and then print as "". The flag word is printed whole.
  out.raw("footnoteOption",
          SettingsJSON()
              .integer("StartAt", note.StartAt)
              .text("Prefix", note.Prefix)
              .text("Suffix", note.Suffix)
              .integer("flags", note.flags)
              .number("SpaceBetween", note.SpaceBetween)
              .number("Spacer", note.Spacer)
              .number("FootnoteMinimumFirstBaselineOffset", note.FootnoteMinimumFirstBaselineOffset)
              .number("FootnoteFirstBaselineOffset", note.FootnoteFirstBaselineOffset)
              .number("RuleLineWeight", note.RuleLineWeight)
              .number("RuleTint", note.RuleTint)
              .number("RuleLeftIndent", note.RuleLeftIndent)
              .number("RuleWidth", note.RuleWidth)
              .number("RuleOffset", note.RuleOffset)
              .number("ContinuingRuleLineWeight", note.ContinuingRuleLineWeight)
              .number("ContinuingRuleWidth", note.ContinuingRuleWidth)
              .number("ContinuingRuleOffset", note.ContinuingRuleOffset)
              .integer("RestartNumbering", note.RestartNumbering)
              .integer("ShowPrefixSuffix", note.ShowPrefixSuffix)
              .integer("markerPosition", note.markerPosition)
              .integer("FootnoteNumberingStyle", note.FootnoteNumberingStyle)
              .done());

  std::string grids = "[";
  // The null test sits in the loop condition, so a document without the list yields an empty array
  // and not a missing field.
  for (int64_t index = 0; r.namedGrids != nullptr && index < r.namedGrids->count(); ++index) {
    const auto *named = static_cast<const VKNamedGrid *>(r.namedGrids->objectAtIndex(index));
    // Null entries are skipped without a placeholder, so a position in the output can be lower
    // than the index in the model's list.
    if (named == nullptr) continue;
    SettingsJSON entry;
    entry.text("Name", named->record.Name.get());
    // A grid without its data record still appears, with nothing but its name, so the number of
    // grids stays right.
    if (const VKGridDataInformation *data = named->record.gridDataInformation.get()) {
      entry.number("PointSize", data->record.PointSize)
          .number("CharacterAki", data->record.CharacterAki)
          .number("LineAki", data->record.LineAki)
          .number("HorizontalScale", data->record.HorizontalScale)
          .number("VerticalScale", data->record.VerticalScale);
    }
    grids += (grids.size() > 1 ? ", " : "") + entry.done();
  }
  out.raw("namedGrids", grids + "]");
  // Custom stroke styles: the InDesign reader keeps them; a package's are
  // the built-in ones only, which the model knows by name.
  int64_t customStrokes = 0;
  // Other readers report 0 here, as does an InDesign document whose style list is missing.
  if (indesign != nullptr && indesign->strokeStyles() != nullptr)
    customStrokes = indesign->strokeStyles()->count();
  out.integer("customStrokeStyles", customStrokes);

  const VKXMLPreference &xml = r.xmlPreference;
  // The four tag names go through text() and the four colours through color(), so a tag colour
  // reads as a name when it lies in the stock range and as an id otherwise.
  out.raw("xmlPreference", SettingsJSON()
                               .text("DefaultStoryTagName", xml.DefaultStoryTagName)
                               .text("DefaultTableTagName", xml.DefaultTableTagName)
                               .text("DefaultCellTagName", xml.DefaultCellTagName)
                               .text("DefaultImageTagName", xml.DefaultImageTagName)
                               .color("DefaultStoryTagColor", xml.DefaultStoryTagColor)
                               .color("DefaultTableTagColor", xml.DefaultTableTagColor)
                               .color("DefaultCellTagColor", xml.DefaultCellTagColor)
                               .color("DefaultImageTagColor", xml.DefaultImageTagColor)
                               .done());
  std::string tags = "[";
  for (int64_t index = 0; r.xmlTags != nullptr && index < r.xmlTags->count(); ++index) {
    const auto *tag = static_cast<const VKXMLTag *>(r.xmlTags->objectAtIndex(index));
    if (tag == nullptr) continue;
    // Tags follow the order of the model's list. The name may be null and is then written as "".
    tags += (tags.size() > 1 ? ", " : "") + SettingsJSON()
                                                .text("Name", tag->record.Name.get())
                                                .color("TagColor", tag->record.TagColor)
                                                .done();
  }
  out.raw("xmlTags", tags + "]");
  const VKXMLImportPreference &import = r.xmlImportPreference;
  out.raw("xmlImportPreference", SettingsJSON()
                                     .integer("flags", import.flags)
                                     .integer("ImportStyle", import.ImportStyle)
                                     .text("TransformFilename", import.TransformFilename)
                                     .done());
  const VKXMLExportPreference &xmlExport = r.xmlExportPreference;
  // Two separate flag words are printed, both unmasked. The resolution goes through number(), as
  // it can carry a fraction.
  out.raw("xmlExportPreference",
          SettingsJSON()
              .integer("flags", xmlExport.flags)
              .integer("moreFlags", xmlExport.moreFlags)
              .integer("FileEncoding", xmlExport.FileEncoding)
              .integer("ImageConversion", xmlExport.ImageConversion)
              .integer("GIFOptionsPalette", xmlExport.GIFOptionsPalette)
              .integer("JPEGOptionsQuality", xmlExport.JPEGOptionsQuality)
              .integer("JPEGOptionsFormat", xmlExport.JPEGOptionsFormat)
              .integer("CopyOptimizedImages", xmlExport.CopyOptimizedImages)
              .integer("CharacterReferences", xmlExport.CharacterReferences)
              .integer("ExportUntaggedTablesFormat", xmlExport.ExportUntaggedTablesFormat)
              .number("resolution", xmlExport.resolution)
              .done());
  const VKHTMLExportPreference &html = r.htmlExportPreference;
  // The margins run left, right, top, bottom here, unlike the page margins, which start with the
  // top.
  out.raw("htmlExportPreference",
          SettingsJSON()
              .integer("flags", html.flags)
              .integer("ExportOrder", html.ExportOrder)
              .integer("BulletExportOption", html.BulletExportOption)
              .integer("NumberedListExportOption", html.NumberedListExportOption)
              .integer("ImageExportOption", html.ImageExportOption)
              .integer("ImageExportResolution", html.ImageExportResolution)
              .integer("CustomImageSizeOption", html.CustomImageSizeOption)
              .integer("ImageAlignment", html.ImageAlignment)
              .number("ImageSpaceBefore", html.ImageSpaceBefore)
              .number("ImageSpaceAfter", html.ImageSpaceAfter)
              .integer("ImageConversion", html.ImageConversion)
              .integer("GIFOptionsPalette", html.GIFOptionsPalette)
              .integer("JPEGOptionsQuality", html.JPEGOptionsQuality)
              .integer("JPEGOptionsFormat", html.JPEGOptionsFormat)
              .integer("Level", html.Level)
              .integer("CSSExportOption", html.CSSExportOption)
              .numbers("margins",
                       {html.LeftMargin, html.RightMargin, html.TopMargin, html.BottomMargin})
              .integer("MarginUnit", html.MarginUnit)
              .integer("SpaceUnit", html.SpaceUnit)
              .done());
  const VKEPubExportPreference &epub = r.ePubExportPreference;
  // The margins follow the left, right, top, bottom order of the HTML group. Image resolution and
  // alignment go through number() here and through integer() there; values of up to six digits
  // look the same either way.
  out.raw("ePubExportPreference",
          SettingsJSON()
              .integer("flags", epub.flags)
              .integer("Version", epub.Version)
              .integer("ExportOrder", epub.ExportOrder)
              .integer("EpubCover", epub.EpubCover)
              .text("CoverImageFile", epub.CoverImageFile)
              .text("TocStyleName", epub.TocStyleName)
              .text("EpubPublisher", epub.EpubPublisher)
              .integer("BulletExportOption", epub.BulletExportOption)
              .integer("NumberedListExportOption", epub.NumberedListExportOption)
              .numbers("margins",
                       {epub.LeftMargin, epub.RightMargin, epub.TopMargin, epub.BottomMargin})
              .number("ImageExportResolution", epub.ImageExportResolution)
              .number("ImageAlignment", epub.ImageAlignment)
              .number("ImageSpaceBefore", epub.ImageSpaceBefore)
              .number("ImageSpaceAfter", epub.ImageSpaceAfter)
              .number("ImagePageBreak", epub.ImagePageBreak)
              .integer("ImageConversion", epub.ImageConversion)
              .integer("GIFOptionsPalette", epub.GIFOptionsPalette)
              .integer("JPEGOptionsQuality", epub.JPEGOptionsQuality)
              .integer("JPEGOptionsFormat", epub.JPEGOptionsFormat)
              .integer("Level", epub.Level)
              .integer("SpaceUnit", epub.SpaceUnit)
              .done());
  return out.done();
}

}  // namespace dsmodel
