// DrawBox: a framed, optionally filled, titled and shadowed box on both screens.
#pragma once
#include <cstdint>
#include <string>

#include "context/door_context.h"

namespace screen {

struct BoxArgs {
  int16_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  int16_t Style = 0;
  int16_t FrameFore = 0, FrameBack = 0;
  int16_t FillFore = 0, FillBack = 0;
  int16_t FillChar = 32;
  int16_t ShadowBack = -1;  // 0-7: a shadow in that background; other values: none
  std::string Title{};      // emptied when it does not fit
  int16_t TitleFore = 0, TitleBack = 0;
};

void DrawBox(DoorContext& d, BoxArgs& box);

}  // namespace screen
