// The pure core of PrintCoded: the coloured and plain renditions of a text with its
// colour-code spans, and the placed output string for each kind of caller.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/output.h"
#include "screen/print_coded.h"

namespace screen {

namespace {

constexpr std::string_view kCodeChars = "@^|{}~`";
constexpr int16_t kCodeColours[] = {11, 12, 13, 14, 15, 9, 10};
constexpr std::string_view kReset = "\x1b[0m";
constexpr int kLastRow = 23;
constexpr int kLastCol = 80;

// The coloured rendition under construction; Origin holds, for every byte, its index
// in the text or -1 for a byte of an inserted sequence, so the plain rendition is what
// is left of the text.
struct Coded {
  std::string Bytes;
  std::vector<int32_t> Origin;

  void AppendSequence(std::string_view piece) {
    Bytes.append(piece);
    Origin.insert(Origin.end(), piece.size(), -1);
  }
  void AppendRange(const Coded& from, size_t begin, size_t end) {
    Bytes.append(from.Bytes, begin, end - begin);
    Origin.insert(Origin.end(), from.Origin.begin() + static_cast<std::ptrdiff_t>(begin),
                  from.Origin.begin() + static_cast<std::ptrdiff_t>(end));
  }
};

// One full colour statement. Blinking a bright colour repeats the sequence with 5 in
// place of its bold digit; blinking a dim one puts 5 in place of its reset digit.
std::string Lead(int16_t foreground, int16_t background, bool blink, int16_t color_mode) {
  const ColorPieces pieces = ColorSequence(foreground, background, color_mode);
  std::string lead = pieces.ForePiece + pieces.BackPiece;
  if (!blink) return lead;
  if (lead[2] == '1') {
    std::string second = lead;
    second[2] = '5';
    return lead + second;
  }
  lead[2] = '5';
  return lead;
}

// The next code character at or after pos that has a partner further right.
bool FindSpan(const std::string& bytes, size_t pos, size_t& open, size_t& close) {
  for (size_t i = pos; i < bytes.size(); ++i) {
    if (kCodeChars.find(bytes[i]) == std::string_view::npos) continue;
    const size_t partner = bytes.find(bytes[i], i + 1);
    if (partner == std::string::npos) continue;
    open = i;
    close = partner;
    return true;
  }
  return false;
}

}  // namespace

void ApplyLetterCase(std::string& text, int16_t letter_case) {
  if (letter_case == 1) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  } else if (letter_case == -1) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

Renditions RenderCoded(std::string_view text_in, const PrintArgs& args, int16_t color_mode) {
  std::string text(text_in);
  ApplyLetterCase(text, args.LetterCase);
  const bool blink = args.Blink != 0;

  Coded coded;
  coded.AppendSequence(Lead(args.Foreground, args.Background, blink, color_mode));
  coded.Bytes += text;
  for (size_t i = 0; i < text.size(); ++i) coded.Origin.push_back(static_cast<int32_t>(i));

  if (args.ColorCodes != 0) {
    size_t pos = 0, open = 0, close = 0;
    while (FindSpan(coded.Bytes, pos, open, close)) {
      const std::string& b = coded.Bytes;
      bool star = false, percent = false;
      size_t prefix = 0;
      if (open >= 2 && ((b[open - 2] == '%' && b[open - 1] == '*') ||
                        (b[open - 2] == '*' && b[open - 1] == '%'))) {
        star = percent = true;
        prefix = 2;
      } else if (open >= 1 && b[open - 1] == '*') {
        star = true;
        prefix = 1;
      } else if (open >= 1 && b[open - 1] == '%') {
        percent = true;
        prefix = 1;
      }
      int16_t colour = kCodeColours[kCodeChars.find(b[open])];
      if (star) colour = static_cast<int16_t>(colour - 8);

      Coded next;
      next.Bytes.reserve(b.size() + 64);
      next.AppendRange(coded, 0, open - prefix);
      next.AppendSequence(kReset);
      next.AppendSequence(Lead(colour, args.Background, percent, color_mode));
      const size_t inner_start = next.Bytes.size();
      next.AppendRange(coded, open + 1, close);
      next.AppendSequence(kReset);
      next.AppendSequence(Lead(args.Foreground, args.Background, blink, color_mode));
      next.AppendRange(coded, close + 1, b.size());
      coded = std::move(next);
      pos = inner_start;  // nested spans inside this one are converted next
    }
  }

  Renditions out;
  out.Coloured = coded.Bytes;
  out.Plain.reserve(text.size());
  for (size_t i = 0; i < coded.Bytes.size(); ++i)
    if (coded.Origin[i] >= 0) out.Plain += coded.Bytes[i];
  return out;
}

Rendered PlaceCoded(std::string_view text, const PrintArgs& args, const CursorState& at,
                    int16_t ansi_mode, int16_t color_mode) {
  const Renditions r = RenderCoded(text, args, color_mode);
  int row = args.Row != 0 ? args.Row : at.CursorRow;
  int col = args.Column != 0 ? args.Column : at.CursorCol;
  row = std::clamp(row, 1, kLastRow);
  col = std::clamp(col, 1, kLastCol);
  if (args.Center == 1 && r.Plain.size() <= static_cast<size_t>(kLastCol)) {
    const int pad = kLastCol - static_cast<int>(r.Plain.size());
    col = pad >= 2 ? pad / 2 : 1;
  }

  Rendered out;
  out.Row = static_cast<int16_t>(row);
  out.Col = static_cast<int16_t>(col);
  if (ansi_mode != 0) {
    out.Output = std::string(kEsc) + "[" + std::to_string(row) + ";" + std::to_string(col) + "f";
    out.Output += color_mode == -1 ? r.Coloured : r.Plain;
    out.Output += kReset;
  } else {
    out.Output = r.Plain;
  }
  const size_t end = static_cast<size_t>(col) + r.Plain.size();
  out.EndCol = static_cast<int16_t>(std::min(end, static_cast<size_t>(kLastCol)));
  return out;
}

}  // namespace screen
