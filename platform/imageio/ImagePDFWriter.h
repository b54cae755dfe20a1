#pragma once

// Writes a one-page PDF file holding one image at one point per pixel.

#include <string>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

enum class PDFWriteResult {
  kWritten,
  // The file could not be created.
  kNotCreated,
  // The file was created but could not be completed.
  kNotFinished,
};

// The page is width x height points with the image filling it; the
// document information carries title and creator.
PDFWriteResult WriteImagePDF(const std::string &path, const BitmapImage &image,
                             const std::string &title, const std::string &creator);

}  // namespace ardix::platform
