#pragma once

// A PDF file opened by the platform's PDF renderer, to draw its pages into
// new PDF data (page previews). Drawing keeps the page as vector content;
// nothing is rasterised. One document is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imageio/BitmapImage.h"

namespace ardix::platform {

class PDFRenderDocument {
 public:
  // Opens the file (a path, not a directory); null when the renderer cannot
  // read it. An encrypted file that the empty password does not open comes
  // back locked.
  static std::unique_ptr<PDFRenderDocument> Open(const std::string &path);
  // Opens PDF bytes held in memory (copied); null when the renderer cannot
  // read them or they need a password.
  static std::unique_ptr<PDFRenderDocument> OpenData(const uint8_t *bytes, size_t length);
  ~PDFRenderDocument();
  PDFRenderDocument(const PDFRenderDocument &) = delete;
  PDFRenderDocument &operator=(const PDFRenderDocument &) = delete;

  bool isEncrypted() const { return encrypted_; }
  bool isUnlocked() const;
  // Tries the password; true when the document is unlocked afterwards.
  bool unlockWithPassword(const char *password);
  int32_t pageCount() const;
  // The size in points of page pageNumber (from 1); false when there is no
  // such page.
  bool pageSize(int32_t pageNumber, double *width, double *height) const;
  // A one-page PDF of width x height points (media box at the origin) with
  // page pageNumber (from 1) drawn into it; empty when there is no such page
  // or drawing fails.
  std::vector<uint8_t> drawPageAsPDF(int32_t pageNumber, double width, double height) const;
  // Page pageNumber (from 1) rasterised over opaque white at resolution
  // dots per inch, with that resolution recorded in the image; its size in
  // points goes to width and height. False when there is no such page, the
  // pixels would not fit kMaxImageBytes, or drawing fails.
  bool renderPage(int32_t pageNumber, double resolution, BitmapImage *image, double *width,
                  double *height) const;

 private:
  struct Handle;
  PDFRenderDocument(std::string uri, std::unique_ptr<Handle> handle, bool encrypted);

  std::string uri_;
  std::unique_ptr<Handle> handle_;  // null while locked
  bool encrypted_ = false;
};

}  // namespace ardix::platform
