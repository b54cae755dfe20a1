#pragma once

// Stand-ins for the steps of page conversion that come later: tables.
// Each does nothing and consumes no objects.

#include <cstdint>

struct VKPDFContext;
struct VKPDFPage;

// Finds tables drawn with ruling lines and turns them into table objects.
void VKPDFDetectTables(VKPDFContext *context, VKPDFPage *page);
