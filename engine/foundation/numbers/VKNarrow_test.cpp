/*
 * Tests checked narrowing with tables of source values and expected results, an empty result
 * meaning refusal. One helper runs each row through both forms of the function, so the returned
 * optional and the stored output are held to the same expectation. The tables cluster at the
 * limits of the target types, where an error of one or a wrapped value would show.
 */
#include "engine/foundation/numbers/VKNarrow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// One conversion: the source, and the value expected in the target (nothing
// when it must be refused).
template <typename From, typename To>
struct Case {
  From value;
  std::optional<To> expected;
};

// The target type comes first, as in VKNarrow, though Case takes the source first. Callers name
// both types because the nested braces give the compiler nothing to deduce them from.
template <typename To, typename From>
void checkTable(std::initializer_list<Case<From, To>> cases) {
  for (const auto &entry : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << entry.value);
    EXPECT_EQ(VKNarrow<To>(entry.value), entry.expected);
    // No row expects 7, so finding it afterwards shows that a refused conversion left the output
    // alone.
    To out = 7;
    EXPECT_EQ(VKNarrow(entry.value, &out), entry.expected.has_value());
    EXPECT_EQ(out, entry.expected.value_or(7));
  }
}

// NaN and the infinities are turned away by the finiteness test, before any truncation or range
// comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(VKNarrow, SignedToSigned) {
  checkTable<int32_t, int64_t>({{0, 0},
                                {-1, -1},
                                {INT32_MAX, INT32_MAX},
                                {INT32_MIN, INT32_MIN},
                                {int64_t{INT32_MAX} + 1, std::nullopt},
                                {int64_t{INT32_MIN} - 1, std::nullopt},
                                {int64_t{1} << 32, std::nullopt},  // would wrap to 0
                                {INT64_MAX, std::nullopt},
                                {INT64_MIN, std::nullopt}});
  checkTable<int16_t, int32_t>({{32767, 32767}, {32768, std::nullopt}, {-32769, std::nullopt}});
}

TEST(VKNarrow, AcrossSigns) {
  // A plain cast would turn -1 into 4294967295, which looks like a valid count.
  checkTable<uint32_t, int64_t>({{0, 0u},
                                 {-1, std::nullopt},
                                 {UINT32_MAX, UINT32_MAX},
                                 {int64_t{UINT32_MAX} + 1, std::nullopt},
                                 {INT64_MIN, std::nullopt}});
  // Here a cast would go wrong the other way: UINT64_MAX would become -1.
  checkTable<int32_t, uint64_t>({{0, 0},
                                 {INT32_MAX, INT32_MAX},
                                 {uint64_t{INT32_MAX} + 1, std::nullopt},
                                 {UINT64_MAX, std::nullopt}});
  checkTable<int64_t, uint64_t>(
      {{uint64_t{INT64_MAX}, INT64_MAX}, {uint64_t{INT64_MAX} + 1, std::nullopt}});
  // The second row relies on a 64-bit size_t; with 32 bits the braces around INT64_MAX would not
  // compile.
  checkTable<size_t, int64_t>({{-1, std::nullopt}, {INT64_MAX, size_t{INT64_MAX}}});
  checkTable<uint8_t, int>({{255, uint8_t{255}}, {256, std::nullopt}, {-1, std::nullopt}});
}

TEST(VKNarrow, FloatingPointSources) {
  // Truncation comes before the range check. So 2147483647.75 becomes 2147483647 and passes, and
  // -2147483648.75 becomes exactly the lower bound, while -2147483649.0 lies one below it.
  checkTable<int32_t, double>({{0.0, 0},
                               {-0.0, 0},
                               {2.9, 2},
                               {-2.9, -2},
                               {2147483647.0, INT32_MAX},
                               {2147483647.75, INT32_MAX},
                               {2147483648.0, std::nullopt},
                               {-2147483648.0, INT32_MIN},
                               {-2147483648.75, INT32_MIN},
                               {-2147483649.0, std::nullopt},
                               {1e300, std::nullopt},
                               {kNaN, std::nullopt},
                               {kInfinity, std::nullopt},
                               {-kInfinity, std::nullopt}});
  // -0.5 truncates to -0.0, which compares equal to the lower bound 0 and converts.
  checkTable<uint32_t, double>(
      {{-0.5, 0u}, {-1.0, std::nullopt}, {4294967295.0, UINT32_MAX}, {4294967296.0, std::nullopt}});
  // 2^63 is the first double beyond int64; the one below it converts.
  checkTable<int64_t, double>({{9223372036854775808.0, std::nullopt},
                               {9223372036854774784.0, int64_t{9223372036854774784}},
                               {-9223372036854775808.0, INT64_MIN},
                               {kNaN, std::nullopt}});
  // A float cannot hold INT32_MAX; the nearest one is 2^31. The upper bound must therefore be 2^31
  // with a strict comparison, or this first value would slip through.
  checkTable<int32_t, float>({{2147483648.0f, std::nullopt},
                              {-2147483648.0f, INT32_MIN},
                              {std::numeric_limits<float>::infinity(), std::nullopt}});
}

}  // namespace
