#pragma once

#include <cstdint>

#include "Utilities/Buffer.h"
#include "Utilities/DatabaseType.h"

// The byte blocks that database texts encode, read where the text lies (a cell an engine
// holds) rather than from a copy of it.

// Buffer::GetFromDbString of the `length` bytes at `text`, which a zero byte follows: the same
// buffer, or the same StringConversionError. The X'<hex>' literal (SQLITE_STATEMENT,
// UNQUOTED_VALUE) is decoded in place.
Buffer BufferFromDbText(const char* text, uint32_t length, DatabaseType_t type);

// The byte count that the X'<hex>' literal of `length` bytes at `text` (zero-terminated)
// encodes. Raises Buffer::StringConversionError for any other text (it is not empty).
uint32_t CheckHexLiteral(const char* text, uint32_t length);
// Writes the `size` bytes of a literal CheckHexLiteral accepted to `out`.
void DecodeHexLiteral(const char* text, uint32_t size, uint8_t* out);
