// The caller's terminal as its answer to the device-attributes request ESC [ c names it.
#pragma once
#include <cstdint>

namespace door {

enum class TerminalFamily : uint8_t {
  NotAsked,  // a local call, a caller without ANSI, or the probe switched off
  NoAnswer,  // asked, and nothing came back in time
  Cterm,     // SyncTERM: ESC [ = 67;84;101;114;109; ... c
  IcyTerm,   // ESC [ = 73;99;121;84;101;114;109; ... c
  Ftelnet,   // ESC [ ? 50;86;84;88 c
  Vt,        // another ESC [ ? ... c: xterm, PuTTY, qodem and their kind
  Other,     // an answer of some other form
};

}  // namespace door
