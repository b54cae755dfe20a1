#pragma once

// Reading the encryption dictionary named by the trailer's /Encrypt.

struct VKPDFContext;
struct VKPDFObjectRef;

// Reads the encryption dictionary that ref names, then unlocks the document
// with the standard security handler. The outcome stays in the context:
// kVKPDFDocumentEncrypted and kVKPDFDocumentUnlocked in the document flag
// word; an unsupported handler or key length sets the error code -9; a
// document left locked sets the cancel flag. A dictionary that cannot be
// found leaves the document unencrypted. Runs once per document.
void VKPDFReadEncryptDictionary(VKPDFContext *context, VKPDFObjectRef *ref);
