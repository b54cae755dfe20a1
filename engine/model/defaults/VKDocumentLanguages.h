#pragma once

// The language lists of a document: languages (VKLanguage) and linguistics
// (VKLinguistic), both keyed by the model's language number and filled from
// the language table.

#include <cstdint>

struct VKDocumentDataRec;

// Adds the language with this number to both lists unless the language list
// holds it already. Both lists are made when missing, even for a number that
// no language has.
void VKAddDocumentLanguage(VKDocumentDataRec *rec, int32_t number);

// Makes both lists when missing, then adds every language when number is 0
// (except Japanese, Farsi, German: Austrian and English: Australian, which
// come only when asked for by their own number), or only the language with
// that number.
void VKInitDocumentLanguages(VKDocumentDataRec *rec, int32_t number);
