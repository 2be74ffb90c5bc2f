// ToggleHelpBar: the HOME key flips rows 24-25 between the status and the hot-key face.
#include <string>

#include "screen/bar_text.h"
#include "screen/status_line.h"

namespace screen {

namespace {

constexpr uint8_t kBlackOnWhite = 0x70;
// Code page 437 arrow glyphs.
constexpr char kUp = 24, kDown = 25, kRight = 26, kLeft = 27;

// The PCBoard formats have the sysop-next and exit marks on Alt-N and Alt-X.
std::string KeysLine(int16_t drop_file_type) {
  if (dropfiles::IsPcboardType(drop_file_type)) {
    return std::string("ALT-N = NEXT   ALT-X = DOS    ") + kUp + " = Time+   " + kDown +
           " = Time-   " + kRight + " = Level+   " + kLeft + " = Level-";
  }
  return std::string(" ") + kUp + " = Add Time     " + kDown + " = Subtract Time     " + kRight +
         " = Add Level     " + kLeft + " = Subtract Level ";
}

void PutMark(BarCells& cells, int col, int16_t toggle) {
  PutBarText(cells, 25, col, toggle == -1 ? "Y" : "N", kBlackOnWhite);
}

}  // namespace

BarCells HelpFace(const dropfiles::CallerRecord& caller) {
  BarCells cells = BlankBar();
  const int64_t col = PutNodeField(cells, caller.NodeNumber);
  PutBarText(cells, 24, col, KeysLine(caller.DropFileType), kBlackOnWhite);
  PutBarText(cells, 25, 1,
             "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat",
             kBlackOnWhite);
  PutMark(cells, 12, caller.PrintToggle);
  PutMark(cells, 24, caller.PageToggle);
  PutMark(cells, 47, caller.AlarmToggle);
  return cells;
}

void ToggleHelpBar(DoorContext& d) {
  if (d.Status.HelpBarShown == 0) {
    d.Status.HelpBarShown = 1;
    if (d.Caller.LocalDisplay == -1) PaintBar(d, HelpFace(d.Caller));
    return;
  }
  d.Status.HelpBarShown = 0;
  if (d.Caller.LocalDisplay == -1) {
    UpdateTimeAccounting(d);
    DrawStatusLine(d);
  }
}

}  // namespace screen
