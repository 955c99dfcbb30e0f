// The password encoding and the map password record.
#pragma once
#include <cstdint>
#include <cstdio>

uint32_t pw_checksum(const void* data, int length, const char* key);
// 16 printable characters (33-125) in a static buffer. Only the first 16
// characters of the password count; a name of none or of no characters acts
// as a name of one NUL byte.
const char* pw_encode(const char* password, const char* first, const char* second);
int mappw_read_text(FILE* stream, const char* name);
int mappw_read_bin(FILE* stream, const char* name, const char* second);
int mappw_check_text(const char* typed, FILE* stream, const char* name);
int mappw_check_bin(const char* typed, FILE* stream, const char* name, const char* second);

// Clears the encoder's work buffer; the checks clear what they copied.
void pw_clear();

// The two key words of menu passwords and the key word of the map record's
// checksum: settings with built-in defaults.
const char* menupw_first();
const char* menupw_second();
const char* mappw_key();

// True when no password material is left in the module's buffers.
bool pw_buffers_clear_for_test();
