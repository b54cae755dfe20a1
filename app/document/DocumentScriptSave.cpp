// A script's save command on a document: the document is not saved; it is
// exported into a new folder beside its file (Brochure_idml, then
// Brochure_idml_1, ...), through the window's common start, and the command
// replies at once with that folder. Every refusal replies false and shows
// nothing.

#include <filesystem>

#include "app/document/Document.h"
#include "app/document/DocumentViewController.h"
#include "app/shell/URLUtilities.h"
#include "app/values/ConversionTypeNames.h"
#include "bridge/conversion/outputs/DSWriterDescriptor.h"

ScriptValue Document::handleSaveScriptCommand(const ScriptArguments &arguments) {
  const ScriptValue refused = false;
  if (arguments.empty()) return refused;
  const auto fileType = arguments.find("FileType");
  if (fileType == arguments.end()) return refused;
  const auto *typeName = std::get_if<std::string>(&fileType->second);
  if (typeName == nullptr) return refused;
  const std::optional<ConversionType> type = ConversionTypeNames::fromLocalizedName(*typeName);
  if (!type) return refused;
  const std::shared_ptr<DocumentViewController> controller = documentViewController_;
  if (!controller || path_.empty()) return refused;
  std::optional<ExportAndOpenStruct> record;
  try {
    record = controller->exports().buildExportAndOpenStruct("applescript_export");
  } catch (const std::exception &) {
    return refused;
  }
  if (!record) return refused;
  const std::filesystem::path file(path_);
  const DSWriterDescriptor &writer = *DSWriterFor(*type);
  // The folder beside the file is made now, under the first free name, so
  // that the reply names what the export fills; an IDML package is written
  // into it under the file's base name.
  const std::optional<std::string> made =
      createUniqueFolder((file.parent_path() / writer.folderName(file.stem().string())).string());
  if (!made) return refused;
  const std::string destination = *made;
  record->conversionType = *type;
  record->exportUrl = *type == ConversionTypeIDML
                          ? destination + "/" + writer.fileName(file.stem().string())
                          : destination;
  const auto flag = [&arguments](const char *key) -> std::optional<bool> {
    const auto found = arguments.find(key);
    if (found == arguments.end()) return std::nullopt;
    if (const auto *value = std::get_if<bool>(&found->second)) return *value;
    return std::nullopt;
  };
  if (const auto reveal = flag("OpenInFinder")) record->showInFinder = *reveal;
  if (const auto close = flag("CloseDocument")) record->closeDocument = *close;
  controller->exports().startExport(std::move(*record));
  return destination;
}
