#pragma once

// The applications that create PDF files, recognised by the beginning of the
// creator or producer text. Page reconstruction adapts to the habits of
// some of them.

#include <cstddef>
#include <cstdint>

struct VKPDFApplicationName {
  const char *name;  // UTF-8, as the text reader delivers it
  int32_t code;
};

// Application codes other parts test.
constexpr int32_t kVKPDFApplicationQuarkXPress = 2;
constexpr int32_t kVKPDFApplicationIllustrator = 7;
constexpr int32_t kVKPDFApplicationPhotoshop = 8;
constexpr int32_t kVKPDFApplicationAcrobat = 9;

// Tried in order; the first match wins.
extern const VKPDFApplicationName kVKPDFApplications[];
extern const size_t kVKPDFApplicationCount;
// Scanners and conversion producers: a match also marks the document's text
// as scanned.
extern const VKPDFApplicationName kVKPDFScanProducers[];
extern const size_t kVKPDFScanProducerCount;
