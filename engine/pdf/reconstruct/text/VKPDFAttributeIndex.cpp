#include "engine/pdf/reconstruct/text/VKPDFAttributeIndex.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFCharAttributeStore.h"
#include "engine/pdf/reconstruct/text/VKPDFTextAttributes.h"

namespace {

// Positions of a list's records by bucket key, in list order. The buckets
// follow the list: records appended since the last look-up join them, and a
// list that was replaced, shortened or is now compared under other criteria
// is indexed anew.
template <typename Record>
class BucketIndex {
 public:
  using KeyOf = uint64_t (*)(const VKPDFContext *, const Record &);
  using CellOf = bool (*)(const VKPDFContext *, const Record &, int64_t *);
  using ValueKeyOf = uint64_t (*)(const VKPDFContext *, const Record &);
  using SameValues = bool (*)(const Record &, const Record &);

  // With valueKeyOf and sameValues, a record whose tested values equal an
  // earlier record's stays out of the buckets: the earlier one answers
  // every test first. Only for tests that read nothing a record changes
  // after it is listed. Such tests also give a probe with the values of an
  // earlier probe the same answer, as long as the list only grows: a record
  // listed later can never come first. The answers found are remembered.
  BucketIndex(KeyOf keyOf, CellOf cellOf, ValueKeyOf valueKeyOf = nullptr,
              SameValues sameValues = nullptr)
      : keyOf_(keyOf), cellOf_(cellOf), valueKeyOf_(valueKeyOf), sameValues_(sameValues) {}

  // The first position, in list order, whose record passes test(position)
  // among the records that share the key of probe (and its cell or a
  // neighbouring one); -1 when none does. The list is told by its address;
  // at(position) gives the values of its count records, and setOf(position)
  // the number of the set of values the record holds where the list keeps
  // each set once and numbers them in the order they first appear (-1 where
  // it does not). The test fetches the values it compares itself, so that
  // one that turns a record down on its position alone (its style) does
  // not fetch them.
  template <typename At, typename SetOf, typename Test>
  int32_t first(const VKPDFContext *context, const void *list, int64_t count, At at, SetOf setOf,
                const Record &probe, Test test) {
    if (list == nullptr) return -1;
    follow(context, list, count, at, setOf);
    const bool remembering = dropsRepeats();
    uint64_t probeKey = 0;
    if (remembering) {
      probeKey = valueKeyOf_(context, probe);
      const int32_t remembered = answers_.find(probeKey, probe, sameValues_);
      if (remembered >= 0) return remembered;
    }
    const uint64_t key = keyOf_(context, probe);
    int64_t cell = 0;
    const bool hasCell = cellOf_ != nullptr && cellOf_(context, probe, &cell);
    int32_t found = -1;
    for (int64_t step = hasCell ? -1 : 0; step <= (hasCell ? 1 : 0); ++step) {
      const auto bucket = buckets_.find(bucketKey(key, hasCell, cell + step));
      if (bucket == buckets_.end()) continue;
      for (int32_t position : bucket->second) {
        if (found >= 0 && position >= found) break;
        if (test(position)) {
          found = position;
          break;
        }
      }
    }
    // No answer is remembered for a probe that found nothing: the record
    // listed next may be its answer.
    if (remembering && found >= 0) answers_.add(probeKey, probe, found);
    return found;
  }

 private:
  // The answers given to probes, by the value keys of the probes, in an
  // open-addressed table; a probe is kept to tell probes of one key apart.
  // A document of very many distinct probes keeps answers for the first of
  // them only: the others take the buckets' walk.
  class Answers {
   public:
    int32_t find(uint64_t key, const Record &probe, SameValues same) const {
      if (slots_.empty()) return -1;
      const size_t mask = slots_.size() - 1;
      for (size_t at = static_cast<size_t>(key) & mask;; at = (at + 1) & mask) {
        const Slot &slot = slots_[at];
        if (slot.probe < 0) return -1;
        if (slot.key == key && same(probes_[static_cast<size_t>(slot.probe)], probe))
          return slot.position;
      }
    }
    void add(uint64_t key, const Record &probe, int32_t position) {
      if (probes_.size() >= kMaxAnswers) return;
      // At most half the slots are used, so a probe soon meets an empty one.
      if (2 * (probes_.size() + 1) > slots_.size()) grow();
      probes_.push_back(probe);
      place(Slot{key, static_cast<int32_t>(probes_.size() - 1), position});
    }
    void clear() {
      probes_.clear();
      slots_.clear();
    }

   private:
    static constexpr size_t kMaxAnswers = size_t{1} << 14;
    struct Slot {
      uint64_t key = 0;
      int32_t probe = -1;  // -1: an empty slot
      int32_t position = -1;
    };
    void place(const Slot &slot) {
      const size_t mask = slots_.size() - 1;
      size_t at = static_cast<size_t>(slot.key) & mask;
      while (slots_[at].probe >= 0) at = (at + 1) & mask;
      slots_[at] = slot;
    }
    void grow() {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
      for (const Slot &slot : old) {
        if (slot.probe >= 0) place(slot);
      }
    }
    std::vector<Record> probes_;
    std::vector<Slot> slots_;  // a power of two in size
  };

  bool dropsRepeats() const { return valueKeyOf_ != nullptr && sameValues_ != nullptr; }

  static uint64_t bucketKey(uint64_t key, bool hasCell, int64_t cell) {
    return hasCell ? key ^ (static_cast<uint64_t>(cell) * 0x9E3779B97F4A7C15ull) : key;
  }

  template <typename At, typename SetOf>
  void follow(const VKPDFContext *context, const void *list, int64_t count, At at, SetOf setOf) {
    const uint32_t criteria = context->reconstruction->styleCriteria;
    if (list != list_ || count < indexed_ || criteria != criteria_) {
      buckets_.clear();
      representatives_.clear();
      answers_.clear();
      list_ = list;
      criteria_ = criteria;
      indexed_ = 0;
      setsSeen_ = 0;
    }
    for (; indexed_ < count; ++indexed_) {
      if (dropsRepeats()) {
        // A set met before is an earlier record's values: that record is
        // indexed or repeats one that is. No hashing needed.
        const int32_t set = setOf(indexed_);
        if (set >= 0 && set < setsSeen_) continue;
        if (set >= 0) setsSeen_ = set + 1;
      }
      const Record &record = at(indexed_);
      if (repeatsEarlierRecord(context, at, record)) continue;
      int64_t cell = 0;
      const bool hasCell = cellOf_ != nullptr && cellOf_(context, record, &cell);
      buckets_[bucketKey(keyOf_(context, record), hasCell, cell)].push_back(
          static_cast<int32_t>(indexed_));
    }
  }

  // True when an earlier record holds the same values; else the record
  // becomes the representative of its values.
  template <typename At>
  bool repeatsEarlierRecord(const VKPDFContext *context, At at, const Record &record) {
    if (!dropsRepeats()) return false;
    std::vector<int32_t> &same = representatives_[valueKeyOf_(context, record)];
    for (int32_t position : same) {
      if (sameValues_(at(position), record)) return true;
    }
    same.push_back(static_cast<int32_t>(indexed_));
    return false;
  }

  KeyOf keyOf_;
  CellOf cellOf_;
  ValueKeyOf valueKeyOf_;
  SameValues sameValues_;
  const void *list_ = nullptr;
  uint32_t criteria_ = 0;
  int64_t indexed_ = 0;
  int32_t setsSeen_ = 0;
  std::unordered_map<uint64_t, std::vector<int32_t>> buckets_;
  std::unordered_map<uint64_t, std::vector<int32_t>> representatives_;
  Answers answers_;
};

bool hasStyle(int32_t styleId, int32_t noStyle) { return styleId != 0 && styleId != noStyle; }

// The styled character records by bucket key, one for each class of
// values: records of one class hold the same bits in every field the styled
// look-up's tests and its bucket key read, so they pass or fail together,
// and only the first styled record of a class, in list order, can be an
// answer. The store's sets of values, which tell trackings and scales
// apart too, are sorted into classes once each. The index follows the
// store's log of style changes; a record that loses its style, another
// list, other criteria or another style without formatting index the list
// anew.
class StyledCharSets {
 public:
  // The first position, in list order, whose record carries a style and
  // passes test(position) among those of probe's bucket; -1 when none does.
  // With listedAs, the index of a listed record whose values probe holds
  // (but for fields the tests do not read), the answer is remembered for
  // the record's class until its bucket changes.
  template <typename Test>
  int32_t first(const VKPDFContext *context, const VKPDFCharAttributeStore *list, int32_t noStyle,
                const VKPDFCharAttributes &probe, int32_t listedAs, Test test) {
    follow(context, list, noStyle);
    Answer *answer = nullptr;
    if (listedAs >= 0 && listedAs < list->count()) {
      const auto kind = static_cast<size_t>(classOf(list, listedAs));
      if (kind >= answers_.size()) answers_.resize(classes_.size());
      answer = &answers_[kind];
      if (answer->bucket != nullptr && answer->bucket->version == answer->version)
        return answer->position;
    }
    const uint64_t key = VKPDFCharAttributesExactKey(context, probe);
    const Bucket *bucket = nullptr;
    if (answer != nullptr) {
      // The bucket is made if missing, so that a style gained in it later
      // tells the remembered answer apart.
      bucket = &buckets_[key];
    } else if (const auto found = buckets_.find(key); found != buckets_.end()) {
      bucket = &found->second;
    }
    int32_t position = -1;
    if (bucket != nullptr) {
      for (const int32_t candidate : bucket->positions) {
        if (test(candidate)) {
          position = candidate;
          break;
        }
      }
    }
    if (answer != nullptr) *answer = Answer{bucket, bucket->version, position};
    return position;
  }

 private:
  struct Bucket {
    std::vector<int32_t> positions;  // in list order
    uint32_t version = 0;            // counts the changes of positions
  };
  struct Class {
    int32_t sample = 0;        // a position whose record is of the class
    int32_t firstStyled = -1;  // -1: no record of the class has a style
    uint64_t key = 0;          // the bucket key, once a record has a style
  };
  struct Answer {
    const Bucket *bucket = nullptr;  // null: none remembered
    uint32_t version = 0;
    int32_t position = -1;
  };

  void follow(const VKPDFContext *context, const VKPDFCharAttributeStore *list, int32_t noStyle) {
    const std::vector<int32_t> &changes = list->styleChanges();
    const uint32_t criteria = context->reconstruction->styleCriteria;
    bool anew = list != list_ || criteria != criteria_ || noStyle != noStyle_ ||
                list->styleChangesEpoch() != epoch_ || changes.size() < followed_ ||
                list->count() < count_;
    for (; !anew && followed_ < changes.size(); ++followed_)
      anew = !admit(context, list, changes[followed_]);
    if (anew) {
      answers_.clear();
      buckets_.clear();
      classes_.clear();
      classOfSet_.clear();
      classesByHash_.clear();
      list_ = list;
      criteria_ = criteria;
      noStyle_ = noStyle;
      epoch_ = list->styleChangesEpoch();
      for (int32_t position = 0; position < list->count(); ++position)
        admit(context, list, position);
      followed_ = changes.size();
    }
    count_ = list->count();
  }

  // The class of the record at position, sorted into one when its set of
  // values is met for the first time.
  int32_t classOf(const VKPDFCharAttributeStore *list, int32_t position) {
    const auto set = static_cast<size_t>(list->valuesIndex(position));
    if (set >= classOfSet_.size())
      classOfSet_.resize(static_cast<size_t>(list->distinctCount()), -1);
    if (classOfSet_[set] >= 0) return classOfSet_[set];
    const VKPDFCharAttributes &values = list->values(position);
    std::vector<int32_t> &alike = classesByHash_[VKPDFCharAttributesStyleValueKey(values)];
    for (const int32_t kind : alike) {
      if (VKPDFCharAttributesSameStyleValues(list->values(classes_[kind].sample), values))
        return classOfSet_[set] = kind;
    }
    classes_.push_back(Class{position});
    alike.push_back(static_cast<int32_t>(classes_.size() - 1));
    return classOfSet_[set] = alike.back();
  }

  // Takes in the record at position as it is now; false when it was the
  // first styled record of its class and has lost its style.
  bool admit(const VKPDFContext *context, const VKPDFCharAttributeStore *list, int32_t position) {
    if (position < 0 || position >= list->count()) return true;
    Class &kind = classes_[static_cast<size_t>(classOf(list, position))];
    if (!hasStyle(list->styleId(position), noStyle_)) return kind.firstStyled != position;
    if (kind.firstStyled >= 0 && kind.firstStyled <= position) return true;
    if (kind.firstStyled < 0)
      kind.key = VKPDFCharAttributesExactKey(context, list->values(position));
    Bucket &bucket = buckets_[kind.key];
    std::vector<int32_t> &positions = bucket.positions;
    if (kind.firstStyled >= 0)
      positions.erase(std::lower_bound(positions.begin(), positions.end(), kind.firstStyled));
    positions.insert(std::upper_bound(positions.begin(), positions.end(), position), position);
    ++bucket.version;
    kind.firstStyled = position;
    return true;
  }

  const void *list_ = nullptr;
  uint32_t criteria_ = 0;
  int32_t noStyle_ = 0;
  uint32_t epoch_ = 0;
  size_t followed_ = 0;
  int32_t count_ = 0;
  std::vector<Class> classes_;
  std::vector<int32_t> classOfSet_;  // by set of values; -1: not sorted yet
  std::unordered_map<uint64_t, std::vector<int32_t>> classesByHash_;
  // A node table: its buckets stay where they are as others are added.
  std::unordered_map<uint64_t, Bucket> buckets_;
  std::vector<Answer> answers_;  // by class
};

}  // namespace

struct VKPDFAttributeIndexes {
  // Character records by their exact fields and tracking cell (equality),
  // and styled ones by their exact fields alone (styles, which ignore
  // tracking).
  BucketIndex<VKPDFCharAttributes> charEqual{
      VKPDFCharAttributesExactKey, VKPDFCharAttributesTrackingCell, VKPDFCharAttributesValueKey,
      VKPDFCharAttributesSameValues};
  StyledCharSets charStyled;
  BucketIndex<VKPDFParaAttributes> para{VKPDFParaAttributesExactKey,
                                        VKPDFParaAttributesLeftIndentCell};
};

namespace {

auto charValues(const VKPDFCharAttributeStore *list) {
  return [list](int64_t position) -> const VKPDFCharAttributes & {
    return list->values(static_cast<int32_t>(position));
  };
}

// The store keeps each set of values once, numbered as they first appear,
// and tells its sets apart by every field the tests read and more.
auto charSets(const VKPDFCharAttributeStore *list) {
  return [list](int64_t position) { return list->valuesIndex(static_cast<int32_t>(position)); };
}

int32_t noSets(int64_t) { return -1; }

bool holdsParaRecords(const VKData *list) {
  return list != nullptr &&
         list->elementSize() == static_cast<int64_t>(sizeof(VKPDFParaAttributes));
}

auto paraValues(const VKData *list) {
  const auto *records = reinterpret_cast<const VKPDFParaAttributes *>(list->bytes());
  return [records](int64_t position) -> const VKPDFParaAttributes & { return records[position]; };
}

VKPDFAttributeIndexes *indexesOf(VKPDFContext *context) {
  VKPDFAttributeIndexes *&indexes = context->reconstruction->attributeIndexes;
  if (indexes == nullptr) indexes = new VKPDFAttributeIndexes();
  return indexes;
}

}  // namespace

int32_t VKPDFFindEqualCharAttributes(VKPDFContext *context, const VKPDFCharAttributes *record) {
  if (context == nullptr || record == nullptr) return -1;
  const VKPDFCharAttributeStore *list = context->reconstruction->charAttributes;
  if (list == nullptr) return -1;
  const auto values = charValues(list);
  return indexesOf(context)->charEqual.first(
      context, list, list->count(), values, charSets(list), *record, [&](int32_t position) {
        const VKPDFCharAttributes &candidate = values(position);
        // The bucket already holds the fields the first two tests compare
        // exactly; the scales, which no bucket key holds, tell its records
        // apart most often, so their test comes first.
        return VKPDFCharAttributesMatchC(context, &candidate, record) &&
               VKPDFCharAttributesMatchA(context, &candidate, record) &&
               VKPDFCharAttributesMatchB(context, &candidate, record);
      });
}

int32_t VKPDFFindStyledCharAttributes(VKPDFContext *context, const VKPDFCharAttributes *record,
                                      int32_t noStyle, int32_t listedAs) {
  if (context == nullptr || record == nullptr) return -1;
  const VKPDFCharAttributeStore *list = context->reconstruction->charAttributes;
  if (list == nullptr) return -1;
  return indexesOf(context)->charStyled.first(
      context, list, noStyle, *record, listedAs, [&](int32_t position) {
        const VKPDFCharAttributes &candidate = list->values(position);
        return VKPDFCharAttributesMatchA(context, &candidate, record) &&
               VKPDFCharAttributesMatchB(context, &candidate, record);
      });
}

int32_t VKPDFFindEqualParaAttributes(VKPDFContext *context, const VKPDFParaAttributes *record) {
  if (context == nullptr || record == nullptr) return -1;
  const VKData *list = context->reconstruction->paraAttributes;
  if (!holdsParaRecords(list)) return -1;
  const auto values = paraValues(list);
  return indexesOf(context)->para.first(
      context, list, list->count(), values, noSets, *record, [&](int32_t position) {
        const VKPDFParaAttributes &candidate = values(position);
        return VKPDFParaAttributesMatchA(context, &candidate, record) &&
               VKPDFParaAttributesMatchB(context, &candidate, record);
      });
}

int32_t VKPDFFindStyledParaAttributes(VKPDFContext *context, const VKPDFParaAttributes *record,
                                      int32_t noStyle) {
  if (context == nullptr || record == nullptr) return -1;
  const VKData *list = context->reconstruction->paraAttributes;
  if (!holdsParaRecords(list)) return -1;
  const auto values = paraValues(list);
  return indexesOf(context)->para.first(
      context, list, list->count(), values, noSets, *record, [&](int32_t position) {
        const VKPDFParaAttributes &candidate = values(position);
        return &candidate != record && hasStyle(candidate.styleId, noStyle) &&
               VKPDFParaAttributesMatchA(context, &candidate, record) &&
               VKPDFParaAttributesMatchB(context, &candidate, record);
      });
}

void VKPDFReleaseAttributeIndexes(VKPDFContext *context) {
  if (context == nullptr || context->reconstruction == nullptr) return;
  delete context->reconstruction->attributeIndexes;
  context->reconstruction->attributeIndexes = nullptr;
}
