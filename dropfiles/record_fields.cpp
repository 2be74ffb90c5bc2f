/*
 * Gets and sets fields at fixed offsets in a binary record. The readers all go through FieldText,
 * whose zero padding spares them their own bounds checks, while the writers test offsets against
 * the record's size and never make it longer.
 */
#include "dropfiles/record_fields.h"

#include <algorithm>

#include "dropfiles/text_drop_file.h"
#include "platform/numbers.h"

namespace dropfiles {

std::string FieldText(std::string_view record, size_t offset, size_t width) {
  std::string field(width, '\0');
  // substr throws when the offset lies past the end, hence the test.
  if (offset < record.size())
    record.substr(offset, width).copy(field.data(), std::min(width, record.size() - offset));
  return field;
}

int16_t FieldInt16(std::string_view record, size_t offset) {
  const std::string bytes = FieldText(record, offset, 2);
  // Going through uint8_t prevents sign extension: bytes 2C 01 give 300, FF FF gives -1.
  const uint16_t value = static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8);
  return static_cast<int16_t>(value);
}

uint8_t FieldByte(std::string_view record, size_t offset) {
  return static_cast<uint8_t>(FieldText(record, offset, 1)[0]);
}

void PutText(std::string& record, size_t offset, size_t width, std::string_view value) {
  const std::string field = FitField(value, width);
  for (size_t i = 0; i < width && offset + i < record.size(); ++i) record[offset + i] = field[i];
}

void PutInt16(std::string& record, size_t offset, int64_t value) {
  // Larger values wrap instead of being clamped: 65537 is stored as 1.
  const auto low = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF);
  const char bytes[2] = {static_cast<char>(low & 0xFF), static_cast<char>(low >> 8)};
  for (size_t i = 0; i < 2 && offset + i < record.size(); ++i) record[offset + i] = bytes[i];
}

void PutByte(std::string& record, size_t offset, uint8_t value) {
  if (offset < record.size()) record[offset] = static_cast<char>(value);
}

std::string NulTrimmed(std::string_view field) {
  std::string text(field);
  std::replace(text.begin(), text.end(), '\0', ' ');
  return platform::Trim(text);
}

}  // namespace dropfiles
