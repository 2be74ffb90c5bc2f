// Fields of the PCBoard binary records: little-endian integers and fixed-width text at
// their offsets. Every read and write stays inside the record: a field beyond its end
// reads as zero bytes and is not written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace dropfiles {

std::string FieldText(std::string_view record, size_t offset, size_t width);
int16_t FieldInt16(std::string_view record, size_t offset);
uint8_t FieldByte(std::string_view record, size_t offset);

// The value's first width bytes, filled with blanks.
void PutText(std::string& record, size_t offset, size_t width, std::string_view value);
void PutInt16(std::string& record, size_t offset, int64_t value);  // its low 16 bits
void PutByte(std::string& record, size_t offset, uint8_t value);

// NUL bytes turned into blanks, then blanks trimmed on both sides.
std::string NulTrimmed(std::string_view field);

}  // namespace dropfiles
