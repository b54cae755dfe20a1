#pragma once

// Decryption of string values read from an encrypted document, with the
// current object's number and generation.

class VKData;
struct VKPDFContext;

// Decrypts the token buffer in place (the low byte of each unit).
void VKPDFDecryptTokenString(VKPDFContext *context);
// Decrypts the bytes of data in place; its count becomes the decrypted length.
void VKPDFDecryptStringData(VKPDFContext *context, VKData *data);
