#pragma once

// The properties of a document made from one image: its size, resolution,
// colour mode, channels, provenance, profile and bleed, read from the
// engine document's record at each call (the blend mode once and kept).
// Part of its document facade, which it reaches for the record.

#include <cstdint>
#include <optional>
#include <string>

class DSDocumentObject;

class DSImageDocumentProperties {
 public:
  explicit DSImageDocumentProperties(DSDocumentObject &document) : document_(document) {}
  DSImageDocumentProperties(const DSImageDocumentProperties &) = delete;
  DSImageDocumentProperties &operator=(const DSImageDocumentProperties &) = delete;

  bool docIsImage() const;
  bool isSingleImageDoc() const;
  double width() const;
  double height() const;
  int32_t colorMode() const;
  double hRes() const;
  double vRes() const;
  bool hasAlphaChannel() const;
  bool hasSpotChannel() const;
  int32_t hasContentCredentials() const;
  int32_t usesGenerativeAI() const;
  bool hasAIPromptStr() const;
  const std::optional<std::string> &getAIPromptStr() const { return aiPromptStr_; }
  void setAIPromptStr(std::optional<std::string> text) { aiPromptStr_ = std::move(text); }
  int32_t transparencyBlendMode();
  std::optional<std::string> imageICCProfileStr() const;
  double imageBleedVal() const;
  std::string imageBleedStr() const;
  // The unit a bleed text is given in: 1 inches, 2 millimetres, 0 points.
  int32_t bleedUnits() const;

 private:
  DSDocumentObject &document_;
  std::optional<std::string> aiPromptStr_;
  int32_t blendMode_ = 16;
};
