#include "engine/pdf/reconstruct/VKPDFImageFiles.h"

#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKLocateLinkedFile.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/objects/VKPDFExtractedImageCache.h"
#include "engine/pdf/content/objects/VKPDFImageExtraction.h"
#include "engine/pdf/content/objects/VKPDFXObject.h"
#include "engine/pdf/file/document/VKPDFContext.h"

void VKPDFExtractObjectImage(VKPDFContext *context, VKPDFPageObject *object,
                             VKPDFImageOutput *extraction,
                             std::unique_ptr<VKImageBytesFill> *deferredRows,
                             std::vector<uint8_t> *jpegBytes) {
  if (jpegBytes != nullptr) jpegBytes->clear();
  if (context == nullptr || object == nullptr || object->image == nullptr) return;
  VKPDFXObject &image = *object->image;
  VKPDFImageOutput &output = extraction != nullptr ? *extraction : image.output;
  if (VKRectIsEmpty(&object->bounds)) object->bounds = object->placement.secondFrame;
  // Only an image that stands for an external file gets a placeholder
  // before any extraction; no reading step marks an image as wanting a
  // placeholder by a setting, so there is no such mark to look at.
  if ((image.flags & kVKPDFXObjectExternalFile) != 0) {
    VKPDFMakeImagePlaceholder(context, object);
    return;
  }
  if (VKPDFFindCachedImageFile(context, image.header.objectRef.number, &output.file,
                               output.xResolution, output.yResolution) == 1)
    return;
  // The image is written whole, never cut to the object's bounds (masked or
  // clipped images included): the frame that places it crops it to what the
  // page shows, and the file keeps the pixels beyond for reframing.
  const int32_t status = VKPDFExtractImage(context, object, deferredRows, jpegBytes);
  if (status != 0 && status != kVKPDFStatusCancelled) VKPDFMakeImagePlaceholder(context, object);
  if (status != 0 && jpegBytes != nullptr) jpegBytes->clear();
}

int32_t VKPDFLocateImageFile(VKPDFContext *context, VKFileRef *file) {
  if (file == nullptr || file->path.count == 0) return 0;
  // A relative path is not tried against the working directory, which has
  // nothing to do with the document: it is searched for from the PDF's folder.
  if (file->path.units[0] == u'/' && VKFileRefExists(file)) return 1;
  if (context == nullptr || context->filePathText.count == 0) return 0;
  auto document = VKRef<VKFilePath>::adopt(new VKFilePath(&context->filePathText, false, false));
  return VKLocateLinkedFile(document.get(), &file->path) ? 1 : 0;
}

VKPDFExtractedFileFate VKPDFExtractedFileFateFor(const VKPDFExtractedFileSettings &settings,
                                                 bool linkedToOwnFile, bool hasImageFilePath,
                                                 bool samePath, bool temporary, bool hasFrame) {
  VKPDFExtractedFileFate fate;
  if (linkedToOwnFile) {
    // The picture links the file the PDF names: a copy extracted beside it
    // is not needed.
    fate.deleteNow = temporary && !samePath;
    return fate;
  }
  if (hasImageFilePath && !settings.extractLinkedImages && !settings.keepExtractedCopies) {
    fate.deleteNow = temporary;
    return fate;
  }
  if (!hasFrame) return fate;
  // A kept copy or image waits for the end of the reading, when a file the
  // reading made goes; a setting that keeps none would also have the file
  // go, which a file the reading made does anyway and any other never does.
  fate.remember = true;
  fate.deleteLater = temporary ? 1 : 0;
  return fate;
}
