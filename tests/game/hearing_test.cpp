// What a tune becomes for each terminal, answer and board setting.
#include "game/hearing.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using door::TerminalFamily;

TEST(Hearing, ThePlanForEachTerminalAnswerAndSetting) {
  // The first four fields go to PlanTune in this order; the last two are the plan it must return.
  struct Case {
    TerminalFamily family;
    Heard heard;
    MusicSetting setting;
    // Whether the question was already put. For Vt with no answer under Ask it turns ask from true
    // to false, while the way stays MusicMended.
    bool asked;
    TuneWay way;
    // True just in the rows where the setting is Ask, no answer is known, the question has not
    // been put and the terminal does not settle the matter itself.
    bool ask;
  };
  constexpr Case kCases[] = {
      // The board asks: CTerm plays, fTelnet does not, the rest as the caller said.
      {TerminalFamily::Cterm, Heard::NotAsked, MusicSetting::Ask, false, TuneWay::Music, false},
      {TerminalFamily::Cterm, Heard::No, MusicSetting::Ask, false, TuneWay::Music, false},
      {TerminalFamily::Ftelnet, Heard::NotAsked, MusicSetting::Ask, false, TuneWay::Roll, false},
      {TerminalFamily::Ftelnet, Heard::Yes, MusicSetting::Ask, false, TuneWay::Roll, false},
      {TerminalFamily::Vt, Heard::NotAsked, MusicSetting::Ask, false, TuneWay::MusicMended, true},
      {TerminalFamily::Vt, Heard::NotAsked, MusicSetting::Ask, true, TuneWay::MusicMended, false},
      {TerminalFamily::Vt, Heard::Yes, MusicSetting::Ask, false, TuneWay::Music, false},
      {TerminalFamily::Vt, Heard::No, MusicSetting::Ask, false, TuneWay::Roll, false},
      {TerminalFamily::IcyTerm, Heard::NotAsked, MusicSetting::Ask, false, TuneWay::MusicMended,
       true},
      {TerminalFamily::IcyTerm, Heard::No, MusicSetting::Ask, false, TuneWay::Roll, false},
      {TerminalFamily::NoAnswer, Heard::NotAsked, MusicSetting::Ask, false, TuneWay::MusicMended,
       true},
      {TerminalFamily::NotAsked, Heard::NotAsked, MusicSetting::Ask, false, TuneWay::MusicMended,
       true},
      {TerminalFamily::Other, Heard::Yes, MusicSetting::Ask, false, TuneWay::Music, false},
      // The board's setting holds for everyone.
      {TerminalFamily::Ftelnet, Heard::No, MusicSetting::Always, false, TuneWay::Music, false},
      {TerminalFamily::Vt, Heard::NotAsked, MusicSetting::Always, false, TuneWay::Music, false},
      {TerminalFamily::Cterm, Heard::Yes, MusicSetting::Never, false, TuneWay::Roll, false},
      {TerminalFamily::Vt, Heard::NotAsked, MusicSetting::Never, false, TuneWay::Roll, false},
  };
  for (const Case& c : kCases) {
    // The enums are cast to int to be printed, so a failing row shows as its three numbers and the
    // asked flag.
    SCOPED_TRACE(testing::Message() << int(c.family) << " " << int(c.heard) << " " << int(c.setting)
                                    << " " << c.asked);
    const TunePlan plan = PlanTune(c.family, c.heard, c.setting, c.asked);
    EXPECT_EQ(plan.Way, c.way);
    EXPECT_EQ(plan.Ask, c.ask);
    // The instruction screen offers a change exactly where the answer can decide.
    const bool decides = PlanTune(c.family, Heard::Yes, c.setting, c.asked).Way !=
                         PlanTune(c.family, Heard::No, c.setting, c.asked).Way;
    // AnswerDecides takes no answer, so its result is compared with two plans that differ in the
    // answer alone. Vt under Ask gives Music for Yes and Roll for No, so the answer decides; where
    // terminal or setting fixes the way, both plans agree and it must return false.
    EXPECT_EQ(AnswerDecides(c.family, c.setting), decides);
  }
}

TEST(Hearing, TheBoardSetting) {
  struct Case {
    const char* value;
    // No value means the word was not understood, which differs from an empty text: that one reads
    // as Ask.
    std::optional<MusicSetting> setting;
  };
  // Letter case and blanks around the word do not matter, but the whole value must match: "never
  // more" is refused although it begins with a known word.
  const Case kCases[] = {{"", MusicSetting::Ask},
                         {"ask", MusicSetting::Ask},
                         {" Always ", MusicSetting::Always},
                         {"NEVER", MusicSetting::Never},
                         {"yes", std::nullopt},
                         {"never more", std::nullopt}};
  for (const Case& c : kCases) EXPECT_EQ(ReadMusicSetting(c.value), c.setting) << c.value;

  // KARVEL_CTERM_MUSIC=0 keeps the classic byte stream unless KARVEL_MUSIC says otherwise.
  struct Board {
    const char* music;
    const char* cterm_music;
    MusicSetting setting;
  };
  // Any readable word in the first text wins over the second, so "ask" with "0" stays Ask. A first
  // text of blanks counts as empty, which lets " 0 " give Always. An unreadable word with nothing
  // beside it falls back to Ask.
  constexpr Board kBoards[] = {
      {"", "", MusicSetting::Ask},        {"", "0", MusicSetting::Always},
      {" ", " 0 ", MusicSetting::Always}, {"", "1", MusicSetting::Ask},
      {"ask", "0", MusicSetting::Ask},    {"never", "0", MusicSetting::Never},
      {"bogus", "", MusicSetting::Ask},   {"always", "", MusicSetting::Always}};
  for (const Board& b : kBoards)
    EXPECT_EQ(BoardMusicSetting(b.music, b.cterm_music), b.setting)
        << b.music << "/" << b.cterm_music;
}

}  // namespace
}  // namespace game
