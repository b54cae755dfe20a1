/*
 * Serialises the document-level records of a layout document into one JSON object.
 * documentRecordsJSON is the entry point: it reads the document's data record, sends the lists
 * through recordList with a small function per record type, and adds the single option groups
 * directly. The InDesign print preference comes from the reader object itself, so
 * printPreferenceJSON gets the document and not its data record. Missing lists become [] and
 * missing single objects null, which keeps the set of top-level keys constant.
 */
#pragma once

// The document-level records every reader of a layout format fills (text
// variables, sections, users, assignments, bullets and the option groups of
// dictionary, linked content, index, data merge and booklet), and the print
// preference an InDesign document parses, as one JSON object for dsmodel's
// "records" field.

#include <cstdio>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/classes/VKSection.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/model/text/VKTextVariable.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "testing/dsmodel/DocumentSettingsJSON.h"

namespace dsmodel {

// T is the object class expected in the container, and item turns its record into finished JSON. A
// null container gives [], and null entries or objects of another class are skipped without
// leaving a gap.
template <typename T, typename Container, typename Item>
std::string recordList(const Container *container, Item item) {
  std::string list = "[";
  for (int64_t index = 0; container != nullptr && index < container->count(); ++index) {
    const auto *object = dynamic_cast<const T *>(container->objectAtIndex(index));
    if (object == nullptr) continue;
    // The list starts as a single bracket, so a size above 1 means an entry is already there and a
    // comma is due. This holds only while item never returns an empty string.
    list += (list.size() > 1 ? ", " : "") + item(object->record);
  }
  return list + "]";
}

// Writes an ID as u and lowercase hexadecimal: 255 becomes "uff". The cast makes a negative ID
// print as its 32-bit pattern, -1 as "uffffffff", which is the longest form and fits the buffer.
inline std::string selfText(int32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "u%x", static_cast<uint32_t>(id));
  return SettingsJSON::quoted(text);
}

// The print preference of an InDesign document; null for other readers or
// a document without print settings.
inline std::string printPreferenceJSON(vkReader::VKDocument *document) {
  // The cast gives null both for a null document and for another reader's document, so the two
  // cases end in the same null below.
  auto *indesign = dynamic_cast<vkReader::InDesignDocument *>(document);
  const auto *preference =
      indesign != nullptr
          ? dynamic_cast<const VKPrintPreference *>(indesign->listExtras().printPreference.get())
          : nullptr;
  if (preference == nullptr) return "null";
  const VKPrintPreferenceRec &r = preference->record;
  const VKPrintPresetRec &p = r.preset;
  // The comparison with zero comes before the conversion, so a set bit gives 1 whatever its
  // position: a mask result of 8 prints as 1, not 8.
  auto flag = [&p](uint64_t bit) { return static_cast<int64_t>((p.flags & bit) != 0); };
  // The values come from two records: r is the preference itself, and p is the preset inside it,
  // which also holds the flag bits.
  return SettingsJSON()
      .text("ActivePrinterPreset", p.ActivePrinterPreset.get())
      .integer("Copies", r.Copies)
      .integer("Collating", flag(kVKPresetCollating))
      .integer("ReverseOrder", flag(kVKPresetReverseOrder))
      .integer("Sequence", r.Sequence)
      .integer("PrintSpreads", flag(kVKPresetPrintSpreads))
      .integer("PrintMasterPages", flag(kVKPresetPrintMasterPages))
      .integer("PrintNonprinting", flag(kVKPresetPrintNonprinting))
      .integer("PrintBlankPages", flag(kVKPresetPrintBlankPages))
      .integer("PrintGuidesGrids", flag(kVKPresetPrintGuidesGrids))
      .number("ScaleWidth", r.ScaleWidth)
      .number("ScaleHeight", r.ScaleHeight)
      .number("MarkOffset", p.MarkOffset)
      .number("BleedTop", p.BleedTop)
      .number("BleedBottom", p.BleedBottom)
      .number("BleedInside", p.BleedInside)
      .number("BleedOutside", p.BleedOutside)
      .text("PaperSize", p.PaperSize.get())
      .done();
}

// The document and its data record must not be null, as both are used without a check.
inline std::string documentRecordsJSON(vkReader::VKDocument *document) {
  const VKDocumentDataRec &r = *document->dataRec;
  SettingsJSON out;
  // Values that are already JSON, such as lists, nested objects and null, go in through raw.
  out.raw("textVariables",
          recordList<VKTextVariable>(r.textVariables, [](const VKTextVariableRec &v) {
            // The variable type is written as a name, not a number, so it is quoted here before
            // raw takes it.
            return SettingsJSON()
                .text("Name", v.Name.get())
                .raw("VariableType", SettingsJSON::quoted(VKTextVariableTypeName(v.VariableType)))
                .done();
          }));
  // PageStart is a reference to a page and is printed in the ID form of selfText. Only the two
  // lowest flag bits are kept: a stored 7 prints as 3.
  out.raw("sections", recordList<VKSection>(r.sections, [](const VKSectionRec &s) {
            return SettingsJSON()
                .raw("PageStart", selfText(s.PageStart))
                .text("Marker", s.Marker.get())
                .integer("PageNumberStyle", s.PageNumberStyle)
                .integer("PageNumberStart", s.PageNumberStart)
                .integer("flags", s.flags & 3)
                .done();
          }));
  out.raw("documentUsers", recordList<VKDocUser>(r.documentUsers, [](const VKDocUserRec &u) {
            return SettingsJSON()
                .text("UserName", u.UserName.get())
                .integer("UserColor", u.UserColor)
                .done();
          }));
  // For the assigned stories only their number is printed, not the stories themselves.
  out.raw("assignments", recordList<VKAssignment>(r.assignments, [](const VKAssignmentRec &a) {
            return SettingsJSON()
                .text("Name", a.Name.get())
                .text("UserName", a.UserName.get())
                .text("FilePath", a.FilePath.get())
                .integer("FrameColor", a.FrameColor)
                .integer("ExportOptions", a.ExportOptions)
                .integer("IncludeLinksWhenPackage", a.IncludeLinksWhenPackage)
                .integer("assignedStories", a.assignedStoryCount)
                .done();
          }));
  // The bullets sit one level down, inside the numbering object. If that is missing or of another
  // class, the null container makes recordList answer [].
  const auto *numbering = dynamic_cast<const VKBulletsNumbering *>(r.bulletsNumbering);
  out.raw("bullets",
          recordList<VKABullet>(numbering != nullptr ? numbering->record.bullets.get() : nullptr,
                                [](const VKABulletRec &b) {
                                  return SettingsJSON()
                                      .integer("CharacterType", b.CharacterType)
                                      .integer("CharacterValue", b.CharacterValue)
                                      .done();
                                }));
  // These flags are printed whole, unlike the masked ones further down, so a change in any bit
  // shows in the output.
  out.raw("dictionaryPreference", SettingsJSON()
                                      .integer("Composition", r.dictionaryPreference.Composition)
                                      .integer("flags", r.dictionaryPreference.flags)
                                      .done());
  // The masks keep the low five bits here and the low seven bits below; a stored 0x25 prints as 5
  // here. Higher bits never reach the output.
  out.integer("linkedStoryOption", r.linkedStoryOptions & 0x1F);
  out.integer("linkedPageItemOption", r.linkedPageItemOption.flags & 0x7F);
  out.raw("indexOptions", SettingsJSON()
                              .text("Title", r.indexOptions.Title)
                              .text("TitleStyle", r.indexOptions.TitleStyle)
                              .integer("flags", r.indexOptions.flags & 1)
                              .integer("IndexFormat", r.indexOptions.IndexFormat)
                              .done());
  const VKDataMergeOption &merge = r.dataMergeOption;
  out.raw("dataMergeOption", SettingsJSON()
                                 .integer("flags", merge.flags & 0x0F)
                                 .integer("FittingOption", merge.FittingOption)
                                 .integer("DocumentSize", merge.DocumentSize)
                                 .done());
  // The cast covers a missing object and one of another class alike, and both lead to the null
  // branch.
  const auto *booklet = dynamic_cast<const VKPrintBookletOption *>(r.printBookletOption);
  if (booklet != nullptr) {
    const VKPrintBookletOptionRec &b = booklet->record;
    // The margins are written as one array whose order carries the meaning: top, bottom, left,
    // right. Anything that reads the array depends on that order.
    out.raw("printBookletOption",
            SettingsJSON()
                .integer("BookletType", b.BookletType)
                .numbers("margins", {b.TopMargin, b.BottomMargin, b.LeftMargin, b.RightMargin})
                .number("SpaceBetweenPages", b.SpaceBetweenPages)
                .number("BleedBetweenPages", b.BleedBetweenPages)
                .number("Creep", b.Creep)
                .integer("SignatureSize", b.SignatureSize)
                .integer("flags", b.flags & 7)
                .done());
  } else {
    // The key is written even without a booklet record, so the output tells an absent record from
    // one whose values are zero.
    out.raw("printBookletOption", "null");
  }
  out.raw("printPreference", printPreferenceJSON(document));
  return out.done();
}

}  // namespace dsmodel
