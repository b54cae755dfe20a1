#pragma once

// Look-ups into the document's attribute lists that give the answers of a
// walk from the start of the list with the equality tests, at a cost that
// does not grow with the list. Records are bucketed by the fields the tests
// compare exactly and by the cell of one field they compare within a
// tolerance, so only records of the same bucket, or of a neighbouring cell,
// can be equal; the tests then decide, in list order.

#include <cstdint>

struct VKPDFContext;
struct VKPDFCharAttributes;
struct VKPDFParaAttributes;

// The index of the first record equal to record under the three character
// tests; -1 when there is none.
int32_t VKPDFFindEqualCharAttributes(VKPDFContext *context, const VKPDFCharAttributes *record);
// The index of the first record that carries a style (neither 0 nor
// noStyle) and passes the first two character tests; -1 when there is none.
// listedAs, when not -1, is the index of a listed record whose values record
// holds but perhaps for its tracking, which the tests do not read: the
// answer is then remembered for the records of those values.
int32_t VKPDFFindStyledCharAttributes(VKPDFContext *context, const VKPDFCharAttributes *record,
                                      int32_t noStyle, int32_t listedAs = -1);
// The same two look-ups for paragraph records, whose equality is their two
// tests; the styled look-up passes over record itself when it is listed.
int32_t VKPDFFindEqualParaAttributes(VKPDFContext *context, const VKPDFParaAttributes *record);
int32_t VKPDFFindStyledParaAttributes(VKPDFContext *context, const VKPDFParaAttributes *record,
                                      int32_t noStyle);
// Frees the buckets; the next look-up builds them again from the lists.
void VKPDFReleaseAttributeIndexes(VKPDFContext *context);

// The bucket keys, beside the tests they mirror: a hash of the fields the
// context's style criteria compare exactly, and the cell of the field
// compared within a tolerance (false when the criteria leave it out).
uint64_t VKPDFCharAttributesExactKey(const VKPDFContext *context,
                                     const VKPDFCharAttributes &record);
bool VKPDFCharAttributesTrackingCell(const VKPDFContext *context, const VKPDFCharAttributes &record,
                                     int64_t *cell);
// A hash of every field the three character tests read, whatever the
// criteria, and the test that two records hold the same bits in all of
// them: a record with the same values as an earlier one can never be the
// first record to pass a test, so the equality buckets hold one of each.
uint64_t VKPDFCharAttributesValueKey(const VKPDFContext *context,
                                     const VKPDFCharAttributes &record);
bool VKPDFCharAttributesSameValues(const VKPDFCharAttributes &a, const VKPDFCharAttributes &b);
// A hash of every field the first two character tests and the exact key
// read, whatever the criteria, and the test that two records hold the same
// bits in all of them: records alike under it pass or fail those tests
// together and share a bucket, whatever their tracking or scales.
uint64_t VKPDFCharAttributesStyleValueKey(const VKPDFCharAttributes &record);
bool VKPDFCharAttributesSameStyleValues(const VKPDFCharAttributes &a, const VKPDFCharAttributes &b);
uint64_t VKPDFParaAttributesExactKey(const VKPDFContext *context,
                                     const VKPDFParaAttributes &record);
bool VKPDFParaAttributesLeftIndentCell(const VKPDFContext *context,
                                       const VKPDFParaAttributes &record, int64_t *cell);
