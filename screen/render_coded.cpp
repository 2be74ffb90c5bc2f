// The pure core of PrintCoded: the coloured and plain renditions of a text with its
// colour-code spans, and the placed output string for each kind of caller.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/numbers.h"
#include "screen/output.h"
#include "screen/print_coded.h"

namespace screen {

namespace {

constexpr std::string_view kCodeChars = "@^|{}~`";
constexpr int16_t kCodeColours[] = {11, 12, 13, 14, 15, 9, 10};
constexpr std::string_view kReset = "\x1b[0m";
constexpr int kLastRow = 23;
constexpr int kLastCol = 80;

// The coloured rendition under construction, as a doubly linked chain so that each
// span is converted in constant time: a node is one character of the text or one
// inserted sequence. What is left of the text's characters is the plain rendition.
struct Chain {
  struct Node {
    int32_t Prev = -1, Next = -1;
    int32_t Text = -1;      // index into the text, or -1
    int32_t Sequence = -1;  // index into Sequences, or -1
  };
  std::vector<Node> Nodes;
  std::vector<std::string> Sequences;
  static constexpr int32_t kHead = 0, kTail = 1;

  Chain() : Nodes(2) {
    Nodes[kHead].Next = kTail;
    Nodes[kTail].Prev = kHead;
  }
  int32_t InsertBefore(int32_t at, int32_t text, std::string sequence = {}) {
    Node node;
    node.Text = text;
    if (text < 0) {
      node.Sequence = static_cast<int32_t>(Sequences.size());
      Sequences.push_back(std::move(sequence));
    }
    node.Prev = Nodes[static_cast<size_t>(at)].Prev;
    node.Next = at;
    const auto id = static_cast<int32_t>(Nodes.size());
    Nodes.push_back(node);
    Nodes[static_cast<size_t>(node.Prev)].Next = id;
    Nodes[static_cast<size_t>(at)].Prev = id;
    return id;
  }
  void Unlink(int32_t id) {
    const Node& node = Nodes[static_cast<size_t>(id)];
    Nodes[static_cast<size_t>(node.Prev)].Next = node.Next;
    Nodes[static_cast<size_t>(node.Next)].Prev = node.Prev;
  }
  int32_t Next(int32_t id) const { return Nodes[static_cast<size_t>(id)].Next; }
  int32_t Prev(int32_t id) const { return Nodes[static_cast<size_t>(id)].Prev; }
  int32_t TextOf(int32_t id) const { return Nodes[static_cast<size_t>(id)].Text; }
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

}  // namespace

void ApplyLetterCase(std::string& text, int16_t letter_case) {
  if (letter_case == 1) {
    text = platform::UpperCase(text);
  } else if (letter_case == -1) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

Renditions RenderCoded(std::string_view text_in, const PrintArgs& args, int16_t color_mode) {
  std::string text(text_in);
  ApplyLetterCase(text, args.LetterCase);
  const bool blink = args.Blink != 0;

  Chain chain;
  chain.InsertBefore(Chain::kTail, -1, Lead(args.Foreground, args.Background, blink, color_mode));
  const int32_t first_text = static_cast<int32_t>(chain.Nodes.size());
  for (size_t i = 0; i < text.size(); ++i)
    chain.InsertBefore(Chain::kTail, static_cast<int32_t>(i));
  const auto char_of = [&](int32_t id) {
    const int32_t at = chain.TextOf(id);
    return at < 0 ? '\0' : text[static_cast<size_t>(at)];
  };
  const auto is_code = [&](int32_t id) {
    return chain.TextOf(id) >= 0 && kCodeChars.find(char_of(id)) != std::string_view::npos;
  };

  if (args.ColorCodes != 0 && !text.empty()) {
    int32_t at = first_text;
    while (at != Chain::kTail) {
      if (!is_code(at)) {
        at = chain.Next(at);
        continue;
      }
      // The partner is the next occurrence of the same character; without one the
      // code character is text.
      const char code = char_of(at);
      int32_t partner = chain.Next(at);
      while (partner != Chain::kTail && !(chain.TextOf(partner) >= 0 && char_of(partner) == code))
        partner = chain.Next(partner);
      if (partner == Chain::kTail) {
        at = chain.Next(at);
        continue;
      }

      // The prefix: %* or *% directly in front, else * or %.
      const int32_t before1 = chain.Prev(at);
      const int32_t before2 = before1 == Chain::kHead ? Chain::kHead : chain.Prev(before1);
      const char c1 = char_of(before1), c2 = char_of(before2);
      bool star = false, percent = false;
      std::vector<int32_t> prefix;
      if ((c2 == '%' && c1 == '*') || (c2 == '*' && c1 == '%')) {
        star = percent = true;
        prefix = {before2, before1};
      } else if (c1 == '*') {
        star = true;
        prefix = {before1};
      } else if (c1 == '%') {
        percent = true;
        prefix = {before1};
      }
      int16_t colour = kCodeColours[kCodeChars.find(code)];
      if (star) colour = static_cast<int16_t>(colour - 8);

      for (int32_t id : prefix) chain.Unlink(id);
      chain.InsertBefore(at, -1,
                         std::string(kReset) + Lead(colour, args.Background, percent, color_mode));
      chain.InsertBefore(partner, -1,
                         std::string(kReset) +
                             Lead(args.Foreground, args.Background, blink, color_mode));
      const int32_t inner = chain.Next(at);
      chain.Unlink(at);
      chain.Unlink(partner);
      at = inner;  // nested spans inside this one are converted next
    }
  }

  Renditions out;
  out.Plain.reserve(text.size());
  for (int32_t id = chain.Next(Chain::kHead); id != Chain::kTail; id = chain.Next(id)) {
    const Chain::Node& node = chain.Nodes[static_cast<size_t>(id)];
    if (node.Text >= 0) {
      out.Coloured += text[static_cast<size_t>(node.Text)];
      out.Plain += text[static_cast<size_t>(node.Text)];
    } else {
      out.Coloured += chain.Sequences[static_cast<size_t>(node.Sequence)];
    }
  }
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
    // Dim blinking text starts with 5 in place of the reset digit, so on its own it
    // would take the bold of whatever colours came before.
    if (color_mode == -1 && r.Coloured.starts_with("\x1b[5;")) out.Output += kReset;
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
