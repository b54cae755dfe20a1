/*
 * Tears down the objects that a document's record refers to. VKReleaseDocumentDataObjects walks
 * the record roughly in declaration order and hands the preference blocks to
 * releasePreferenceObjects partway through. Owned pointers are released and nulled one by one,
 * while embedded attribute records are overwritten with default values so that they drop what they
 * hold. That walk has to run before the VKDocumentData object is destroyed, since the destructor
 * itself releases a single member. VKSetLowResPreviewFolder is the one writer here, and the string
 * it stores is released by the same walk.
 */
#include "engine/model/VKDocumentData.h"

#include <initializer_list>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/classes/VKWrittenSpreads.h"

// Members of record_ with destructors of their own are destroyed after this body, but raw pointers
// are not. Whatever VKReleaseDocumentDataObjects has not released by now would therefore leak.
VKDocumentData::~VKDocumentData() { VKReleaseAndNull(&record_.attachedObject); }

void VKReleaseStringSet(VKEpubAccessibility *set) {
  if (set == nullptr) return;
  // The loop variable is a reference to the pointer, so the slot in the set itself becomes null.
  // With a plain VKString * only a copy would be nulled and the set would keep a stale pointer.
  for (VKString *&text : set->texts) VKReleaseAndNull(&text);
}

namespace {

// The texts of the export blocks are fields named after their IDML
// attributes and are released by name; the nine accessibility texts of each
// EPub block are one run, released with VKReleaseStringSet.
void releasePreferenceObjects(VKDocumentDataRec *rec) {
  // The embedded settings have no pointer to release here. Assigning a fresh value makes the old
  // one drop its objects and also puts its plain values back to their defaults.
  rec->defaultTransparency = VKTransparencySettings();
  // This must be a reference, as the blocks below are. With a copy, the strings would be released
  // while the record still pointed at them.
  VKEPubExportPreference &ePub = rec->ePubExportPreference;
  VKReleaseAndNull(&ePub.EpubPublisher);
  VKReleaseAndNull(&ePub.Id);
  VKReleaseAndNull(&ePub.CoverImageFile);
  VKReleaseAndNull(&ePub.TocStyleName);
  VKReleaseAndNull(&ePub.ParagraphStyleName);
  VKReleaseAndNull(&ePub.ExternalCSSPath);
  VKReleaseAndNull(&ePub.ExternalStyleSheets);
  VKReleaseAndNull(&ePub.Javascripts);
  // The list holds the addresses of the fields, so text is already a VKString ** and is passed on
  // without another &.
  for (VKString **text : {&ePub.EpubTitle, &ePub.EpubCreator, &ePub.EpubDate, &ePub.EpubDescription,
                          &ePub.EpubRights, &ePub.EpubSubject}) {
    VKReleaseAndNull(text);
  }
  VKReleaseStringSet(&ePub.accessibility);

  // The fixed-layout block repeats many field names of the block above, but these are separate
  // pointers with their own references, so both blocks need their own releases.
  VKEPubFixedLayoutExportPreference &fixedLayout = rec->ePubFixedLayoutExportPreference;
  VKReleaseAndNull(&fixedLayout.ExternalStyleSheets);
  VKReleaseAndNull(&fixedLayout.ExternalCSSPath);
  VKReleaseAndNull(&fixedLayout.Javascripts);
  VKReleaseAndNull(&fixedLayout.EpubTitle);
  VKReleaseAndNull(&fixedLayout.EpubCreator);
  VKReleaseAndNull(&fixedLayout.EpubDate);
  VKReleaseAndNull(&fixedLayout.EpubDescription);
  VKReleaseAndNull(&fixedLayout.EpubRights);
  VKReleaseAndNull(&fixedLayout.EpubSubject);
  VKReleaseAndNull(&fixedLayout.EpubPageRange);
  VKReleaseAndNull(&fixedLayout.EpubPublisher);
  VKReleaseAndNull(&fixedLayout.Id);
  VKReleaseAndNull(&fixedLayout.CoverImageFile);
  VKReleaseAndNull(&fixedLayout.TocStyleName);
  VKReleaseStringSet(&fixedLayout.accessibility);

  VKHTMLExportPreference &html = rec->htmlExportPreference;
  VKReleaseAndNull(&html.ServerPath);
  VKReleaseAndNull(&html.ImageExtension);
  VKReleaseAndNull(&html.JavascriptURL);
  VKReleaseAndNull(&html.ExternalStyleSheets);
  VKReleaseAndNull(&html.Javascripts);

  VKPublishExportPreference &publish = rec->publishExportPreference;
  VKReleaseAndNull(&publish.CoverImageFile);
  VKReleaseAndNull(&publish.PublishPageRange);
  VKReleaseAndNull(&publish.PublishDescription);
  VKReleaseAndNull(&publish.PublishFileName);
  VKReleaseAndNull(&publish.CoverPage);

  VKXMLPreference &xml = rec->xmlPreference;
  VKReleaseAndNull(&xml.DefaultStoryTagName);
  VKReleaseAndNull(&xml.DefaultTableTagName);
  VKReleaseAndNull(&xml.DefaultImageTagName);
  VKReleaseAndNull(&xml.DefaultCellTagName);

  VKEndnoteOption &endnote = rec->endnoteOption;
  VKReleaseAndNull(&endnote.EndnoteTitle);
  VKReleaseAndNull(&endnote.EndnoteTitleStyle);
  VKReleaseAndNull(&endnote.EndnoteMarkerStyle);
  VKReleaseAndNull(&endnote.EndnoteTextStyle);
  VKReleaseAndNull(&endnote.EndnoteSeparatorText);
  VKReleaseAndNull(&endnote.EndnotePrefix);
  VKReleaseAndNull(&endnote.EndnoteSuffix);

  // Two more texts of this block, FootnoteTextStyle and FootnoteMarkerStyle, are released further
  // down through this same reference.
  VKFootnoteOption &footnote = rec->footnoteOption;
  VKReleaseAndNull(&footnote.Prefix);
  VKReleaseAndNull(&footnote.Suffix);
  VKReleaseAndNull(&footnote.separatorText);

  VKIndexOptions &index = rec->indexOptions;
  // A text field added to the index options must also be added to this list, because nothing else
  // here releases it.
  for (VKString **text :
       {&index.Title, &index.TitleStyle, &index.Level1Style, &index.Level2Style, &index.Level3Style,
        &index.Level4Style, &index.SectionHeadingStyle, &index.PageNumberStyle,
        &index.CrossReferenceStyle, &index.CrossReferenceTopicStyle, &index.FollowingTopicSeparator,
        &index.BetweenEntriesSeparator, &index.PageRangeSeparator,
        &index.BetweenPageNumbersSeparator, &index.BeforeCrossReferenceSeparator,
        &index.EntryEndSeparator}) {
    VKReleaseAndNull(text);
  }
  // Although its values are copied from defaultTransparency, this is a separate record, and the
  // reset at the top of the function does not reach it.
  rec->pageItemTransparency = VKTransparencySettings();

  VKWatermarkPreference &watermark = rec->watermarkPreference;
  VKReleaseAndNull(&watermark.WatermarkText);
  VKReleaseAndNull(&watermark.WatermarkFontFamily);
  VKReleaseAndNull(&watermark.WatermarkFontStyle);

  rec->layoutGridDataInformation = {};
  rec->storyGridDataInformation = {};
  rec->textWrapPreference = {};
  rec->contourOption = {};
  VKReleaseAndNull(&rec->printBookletOption);
  // The print settings are kept in several forms: XML bytes, settings objects and platform
  // records. Each form has its own pointer for normal and for booklet printing, so six releases
  // follow.
  VKReleaseAndNull(&rec->printPreferenceXML);
  VKReleaseAndNull(&rec->printBookletPrintPreferenceXML);
  VKReleaseAndNull(&rec->printPreference);
  VKReleaseAndNull(&rec->printBookletPrintPreference);
  VKReleaseAndNull(&rec->printRecord);
  VKReleaseAndNull(&rec->bookletPrintRecord);
  VKReleaseAndNull(&footnote.FootnoteTextStyle);
  VKReleaseAndNull(&footnote.FootnoteMarkerStyle);
  VKReleaseAndNull(&rec->xmlImportPreference.TransformFilename);
  VKReleaseAndNull(&rec->xmlImportPreference.TransformParameterKey);
  VKReleaseAndNull(&rec->dataMergeOption.DataSourceFile);
  VKReleaseAndNull(&rec->xmlExportPreference.PreferredBrowser);
  VKReleaseAndNull(&rec->xmlExportPreference.TransformFilename);
}

}  // namespace

// After a run the released pointers are null, which is also how an absent member looks. The body
// does not reset documentFlags, the counters or the plain id fields, so the record is not the same
// as a newly constructed one.
void VKReleaseDocumentDataObjects(VKDocumentDataRec *rec) {
  if (rec == nullptr) return;

  VKReleaseAndNull(&rec->usedObjectIDs);
  VKReleaseAndNull(&rec->applicationName);
  VKReleaseAndNull(&rec->applicationVersion);
  VKReleaseAndNull(&rec->domVersion);
  VKReleaseAndNull(&rec->productVersion);
  VKReleaseAndNull(&rec->keyValues);
  VKReleaseAndNull(&rec->xmpMetadata);
  VKReleaseAndNull(&rec->StoryList);
  VKReleaseAndNull(&rec->FullName);
  VKReleaseAndNull(&rec->Name);
  VKReleaseAndNull(&rec->CMYKProfile);
  VKReleaseAndNull(&rec->RGBProfile);

  releasePreferenceObjects(rec);

  VKReleaseAndNull(&rec->linguistics);
  VKReleaseAndNull(&rec->languages);
  VKReleaseAndNull(&rec->masterSpreadSourcePaths);
  VKReleaseAndNull(&rec->spreadSourcePaths);
  VKReleaseAndNull(&rec->stories);
  VKReleaseAndNull(&rec->xmlStories);
  VKReleaseAndNull(&rec->xmlStructure);
  VKReleaseAndNull(&rec->layers);
  VKReleaseAndNull(&rec->masterSpreads);
  VKReleaseAndNull(&rec->spreads);
  // This pointer is borrowed, so it is cleared without a release; releasing it would give up a
  // reference the record never took. It is cleared because the spread dictionaries released just
  // above may have held the last reference to that spread.
  rec->currentSpread = nullptr;
  VKReleaseAndNull(&rec->sections);
  VKReleaseAndNull(&rec->swatches);
  VKReleaseAndNull(&rec->colorGroups);
  VKReleaseAndNull(&rec->usedSwatchIDs);
  VKReleaseAndNull(&rec->swatchOrder);
  VKReleaseAndNull(&rec->inks);
  VKReleaseAndNull(&rec->trapPresets);
  VKReleaseAndNull(&rec->colorProfiles);
  VKReleaseAndNull(&rec->stockColors);

  VKReleaseAndNull(&rec->fontFamilies);
  VKReleaseAndNull(&rec->usedFontIDs);
  VKReleaseAndNull(&rec->compositeFonts);
  VKReleaseAndNull(&rec->fontLocations);
  VKReleaseAndNull(&rec->documentFontFiles);
  VKReleaseAndNull(&rec->documentFontsFolder);
  VKReleaseAndNull(&rec->lowResPreviewFolder);
  // Untouched defaults need no reset. With documentFlags 0x300, the test against 0x100 gives 0x100
  // and both records are reset; with 0x200 it gives 0 and they are skipped. The parentheses matter
  // because != binds tighter than &. The flag itself stays set.
  if ((rec->documentFlags & kVKDocumentFlagDefaultTextAttributesSet) != 0) {
    rec->defaultCharAttribs = VKCharAttribs();
    rec->defaultParaAttribs = VKParaAttribs();
  }
  VKReleaseAndNull(&rec->textDefaults);

  VKReleaseAndNull(&rec->displayList);
  VKReleaseAndNull(&rec->graphicDefaults);
  VKReleaseAndNull(&rec->characterStyleGroup);
  VKReleaseAndNull(&rec->paragraphStyleGroup);
  VKReleaseAndNull(&rec->tableStyleGroup);
  VKReleaseAndNull(&rec->cellStyleGroup);
  VKReleaseAndNull(&rec->objectStyleGroup);
  VKReleaseAndNull(&rec->bullets);
  VKReleaseAndNull(&rec->bulletsNumbering);
  VKReleaseAndNull(&rec->numberingLists);
  VKReleaseAndNull(&rec->conditions);
  VKReleaseAndNull(&rec->tocStyles);
  VKReleaseAndNull(&rec->customStrokeStyles);
  VKReleaseAndNull(&rec->indexInstances);

  VKReleaseAndNull(&rec->indexingSortOptions);
  VKReleaseAndNull(&rec->indexHeaderSettings);
  VKReleaseAndNull(&rec->hyperlinkSources);
  VKReleaseAndNull(&rec->hyperlinkDestinations);
  VKReleaseAndNull(&rec->hyperlinks);
  VKReleaseAndNull(&rec->crossReferenceFormats);
  VKReleaseAndNull(&rec->bookmarks);

  VKReleaseAndNull(&rec->xmlRoot);
  VKReleaseAndNull(&rec->xmlTags);
  VKReleaseAndNull(&rec->exportMaps);
  VKReleaseAndNull(&rec->importMaps);
  VKReleaseAndNull(&rec->textVariables);
  VKReleaseAndNull(&rec->styleMappings);
  VKReleaseAndNull(&rec->indexTopics);
  VKReleaseAndNull(&rec->hyphenationExceptions);
  VKReleaseAndNull(&rec->kinsokuTables);
  VKReleaseAndNull(&rec->mojikumiTables);
  VKReleaseAndNull(&rec->namedGrids);
  VKReleaseAndNull(&rec->documentUsers);
  VKReleaseAndNull(&rec->assignments);
  VKReleaseAndNull(&rec->articles);
  VKReleaseAndNull(&rec->motionPresets);
  VKReleaseAndNull(&rec->preflightProfiles);

  VKReleaseAndNull(&rec->pdfComments);
  VKReleaseAndNull(&rec->pdfCommentTextDestinations);
  VKReleaseAndNull(&rec->pdfCommentPageItemDestinations);
  VKReleaseAndNull(&rec->pdfCommentPageDestinations);

  VKReleaseAndNull(&rec->images);
  // imageInfo is a structure inside the record, not an owned pointer, so its address goes to a
  // helper that deals with its members.
  VKReleaseImageInfo(&rec->imageInfo);

  VKReleaseAndNull(&rec->aiPromptText);
  VKReleaseAndNull(&rec->usedFonts);
  VKReleaseAndNull(&rec->usedColors);
  // The dictionaries by kind of item, such as pictureBoxes, lines and groups, are not released by
  // name in this function; this call takes the whole record at their place in the order.
  VKReleaseItemKindLists(rec);

  VKReleaseAndNull(&rec->errors);
}

void VKSetLowResPreviewFolder(VKDocumentDataRec *rec, const char *path) {
  if (rec == nullptr) return;
  // The old string goes before path is read, so path must not point into the text of the folder
  // currently stored.
  VKReleaseAndNull(&rec->lowResPreviewFolder);
  // A null path is stored as an empty string, so after this call the member is non-null even when
  // no path was given. The record owns the new string, and a later call replaces it.
  rec->lowResPreviewFolder = new VKString(path != nullptr ? path : "");
}
