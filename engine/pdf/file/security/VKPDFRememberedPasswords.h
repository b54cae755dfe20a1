#pragma once

// The passwords that opened the last PDF document, carried over to the next
// one in the same process: the last user password is tried first, without
// asking. They are kept in memory only and never written or logged. A lock
// guards them because more than one document may be read at once (a
// preview reads a PDF's first page on its own thread beside the whole file).

struct VKPDFEncryption;

// Copies the remembered passwords that are not empty into the record.
void VKPDFRecallPasswords(VKPDFEncryption *encryption);
// Remembers the record's passwords that are not empty.
void VKPDFRememberPasswords(const VKPDFEncryption *encryption);
// Forgets both remembered passwords.
void VKPDFForgetPasswords();
