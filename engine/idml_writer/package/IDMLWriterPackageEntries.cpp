/*
 * Writes the fixed and resource parts of the package, each as one named entry. Every method here
 * goes through writePackageEntry, which opens the entry, runs the content callback and closes up.
 * The callbacks receive no stream: they write through the writer's shared output, so one entry
 * must end before the next begins. With an archive set, entries go into the ZIP; without one, they
 * become plain files under the output folder. A status of 0 means success, and any other value
 * ends the run of parts in writePackage.
 */
#include <functional>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKOutputStream.h"
#include "engine/foundation/zip/VKZipArchive.h"
#include "engine/foundation/zip/VKZipOutputStream.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/idml_writer/fonts/IDMLFontWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"

namespace {

constexpr const char *kMediaType = "application/vnd.adobe.indesign-idml-package";

}  // namespace

int32_t IDMLWriter::writePackageEntry(const char *folder, const char *fileName, bool deflated,
                                      const std::function<int32_t()> &content) {
  // The early exits return this status before the content callback has run, so a missing folder or
  // unopened stream is not taken for a written entry.
  int32_t status = kIDMLStatusNoOutput;
  if (!context.outputFolder) return status;

  VKRef<VKFilePath> folderPath = VKRef<VKFilePath>::retain(context.outputFolder.get());
  if (folder != nullptr) {
    folderPath =
        VKRef<VKFilePath>::adopt(context.outputFolder->pathByAppendingComponent(folder, true));
    if (!folderPath) return status;
    // Only plain files need a real directory; in a ZIP the folder is just part of the entry's
    // name.
    if (!archive && folderPath->createDirectory() != 0) return status;
  }
  VKRef<VKFilePath> entryPath =
      VKRef<VKFilePath>::adopt(folderPath->pathByAppendingComponent(fileName, false));
  if (!entryPath) return status;

  if (archive) {
    VKRef<VKOutputStream> stream = VKRef<VKOutputStream>::adopt(
        VKOpenZipEntryStream(entryPath.get(), archive.get(), folder, deflated ? 1 : 0));
    if (stream->status() != 0) return status;
    output.open(stream);
  } else {
    output.open(VKRef<VKOutputStream>::adopt(entryPath->openOutputStream()));
    if (!output.isOpen()) return status;
  }

  status = content();
  // Flushed only after success, so the content's own failure status is kept.
  if (status == 0) status = flush();
  // A plain file is complete only once it is closed; a ZIP entry is finished
  // when its stream goes, and the archive keeps any failure for its close.
  if (!archive) {
    // The file is closed even after a failure, but the close status counts only if nothing failed
    // earlier.
    int32_t closeStatus = output.stream()->close();
    if (status == 0) status = closeStatus;
  }
  // Must follow the flush, since letting the stream go finishes the ZIP entry.
  output.release();
  return status;
}

int32_t IDMLWriter::writeMimetype() {
  // Stored without compression and written first by writePackage, so the media type can be read
  // straight from the start of the ZIP.
  return writePackageEntry(nullptr, "mimetype", false, [this] { return writeMimetypeContent(); });
}

int32_t IDMLWriter::writeMimetypeContent() {
  writeString(kMediaType);
  return 0;
}

// The package entries stop at the first that fails and answer its status:
// going on, a later entry's success would replace the failure and a package
// without its container.xml or one of its resources would count as written.
int32_t IDMLWriter::writeMetaInf() {
  int32_t status =
      writePackageEntry("META-INF", "container.xml", true, [this] { return writeContainerXML(); });
  if (status != 0) return status;
  return writePackageEntry("META-INF", "metadata.xml", true, [this] { return writeMetadataXML(); });
}

int32_t IDMLWriter::writeContainerXML() {
  writeXMLDeclaration();
  // The full-path must match the name of the designmap entry, because readers find the document
  // through it.
  writeString(
      "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
      "\t<rootfiles>\n"
      "\t\t<rootfile full-path=\"designmap.xml\" media-type=\"text/xml\">\n"
      "\t\t</rootfile>\n"
      "\t</rootfiles>\n"
      "</container>\n");
  return 0;
}

int32_t IDMLWriter::writeResources() {
  // Row order is the order of the entries in the package.
  const struct {
    const char *fileName;
    std::function<int32_t()> content;
  } kResources[] = {
      {"Fonts.xml", [this] { return fontWriter->writeFontsXML(); }},
      {"Graphic.xml", [this] { return swatchWriter->writeGraphicXML(); }},
      {"Preferences.xml", [this] { return preferenceWriter->writePreferences(); }},
      {"Styles.xml", [this] { return styleWriter->writeStylesXML(); }},
  };
  int32_t status = 0;
  for (const auto &resource : kResources) {
    status = writePackageEntry("Resources", resource.fileName, true, resource.content);
    if (status != 0) return status;
  }
  return status;
}

int32_t IDMLWriter::writeTags() {
  return writePackageEntry("XML", "Tags.xml", true, [this] { return writeTagsXML(); });
}
