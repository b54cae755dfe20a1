#include "engine/readers/quark/QuarkDocument.h"

#include <cmath>
#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKLanguageType.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/defaults/VKDocumentLanguages.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/swatches/VKStockColor.h"
#include "engine/readers/quark/VKQuarkFixed.h"

namespace vkReader {

namespace {

// documentFlags bit that marks a QuarkXPress source for the page views.
constexpr uint32_t kQuarkSourceFlag = 0x8000;

constexpr double kA4Width = 595.275590551;
constexpr double kA4Height = 841.889763778;

bool bit(int32_t word, int index) { return (static_cast<uint32_t>(word) >> index & 1) != 0; }

template <typename Flags>
void setFlag(Flags *flags, uint32_t mask, bool on) {
  if (on) {
    *flags = static_cast<Flags>(*flags | mask);
  } else {
    *flags = static_cast<Flags>(*flags & ~mask);
  }
}

}  // namespace

bool VKQuarkUsesLetterPaper() {
  const int32_t language = VKLanguageType();
  return language == kVKLanguageEnglish || language == kVKLanguageTypeUnset;
}

int32_t VKQuarkMeasurementUnits(int32_t code) {
  static constexpr int32_t kUnits[13] = {2, 4, 1, 1, 0, 3, 6, 5, 1, 2, 8, 12, 3};
  if (code >= 0 && code < 13) return kUnits[code];
  return VKQuarkUsesLetterPaper() ? 2 : 4;
}

QuarkDocument *QuarkDocument::create(VKFilePath *path, VKAppPreferences *preferences) {
  return new QuarkDocument(path, preferences);
}

QuarkDocument::QuarkDocument(VKFilePath *path, VKAppPreferences *preferences)
    : VKDocument(path, preferences, kVKDocumentTypeQuarkXPress), sourcePath(path) {
  VKAssignBuiltInObjectIDs(dataRec);
  dataRec->documentFlags |= kQuarkSourceFlag;
}

QuarkDocument::~QuarkDocument() { closeFile(); }

int32_t QuarkDocument::openFile(VKInputStream *stream) {
  closeFile();
  fileManager_ = new QuarkFileMgr(this, stream);
  setFileVersion(fileManager_->versionCode());
  setFileRevision(fileManager_->revision());
  byteOrder = static_cast<uint16_t>(fileManager_->byteOrder);
  if (fileManager_->formatVersion <= 1280) {
    copyHeaderCounts();
    prepareToRead();
  }
  return 0;
}

void QuarkDocument::copyHeaderCounts() {
  fileManager_->documentCounts[0] = fileManager_->header8(117);
  fileManager_->documentCounts[1] = fileManager_->header16(64);
}

void QuarkDocument::closeFile() { VKReleaseAndNull(&fileManager_); }

int64_t QuarkDocument::prepareToRead() {
  if (fileManager_ == nullptr) return VKDocument::prepareToRead();
  // The six counts in the document data's order: master spreads, spreads,
  // pages, then the three further counts.
  const int32_t *counts = fileManager_->documentCounts;
  dataRec->masterSpreadCount = counts[0];
  dataRec->spreadCount = counts[1];
  dataRec->pageCount = counts[2];
  for (int index = 0; index < 3; ++index) dataRec->progressCounts[index] = counts[3 + index];
  int64_t total = preferences != nullptr && preferences->previews == -1
                      ? fileManager_->documentCounts[5]
                      : 2 * static_cast<int64_t>(fileManager_->documentCounts[1]);
  total += 2;
  dataRec->progressTotal = total;
  dataRec->progressDone = 0;
  return total;
}

int32_t QuarkDocument::read() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -8;
  if (manager->formatVersion < 768 || manager->formatVersion > 5120) return -8;
  if (manager->keyStatus == -9 && manager->recordsEnciphered != 0) {
    std::string text = kQuarkUnsupportedEncryptionText;
    if (!manager->cipherProblem().empty()) text += ": " + manager->cipherProblem();
    VKAddDocumentError(this, kVKDocumentErrorRead, kVKDocumentErrorCritical, 17, text.c_str());
    return -9;
  }
  // A key index outside the schedule's range leaves no key to decipher the
  // records with: read as they stand they would give records of noise, so
  // the project is refused as damaged instead of read as far as they allow.
  if (manager->keyStatus != 0 && manager->recordsEnciphered != 0) return -3;

  prepareFonts();
  VKInitDocumentDefaults(dataRec);
  adjustDefaults();
  VKInitDocumentLanguages(dataRec, 0);
  VKBuildStockColors(dataRec);

  if (manager->formatVersion >= 1536) {
    manager->readLayouts();
    manager->readStoryIndex();
    manager->readPictureData();
    manager->readItemTagList();
  } else {
    manager->layoutCount = 1;
    manager->defaultLayout = manager->activeLayout = manager->selectedLayout = 0;
    manager->layouts.clear();
    QuarkLayout layout;
    layout.selected = 1;
    layout.layoutId = kQuarkImplicitLayoutID;
    manager->layouts.push_back(layout);
  }
  selectLayout(manager->defaultLayout);
  return 0;
}

void QuarkDocument::selectLayout(int32_t index) {
  if (fileManager_ == nullptr) return;
  fileManager_->selectedLayout = index;
  std::vector<QuarkLayout> &layouts = fileManager_->layouts;
  for (size_t position = 0;
       position < layouts.size() && static_cast<int64_t>(position) < fileManager_->layoutCount;
       ++position) {
    const bool chosen = (index < 0 && position == 0) || static_cast<int64_t>(position) == index;
    layouts[position].selected = chosen ? 1 : 0;
  }
}

std::vector<std::string> QuarkDocument::layoutNames() const {
  std::vector<std::string> names;
  if (fileManager_ == nullptr) return names;
  for (const QuarkLayout &layout : fileManager_->layouts) names.push_back(layout.name);
  return names;
}

int32_t QuarkDocument::currentLayout() const {
  return fileManager_ != nullptr ? fileManager_->selectedLayout : 0;
}

void QuarkDocument::copySetupToFileMgr() {
  if (fileManager_ == nullptr) return;
  fileManager_->headerValue272 = fileManager_->header32(272);
  fileManager_->headerValue272High =
      static_cast<int16_t>(static_cast<uint32_t>(fileManager_->headerValue272) >> 16);
}

void QuarkDocument::standardPageSize(int32_t widthFixed, int32_t heightFixed, double *width,
                                     double *height) {
  struct Exact {
    int32_t w, h;
    double width, height;
  };
  static constexpr Exact kSizes[] = {
      {0x0253468D, 0x0349E3C8, 595.275590551, 841.889763778},
      {0x0349E3C8, 0x04A68D1A, 841.889763778, 1190.5511811},
      {0x01A3870E, 0x0253468D, 419.527559055, 595.275590551},
      {0x01F2E5CB, 0x02C4A952, 498.897637795, 708.661417323},
      {0x01542851, 0x01542851, 340.157480315, 340.157480315},
  };
  *width = VKQuarkFixedToDouble(widthFixed);
  *height = VKQuarkFixedToDouble(heightFixed);
  for (const Exact &size : kSizes) {
    if (size.w == widthFixed && size.h == heightFixed) {
      *width = size.width;
      *height = size.height;
    }
  }
  if (*width <= 0 || *height <= 0) {
    const bool letter = VKQuarkUsesLetterPaper();
    *width = letter ? 612 : kA4Width;
    *height = letter ? 792 : kA4Height;
  }
}

double QuarkDocument::leadingValue(double leading) const {
  if (fileManager_ == nullptr) return leading;
  return VKQuarkLeadingValue(leading, fileManager_->documentSettings.autoLeadingValue,
                             fileManager_->documentSettings.autoLeadingFlag);
}

int32_t QuarkDocument::strokeTypeForLineStyle(int32_t code) const {
  // No dash list is passed: the line-style records the reader keeps carry
  // their segments, name, id and five small values, none of them known to
  // be the dash-or-stripe kind the lookup needs. Taking one of them as the
  // kind could turn a solid custom rule dotted, so custom codes stay solid.
  return VKQuarkStrokeTypeForLineStyle(code, nullptr, 0);
}

uint16_t QuarkDocument::strokeTypeForFrameStyle(int32_t code) const {
  return VKQuarkStrokeTypeForFrameStyle(code, nullptr, 0);
}

void QuarkDocument::adjustDefaults() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return;
  auto fixed = [manager](int32_t offset) {
    return VKQuarkFixedToDouble(manager->header32(offset));
  };
  const int32_t headerFlags = manager->header32(20);
  const bool library = (manager->documentSettings.readerFlags & kQuarkLibrary) != 0;
  VKDocumentPreference &document = dataRec->documentPreference;

  if (library) {
    // A library's page width is kept once: the document preference is the
    // model's only page-width field.
    const bool letter = VKQuarkUsesLetterPaper();
    document.PageWidth = letter ? 612 : kA4Width;
    document.PageHeight = letter ? 792 : kA4Height;
  } else {
    standardPageSize(manager->header32(188), manager->header32(192), &document.PageWidth,
                     &document.PageHeight);
  }
  document.standardPageSize = VKMatchStandardPageSize(&document.PageWidth, &document.PageHeight);
  setFlag(&document.flags, VKDocumentPreference::kFacingPages,
          (manager->documentSettings.facingPages & 1) != 0);

  VKMarginPreference &margins = dataRec->marginPreference;
  margins.ColumnCount = manager->header16(90);
  margins.ColumnGutter = fixed(92);
  if (library) {
    margins.Top = margins.Bottom = margins.Left = margins.Right = 0;
  } else {
    margins.Top = fixed(74);
    margins.Bottom = fixed(78);
    margins.Left = fixed(82);
    margins.Right = fixed(86);
  }

  VKTextPreference &text = dataRec->textPreference;
  setFlag(&text.flags, VKTextPreference::kShowInvisibles, bit(headerFlags, 19));
  setFlag(&text.flags, VKTextPreference::kUseParagraphLeading, false);
  setFlag(&text.flags, VKTextPreference::kZOrderTextWrap, true);
  setFlag(&text.flags, VKTextPreference::kLinkTextFilesWhenImporting, true);
  text.SuperscriptSize = 100 * fixed(216);
  text.SuperscriptPosition = 100 * fixed(212);
  text.SubscriptSize = 100 * fixed(228);
  text.SubscriptPosition = 100 * fixed(224);
  text.SmallCap = 100 * fixed(248);

  VKGuidePreference &guides = dataRec->guidePreference;
  setFlag(&guides.flags, VKGuidePreference::kGuidesShown, bit(headerFlags, 22));
  setFlag(&guides.flags, VKGuidePreference::kGuidesSnapto, bit(headerFlags, 20));

  VKViewPreference &view = dataRec->viewPreference;
  view.HorizontalMeasurementUnits = VKQuarkMeasurementUnits(manager->header8(108));
  view.VerticalMeasurementUnits = VKQuarkMeasurementUnits(manager->header8(109));
  if (!bit(headerFlags, 24)) view.RulerOrigin = 1;

  const double gridFirst = fixed(240);
  const double gridSecond = fixed(236);
  for (VKGridDataInformationRec *grid :
       {&dataRec->layoutGridDataInformation, &dataRec->storyGridDataInformation}) {
    grid->extra[0] = gridFirst;
    grid->extra[1] = gridSecond;
  }

  double pointsPerInch = 0;
  if (manager->formatVersion >= 1280 && manager->header32(404) != 0) {
    pointsPerInch = fixed(404);
  } else if (const int32_t divisor = manager->header32(144); divisor != 0) {
    // A divisor of 0 leaves the document default.
    const double ratio = std::floor(65536.0 / divisor * 1000.0 + 0.5) / 1000.0;
    pointsPerInch = 72 * ratio;
  }
  if (pointsPerInch >= 60 && pointsPerInch <= 80) view.PointsPerInch = pointsPerInch;

  setFlag(&view.flags, VKViewPreference::kShowRulers, bit(headerFlags, 18));
  view.GuideSnaptoZone = manager->header16(118);

  if ((manager->documentSettings.readerFlags & kQuarkDesignGridBaseline) == 0) {
    VKGridPreference &grid = dataRec->gridPreference;
    setFlag(&grid.flags, VKGridPreference::kBaselineGridShown, bit(headerFlags, 28));
    grid.BaselineStart = fixed(136);
    grid.BaselineDivision = fixed(140);
  }

  if ((manager->documentSettings.readerFlags & kQuarkDefaultsAdjusted) == 0) {
    // QuarkXPress numbers its standard colours differently. The defaults'
    // fill and stroke ids are the four further swatch slots. QuarkXPress
    // also gives its defaults record an object id and two more (1, -3)
    // colour pairs; the document data has no such record (no id of its own,
    // no slots beyond these), so there is nowhere to keep them.
    dataRec->noneSwatchID = -3;
    dataRec->paperSwatchID = 0;
    dataRec->blackSwatchID = 1;
    dataRec->registrationSwatchID = 8;
    static constexpr int32_t kStandard[6] = {5, 6, 7, 5, 6, 7};
    for (int index = 0; index < 6; ++index) dataRec->standardSwatchIDs[index] = kStandard[index];
    static constexpr int32_t kFurther[4] = {0, 0, 1, 1};
    for (int index = 0; index < 4; ++index) dataRec->furtherSwatchIDs[index] = kFurther[index];
  }
  manager->documentSettings.readerFlags |= kQuarkDefaultsAdjusted;
}

}  // namespace vkReader
