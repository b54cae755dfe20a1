#pragma once

// What the application says about a document type (the 32-bit raw value of
// a source format): its file extension, display name and the name of the
// application that makes such files ("pdf", "Adobe Portable Document Format
// (PDF)", "Adobe Acrobat"), whether it is an image format, the types the
// application lists, and its encoded form. Types compare and hash as their
// raw values.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/model/VKDocumentTypes.h"

namespace DocumentType {

std::optional<std::string> fileExtension(uint32_t type);
std::optional<std::string> displayName(uint32_t type);
// "UNHANDLED" for the image formats 10 to 21.
std::optional<std::string> applicationName(uint32_t type);
// True exactly for 8 to 21 (Photoshop, the images, EPS, SVG, WMF).
bool isImageType(uint32_t type);
// The display name, or "ERROR" without one.
std::string description(uint32_t type);

// The types the application lists, in this order: PDF before Affinity
// Publisher, the JPEG 2000 codestream and stereoscopic JPEG before JPEG
// 2000; Publisher is not among them.
inline constexpr std::array<uint32_t, 18> allCases = {kVKDocumentTypeUnknown,
                                                      kVKDocumentTypeInDesign,
                                                      kVKDocumentTypeIDML,
                                                      kVKDocumentTypeQuarkXPress,
                                                      kVKDocumentTypePDF,
                                                      kVKDocumentTypeAffinityPublisher,
                                                      kVKDocumentTypeIllustrator,
                                                      kVKDocumentTypePhotoshop,
                                                      kVKDocumentTypePhotoshopLarge,
                                                      kVKDocumentTypeTIFF,
                                                      kVKDocumentTypeJPEG,
                                                      kVKDocumentTypeJPEG2000Codestream,
                                                      kVKDocumentTypeStereoscopicJPEG,
                                                      kVKDocumentTypeJPEG2000,
                                                      kVKDocumentTypeMultiPictureJPEG,
                                                      kVKDocumentTypePNG,
                                                      kVKDocumentTypeGIF,
                                                      kVKDocumentTypeBMP};

// The type encoded as its single raw value (a JSON number), and back: any
// 32-bit value survives; text that is no such number gives none.
std::string encoded(uint32_t type);
std::optional<uint32_t> decoded(const std::string &text);

}  // namespace DocumentType
