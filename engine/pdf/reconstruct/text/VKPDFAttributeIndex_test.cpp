// The bucketed look-ups give the answers of a walk from the start of the
// list with the equality tests, on lists of records that differ a little in
// every compared field, tolerances and their edges included, under several
// style criteria. The values are few, so most records repeat earlier ones,
// which the equality buckets leave out.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFAttributeIndex.h"
#include "engine/pdf/reconstruct/text/VKPDFCharAttributeStore.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"
#include "engine/pdf/reconstruct/text/testing/VKPDFGeneratedStylesTesting.h"

namespace {

using ardix::testing::charRecord;
using ardix::testing::paraRecord;

VKPDFParaAttributes *append(VKData **slot, const VKPDFParaAttributes &record) {
  if (*slot == nullptr) *slot = new VKData(sizeof(VKPDFParaAttributes), 0, 64, 64, true);
  auto *added = static_cast<VKPDFParaAttributes *>((*slot)->appendElements(1, true));
  *added = record;
  added->number = static_cast<int32_t>((*slot)->count());
  return added;
}

template <typename Test>
int32_t walk(VKData *list, Test test) {
  const auto *records = reinterpret_cast<const VKPDFParaAttributes *>(list->bytes());
  for (int32_t index = 0; index < list->count(); ++index) {
    if (test(records[index])) return index;
  }
  return -1;
}

template <typename Test>
int32_t walk(VKPDFContext *context, Test test) {
  VKPDFCharAttributes record;
  for (int32_t index = 0; VKPDFCharAttributesAt(context, index, &record); ++index) {
    if (test(record)) return index;
  }
  return -1;
}

// Values on both sides of the tolerances' edges, and some that are far off.
double pick(std::mt19937 *random, std::initializer_list<double> values) {
  std::uniform_int_distribution<size_t> choose(0, values.size() - 1);
  return values.begin()[choose(*random)];
}

VKPDFCharAttributes randomChar(std::mt19937 *random) {
  static const char *const fonts[] = {"Helvetica", "Times", "Courier"};
  VKPDFCharAttributes record = charRecord(fonts[(*random)() % 3], pick(random, {9, 10, 0.0, -0.0}));
  // Fonts of one name: stand-ins, or programs of their own that differ.
  VKPDFRunFont font = *record.font;
  font.fontID = static_cast<uint32_t>((*random)() % 2);
  if ((*random)() % 2 == 0) font.flags |= kVKPDFRunFontSubstitute;
  record.font = ardix::testing::testFont(font);
  record.tracking = pick(
      random, {0, 0.025, 0.0251, 0.05, 0.049, -0.025, 0.075, 1e300,
               std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});
  record.paint.fillTint = pick(random, {1, 0.75, 0.5, 0.74});
  record.baselineShift = pick(random, {0, 0.25, 0.3, -0.2});
  record.horizontalScale = pick(random, {1, 1.005, 1.01, 1.0101, 1.02, 0.98, 0.99, 0.9899, 1e300,
                                         std::numeric_limits<double>::quiet_NaN()});
  record.verticalScale = pick(random, {1, 1.01, 1.02});
  record.paint.fillColorId = static_cast<int32_t>((*random)() % 2);
  record.attributeFlags = static_cast<uint16_t>((*random)() % 2 == 0 ? 0 : kVKPDFAttrSuperscript);
  record.languageNumber = static_cast<int32_t>((*random)() % 2);
  return record;
}

VKPDFParaAttributes randomPara(std::mt19937 *random) {
  VKPDFParaAttributes record = paraRecord(10, pick(random, {0, 12, 12.2, 13}));
  record.paragraph.leftIndent = pick(random, {0, 2, 2.01, 4, 3.99, -2, 6});
  record.paragraph.firstLineIndent = pick(random, {0, 1.5, 5});
  record.paragraph.alignment = static_cast<int32_t>((*random)() % 3);
  record.paragraph.spaceAbove = pick(random, {0, 1, 1.5});
  record.word = static_cast<int32_t>((*random)() % 2);
  return record;
}

TEST(VKPDFAttributeIndex, FindsWhatAWalkOfTheListFinds) {
  std::mt19937 random(7);
  for (uint32_t criteria : {0x7FFFEFu, 0x7FFFFFu, 0x1u, 0x0u, 0x7FFFEFu & ~0x20000u}) {
    VKPDFReconstructionContext context;
    context.reconstruction->styleCriteria = criteria;
    VKData **paras = &context.reconstruction->paraAttributes;
    for (int round = 0; round < 600; ++round) {
      const VKPDFCharAttributes probe = randomChar(&random);
      auto equal = [&](const VKPDFCharAttributes &candidate) {
        return VKPDFCharAttributesMatchA(&context, &candidate, &probe) &&
               VKPDFCharAttributesMatchB(&context, &candidate, &probe) &&
               VKPDFCharAttributesMatchC(&context, &candidate, &probe);
      };
      auto styled = [&](const VKPDFCharAttributes &candidate) {
        return candidate.styleId > 1 && VKPDFCharAttributesMatchA(&context, &candidate, &probe) &&
               VKPDFCharAttributesMatchB(&context, &candidate, &probe);
      };
      ASSERT_EQ(VKPDFFindEqualCharAttributes(&context, &probe), walk(&context, equal));
      ASSERT_EQ(VKPDFFindStyledCharAttributes(&context, &probe, 1), walk(&context, styled));
      VKPDFCharAttributes listed = probe;
      listed.styleId = static_cast<int32_t>(random() % 3);
      ASSERT_NE(VKPDFAppendCharAttributes(&context, listed), 0);

      const VKPDFParaAttributes paragraph = randomPara(&random);
      auto paraEqual = [&](const VKPDFParaAttributes &candidate) {
        return VKPDFParaAttributesMatchA(&context, &candidate, &paragraph) &&
               VKPDFParaAttributesMatchB(&context, &candidate, &paragraph);
      };
      if (*paras != nullptr) {
        ASSERT_EQ(VKPDFFindEqualParaAttributes(&context, &paragraph), walk(*paras, paraEqual));
      }
      append(paras, paragraph)->styleId = static_cast<int32_t>(random() % 3);
    }
    // Criteria changed while the list stands: the buckets follow.
    context.reconstruction->styleCriteria = 0x4;
    const VKPDFCharAttributes probe = charRecord("Other", 9);
    auto sized = [&](const VKPDFCharAttributes &candidate) {
      return VKPDFCharAttributesMatchA(&context, &candidate, &probe) &&
             VKPDFCharAttributesMatchB(&context, &candidate, &probe) &&
             VKPDFCharAttributesMatchC(&context, &candidate, &probe);
    };
    EXPECT_EQ(VKPDFFindEqualCharAttributes(&context, &probe), walk(&context, sized));
    EXPECT_GE(VKPDFFindEqualCharAttributes(&context, &probe), 0);
  }
}

TEST(VKPDFAttributeIndex, FollowsAListThatWasReleased) {
  VKPDFReconstructionContext context;
  const VKPDFCharAttributes record = charRecord("Helvetica", 10);
  VKPDFAppendCharAttributes(&context, record);
  EXPECT_EQ(VKPDFFindEqualCharAttributes(&context, &record), 0);
  VKPDFReleaseTextAttributes(&context);
  EXPECT_EQ(VKPDFFindEqualCharAttributes(&context, &record), -1);
  VKPDFAppendCharAttributes(&context, charRecord("Times", 10));
  VKPDFAppendCharAttributes(&context, record);
  EXPECT_EQ(VKPDFFindEqualCharAttributes(&context, &record), 1);
}

// Records gain styles after they are listed, in any order, lose them, and
// take the style without formatting: the styled look-up still answers what
// a walk of the list answers, also when records of one set of values, or of
// sets that differ only in fields the tests do not read (tracking, scales),
// gain a style before an earlier one does, and when it remembers answers
// for probes that name the listed record they copy.
TEST(VKPDFAttributeIndex, StyledLookUpFollowsStylesSetLater) {
  std::mt19937 random(11);
  constexpr int32_t kNoStyle = 1;
  for (uint32_t criteria : {0x7FFFEFu, 0x1u | 0x4u, 0x0u}) {
    VKPDFReconstructionContext context;
    context.reconstruction->styleCriteria = criteria;
    // Few sets of values, so that each set holds many records, and sets
    // alike but for one field.
    std::vector<VKPDFCharAttributes> pool;
    for (int made = 0; made < 4; ++made) {
      const VKPDFCharAttributes base = randomChar(&random);
      for (const double tracking : {0.0, 0.5}) {
        pool.push_back(base);
        pool.back().tracking = tracking;
      }
      pool.push_back(base);
      pool.back().horizontalScale = 2;
      // Alike but for a field the tests do read.
      pool.push_back(base);
      pool.back().baselineShift += 0.5;
      pool.push_back(base);
      pool.back().paint.fillTint -= 0.5;
    }
    for (int round = 0; round < 600; ++round) {
      VKPDFCharAttributes record = pool[random() % pool.size()];
      record.styleId = round % 7 == 0 ? 5 : 0;
      ASSERT_NE(VKPDFAppendCharAttributes(&context, record), 0);
      VKPDFCharAttributeStore *list = context.reconstruction->charAttributes;
      const int32_t changes = static_cast<int32_t>(random() % 3);
      for (int32_t change = 0; change < changes; ++change) {
        const auto index = static_cast<int32_t>(random() % static_cast<uint32_t>(list->count()));
        // Mostly styles gained; now and then one lost or none made.
        const uint32_t kind = random() % 10;
        list->setStyleId(index, kind == 0   ? 0
                                : kind == 1 ? kNoStyle
                                            : 2 + static_cast<int32_t>(kind));
      }
      // A listed record with a tracking of its own, as a story's run asks.
      const auto listed = static_cast<int32_t>(random() % static_cast<uint32_t>(list->count()));
      VKPDFCharAttributes copy = list->at(listed);
      copy.tracking = 0.25 * static_cast<double>(random() % 3);
      const bool named = round % 3 == 0;
      const VKPDFCharAttributes probe = named            ? copy
                                        : round % 3 == 1 ? pool[random() % pool.size()]
                                                         : randomChar(&random);
      auto styled = [&](const VKPDFCharAttributes &candidate) {
        return candidate.styleId != 0 && candidate.styleId != kNoStyle &&
               VKPDFCharAttributesMatchA(&context, &candidate, &probe) &&
               VKPDFCharAttributesMatchB(&context, &candidate, &probe);
      };
      ASSERT_EQ(VKPDFFindStyledCharAttributes(&context, &probe, kNoStyle, named ? listed : -1),
                walk(&context, styled))
          << "round " << round;
    }
    // Under another style without formatting the records of style 2 and 3
    // do not count as styled, and those of style 1 do.
    const VKPDFCharAttributes probe = context.reconstruction->charAttributes->values(0);
    auto styledUnder = [&](int32_t noStyle) {
      return walk(&context, [&](const VKPDFCharAttributes &candidate) {
        return candidate.styleId != 0 && candidate.styleId != noStyle &&
               VKPDFCharAttributesMatchA(&context, &candidate, &probe) &&
               VKPDFCharAttributesMatchB(&context, &candidate, &probe);
      });
    };
    EXPECT_EQ(VKPDFFindStyledCharAttributes(&context, &probe, 3), styledUnder(3));
    EXPECT_EQ(VKPDFFindStyledCharAttributes(&context, &probe, kNoStyle), styledUnder(kNoStyle));
  }
}

// An answer given once is given again to a probe of the same values, but
// not once the criteria change.
TEST(VKPDFAttributeIndex, AnswersAgainUnderTheSameCriteriaOnly) {
  VKPDFReconstructionContext context;
  context.reconstruction->styleCriteria = 0x1 | 0x4;  // font name and size
  const VKPDFCharAttributes probe = charRecord("Helvetica", 10);
  VKPDFAppendCharAttributes(&context, charRecord("Times", 9));
  VKPDFAppendCharAttributes(&context, probe);
  EXPECT_EQ(VKPDFFindEqualCharAttributes(&context, &probe), 1);
  VKPDFAppendCharAttributes(&context, probe);
  EXPECT_EQ(VKPDFFindEqualCharAttributes(&context, &probe), 1);
  context.reconstruction->styleCriteria = 0;
  EXPECT_EQ(VKPDFFindEqualCharAttributes(&context, &probe), 0);
}

}  // namespace
