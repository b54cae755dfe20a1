#pragma once

// Writes a one-page PDF file holding one image at one point per pixel.

#include <cstdint>
#include <string>
#include <vector>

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

// The same file's bytes, made in memory: kWritten with them in *output,
// kNotCreated when the image cannot be drawn, kNotFinished when the
// document cannot be completed (*output empty then).
PDFWriteResult EncodeImagePDF(const BitmapImage &image, const std::string &title,
                              const std::string &creator, std::vector<uint8_t> *output);

}  // namespace ardix::platform
