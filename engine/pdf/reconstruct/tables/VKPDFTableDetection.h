#pragma once

// Tables drawn with ruling lines: groups of rules that form a grid of at
// least two rows and two columns become one table object (kind 4096) in
// place of their first rule. Each cell gets its edge rules, its shading and
// the text that starts inside it (runs that cross into the next cell are
// split there); cells without an inner edge merge into spanning cells. The
// rules, fills and placed runs are hidden from the page's object loop (kind
// 0, their kind saved) so that the table converter can build the table or
// give them back.
//
// Only files of the producers known to export such tables (InDesign,
// QuarkXPress, Word, Publisher) are looked at, and only while the table
// detection setting is on.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;
struct VKPDFPageObject;
struct VKPDFPaint;
struct VKPDFTable;

// Producer codes whose tables are detected.
constexpr int32_t kVKPDFProducerInDesign = 1;
constexpr int32_t kVKPDFProducerQuarkXPress = 2;
constexpr int32_t kVKPDFProducerWord = 18;
constexpr int32_t kVKPDFProducerPublisher = 19;

void VKPDFDetectTables(VKPDFContext *context, VKPDFPage *page);

// Restores every object the detection hid for the table, the table object
// (by its index) among them. The distance in records from the object to the
// earliest object restored, minus 1: -1 when none lies before it. 0 for a
// null table or one without cells.
int32_t VKPDFUndoTable(VKPDFContext *context, int64_t object, VKPDFTable *table);

// The paint of a cell edge drawn by the rule: the rule's own paint, or for a
// filled, unstroked rule its fill given as the stroke. Nothing for a null
// rule or paint. This is the border's stroke paint step
// (VKPDFBorderStrokePaint).
void VKPDFEdgePaint(const VKPDFPageObject *rule, VKPDFPaint *paint);
