/*
 * Builds one table of the conversion's outputs on first use and answers lookups from it: a row, a
 * folder name or an extension by type, or the whole table in display order. Two helpers fill the
 * fields that page outputs share and those that story outputs share; the IDML and JSON rows are
 * written out directly. A row's writer just forwards to a method of the controller it is handed,
 * so the table keeps no state of a run. Nothing changes the table once it is built, which keeps
 * the row pointers given out valid.
 */
#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"
#include "bridge/conversion/outputs/VKExportKinds.h"

namespace {

// The writers: the IDML package, the page files, the JSON description and
// the story text file.
void writePackage(DSConversionController &controller, VKFilePath *destination) {
  controller.convertToIDML(destination);
}

// The unnamed path is not used here; it stays in the signature because the rows hold their writers
// in one function pointer type.
void writePages(DSConversionController &controller, VKFilePath *) { controller.writePageFiles(); }

void writeJSON(DSConversionController &controller, VKFilePath *) { controller.writeJSONFile(); }

void writeStories(DSConversionController &controller, VKFilePath *) { controller.writeStoryFile(); }

// Both option lists are built during static initialization and copied into the rows, so the table
// must not be asked for from another file's static initializer, which may run before they exist.
const std::vector<std::string> kPackageOptions = {"loResPreviewRelink", "loResPreviewExtractMode",
                                                  "prefsRelinkImagesPath", "layoutName"};
const std::vector<std::string> kPageOptions = {
    "suppressSubfolder",    "rangeFrom",     "rangeTo",
    "exportSpreads",        "separateFiles", "transparentBackground",
    "exportImageResolution"};

// The kind must be zero or more, since drawsPages() tests for that; PDF's is 0. The name doubles
// as the pane title, so renaming an output renames its pane too.
DSWriterDescriptor pageOutput(ConversionType type, const char *name, const char *extension,
                              int32_t kind, const char *automationSetting, const char *progressId,
                              std::vector<std::string> toolNames) {
  return {.type = type,
          .name = name,
          .extension = extension,
          .options = kPageOptions,
          .write = &writePages,
          .exportKind = kind,
          .automationSetting = automationSetting,
          .automationProgressId = progressId,
          .paneTitle = name,
          .toolNames = std::move(toolNames)};
}

// Leaves exportKind at -1 and the option list empty. The automation setting and progress id are
// the same for all story rows, so they stand for the group and cannot pick out one format.
DSWriterDescriptor storyOutput(ConversionType type, const char *name, const char *extension,
                               const char *identifier, std::vector<std::string> toolNames) {
  return {.type = type,
          .name = name,
          .extension = extension,
          .write = &writeStories,
          .storyText = true,
          .automationSetting = "onDocumentOpenExportStories",
          .automationProgressId = "exportStories",
          .storiesIdentifier = identifier,
          .toolNames = std::move(toolNames)};
}

// The local static is built once, at the first call, even if several threads arrive together.
const std::vector<DSWriterDescriptor> &rows() {
  // One row per output, in the order the application offers them.
  static const std::vector<DSWriterDescriptor> table = [] {
    std::vector<DSWriterDescriptor> outputs;
    outputs.push_back({.type = ConversionTypeIDML,
                       .name = "IDML",
                       .extension = "idml",
                       .options = kPackageOptions,
                       .write = &writePackage,
                       .automationSetting = "onDocumentOpenExportIdml",
                       .automationProgressId = "exportIdml",
                       .paneTitle = "IDML"});
    DSWriterDescriptor pdf = pageOutput(ConversionTypePDF, "PDF", "pdf", kVKExportPDF,
                                        "onDocumentOpenExportPdf", "exportPdf", {"pdf"});
    // For a source named "Flyer" this is Flyer.pdf in the folder Flyer_pdf. It has to be set
    // before the push_back, which moves the row into the table.
    pdf.reportsFileInFolder = true;
    outputs.push_back(std::move(pdf));
    outputs.push_back(pageOutput(ConversionTypeTIFF, "TIFF", "tiff", kVKExportTIFF,
                                 "onDocumentOpenExportTiff", "exportTiff", {"tiff"}));
    outputs.push_back(pageOutput(ConversionTypePNG, "PNG", "png", kVKExportPNG,
                                 "onDocumentOpenExportPng", "exportPng", {"png"}));
    // The tool's word and the extension differ: "jpeg" asks for it, yet "Flyer" is exported into
    // Flyer_jpg.
    outputs.push_back(pageOutput(ConversionTypeJPEG, "JPEG", "jpg", kVKExportJPEG,
                                 "onDocumentOpenExportJpeg", "exportJpeg", {"jpeg"}));
    outputs.push_back(pageOutput(ConversionTypeGIF, "GIF", "gif", kVKExportGIF,
                                 "onDocumentOpenExportGif", "exportGif", {"gif"}));
    outputs.push_back({.type = ConversionTypeJSON,
                       .name = "JSON",
                       .extension = "json",
                       .write = &writeJSON,
                       .automationSetting = "onDocumentOpenExportJson",
                       .automationProgressId = "exportJson",
                       .paneTitle = "JSON",
                       .toolNames = {"json"}});
    outputs.push_back(
        storyOutput(ConversionTypeTextASCII, "Text (ASCII Only)", "txt", "TXT", {"txt-macroman"}));
    // The bare word "txt" means UTF-8. The three text rows share one extension and so one folder
    // name, Flyer_txt; only the type tells them apart.
    outputs.push_back(
        storyOutput(ConversionTypeTextUTF8, "Unicode UTF8", "txt", "UTF8", {"txt-utf8", "txt"}));
    outputs.push_back(
        storyOutput(ConversionTypeTextUTF16, "Unicode UTF16", "txt", "UTF16", {"txt-utf16"}));
    // The stories pane opens on Rich Text Format.
    DSWriterDescriptor rtf =
        storyOutput(ConversionTypeRTF, "Rich Text Format", "rtf", nullptr, {"rtf"});
    // The other story rows leave the pane title null, so "Stories" occurs once in the table.
    rtf.paneTitle = "Stories";
    outputs.push_back(std::move(rtf));
    // The Word document is an Office Open XML package: the text writers of
    // this platform make Word's current format, not the binary Word 97 one,
    // and the file takes the extension of what it holds.
    outputs.push_back(
        storyOutput(ConversionTypeWord, "Microsoft Word", "docx", "MSWORD", {"docx"}));
    outputs.push_back(storyOutput(ConversionTypeHTML, "HTML", "html", "HTML", {"html"}));
    return outputs;
  }();
  return table;
}

}  // namespace

// The span views the static vector and copies no rows, so it stays valid after the call.
std::span<const DSWriterDescriptor> DSWriterDescriptors() { return rows(); }

const DSWriterDescriptor *DSWriterFor(int32_t type) {
  for (const DSWriterDescriptor &row : rows()) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// Type 12 with the base "Flyer" gives "Flyer_txt"; type 9 has no row and gives none.
std::optional<std::string> DSWriterFolderName(int32_t type, const std::string &base) {
  const DSWriterDescriptor *writer = DSWriterFor(type);
  if (writer == nullptr) return std::nullopt;
  return writer->folderName(base);
}

// The result points to a string literal of the table and is not to be freed. Check it for null
// before making a std::string of it.
const char *ConversionTypeExtension(ConversionType type) {
  const DSWriterDescriptor *writer = DSWriterFor(type);
  return writer != nullptr ? writer->extension : nullptr;
}
