#pragma once

// The page files a document hands to other programs: a page copied, a page
// thumbnail dragged out, a page shared. Each file is written into a folder
// of its own under a folder private to the user (mode 0700) in the
// temporary directory, made on first use; those folders are removed when
// the application ends, not with the document, since another program may
// read a file after the document has closed. A document's session keeps
// the page files written from its read.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class DSPageFiles {
 public:
  struct Request {
    std::string sourcePath;   // the document's file, whose date names the folder
    std::string displayName;  // the document's name, which starts the file's
    std::string productName;  // the folder between the private one and the file's
    int64_t page = 0;         // counted from 1
    bool png = false;         // a PNG image; else a one-page PDF
    // The page as a one-page PDF, asked for once the folder is made; the
    // file is the "preview unavailable" picture as a TIFF when there is no
    // function or it gives nothing.
    std::function<std::vector<uint8_t>()> pdfData;
  };

  // Writes the page's file; none when the source file cannot be read or
  // nothing could be written.
  std::optional<std::string> write(const Request &request);
  // The files written, oldest first.
  std::vector<std::string> written() const;

  // The private folder under $TMPDIR (or /tmp); none when it cannot be made.
  static std::optional<std::string> privateFolder();
  // Removes every private folder made (at exit).
  static void removePrivateFolders();
  // The "preview unavailable" picture as an uncompressed TIFF: a light grey
  // page in a darker frame, drawn here because the application installs no
  // picture files of its own.
  static std::vector<uint8_t> unavailablePreviewTIFF();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> written_;
};
