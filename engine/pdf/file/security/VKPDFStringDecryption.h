#pragma once

// Decryption of string values read from an encrypted document, with the
// current object's number and generation. Nothing is decrypted while the
// document is not unlocked, when only embedded files are encrypted, or while
// the lexer reads a stream that was decrypted as a whole (content streams,
// object streams): their strings are plain already.

class VKData;
struct VKPDFContext;

// Decrypts the token buffer in place (the low byte of each unit).
void VKPDFDecryptTokenString(VKPDFContext *context);
// Decrypts the bytes of data in place; its count becomes the decrypted length.
void VKPDFDecryptStringData(VKPDFContext *context, VKData *data);
