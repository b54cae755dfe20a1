#pragma once

// What the conversion knows of one output kind, written once in the output
// table (DSWriterTable.cpp): its conversion type, names and file extension,
// the options its writer reads, whether it draws pages (and of which export
// kind), the function that writes it, and the words the on-open automation,
// the export sheet, the URL commands and the conversion test tool know it
// by. The conversion driver, the page export and the application read the
// table; adding an output is one function plus one row.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bridge/conversion/outputs/ConversionType.h"

class DSConversionController;
class VKFilePath;

struct DSWriterDescriptor {
  ConversionType type;
  // The display name ("GIF", "Rich Text Format").
  const char *name;
  // The extension of the files written, without its dot.
  const char *extension;
  // The conversion options the writer reads.
  std::vector<std::string> options;
  // Writes the read document to the destination and ends the run with its
  // terminal callback.
  void (*write)(DSConversionController &controller, VKFilePath *destination);
  // The page exporter's kind of the pages it draws (VKExportKind); -1 for
  // the outputs that draw no pages.
  int32_t exportKind = -1;
  // The stories' text as one file.
  bool storyText = false;
  // Without "suppressSubfolder" the conversion reports the one file it
  // writes inside the destination folder, named after the source.
  bool reportsFileInFolder = false;
  // The automation setting that exports it when a document opens, and the
  // progress id of that step.
  const char *automationSetting = nullptr;
  const char *automationProgressId = nullptr;
  // The export sheet's pane that offers it, and within the stories pane the
  // identifier of its format; null: none.
  const char *paneTitle = nullptr;
  const char *storiesIdentifier = nullptr;
  // The words of the conversion test tool's --type that ask for it.
  std::vector<std::string> toolNames;

  bool drawsPages() const { return exportKind >= 0; }
  // The folder an export of a source named base is written into beside it
  // (without "suppressSubfolder"): "<base>_<extension>".
  std::string folderName(const std::string &base) const { return base + "_" + extension; }
  // The one file of that name: "<base>.<extension>".
  std::string fileName(const std::string &base) const { return base + "." + extension; }
};

// The rows in the order the application offers them.
std::span<const DSWriterDescriptor> DSWriterDescriptors();
// The row of a conversion type; null for a value that names no output.
const DSWriterDescriptor *DSWriterFor(int32_t type);
// The export folder of the type's output for a source named base, as
// DSWriterDescriptor::folderName; none for a type that names no output.
std::optional<std::string> DSWriterFolderName(int32_t type, const std::string &base);
