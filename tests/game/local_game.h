// A local game in a headless door, for the game's unit tests: a temporary working
// directory holding music.dat, a caller with an hour left, and the keys typed on the local
// keyboard.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "game/game_state.h"
#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_model.h"
#include "tests/support/file_bytes.h"
#include "tests/support/headless.h"

namespace testing_support {

struct LocalGame {
  TempDir Dir;
  std::filesystem::path Before = std::filesystem::current_path();
  DoorContext d = HeadlessContext();
  game::GameState g;
  explicit LocalGame(const std::string& song_bytes) {
    Put(Dir / "music.dat", song_bytes);
    std::filesystem::current_path(Dir.Path);
    d.Startup.CommandText = "DOOR.CFG LOCAL";
    d.Caller.MinutesLeft = d.Caller.MinutesRemaining = 60;
    d.Time.KeyboardTimeout = 300;
    d.Startup.EntryMinute = platform::MinuteOfDay(d.Io.Clock);
    d.Time.IdleSince = platform::SecondsOfDay(d.Io.Clock);
  }
  ~LocalGame() { std::filesystem::current_path(Before); }
  LocalGame(const LocalGame&) = delete;
  LocalGame& operator=(const LocalGame&) = delete;
  void Type(std::string_view keys) { platform::FeedKeyBytes(d.Io.Console.Keys, keys, 0); }
  // Rows 1-23 of the local screen, a line each.
  std::string Screen() const {
    std::string all;
    for (int row = 1; row <= 23; ++row) all += platform::RowText(d.Io.Console.Model, row) + "\n";
    return all;
  }
};

}  // namespace testing_support
