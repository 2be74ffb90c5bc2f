// melodarc EDITOR: add, rewrite, list and delete the songs of music.dat on the local
// console.
#include <unistd.h>

#include <string>

#include "game/editor_io.h"
#include "game/editor_rules.h"
#include "game/game.h"
#include "game/song_file.h"
#include "game/song_record.h"
#include "platform/console.h"
#include "platform/exits.h"
#include "platform/numbers.h"

namespace game {

namespace {

// Runs a menu on the console whose commands each open the song file for themselves and come back
// to the menu when done. Adding and editing write one record in place, while deleting builds the
// whole file anew and replaces it. Replies come through ReadOrEnd, which throws this type when
// input ends, so a command at any depth unwinds straight to RunEditor, where trapped file errors
// end the editor too.
struct EditorEnd {};  // the end of input or a reply that ends the editor

// An empty line is still a reply and is returned; only a missing line throws, so callers need no
// check of their own.
std::string ReadOrEnd(EditorIo& io) {
  auto line = EditorReadLine(io);
  if (!line) throw EditorEnd{};
  return *line;
}

std::string Ask(EditorIo& io, std::string_view prompt) {
  EditorWrite(io, prompt);
  return ReadOrEnd(io);
}

void Pause(EditorIo& io, std::string_view message) {
  EditorLine(io, message);
  Ask(io, "Press Enter to return to the menu ");
}

// Clue, notes and answer from the keyboard, as the Add and Edit commands take them.
SongRecord TypeSong(EditorIo& io, std::string_view answer_heading) {
  // Input that ends at any of the three prompts throws before the caller reaches WriteSong, so a
  // half-typed song is never stored.
  SongRecord song;
  EditorLine(io, "Clue (79 characters long)");
  EditorLine(io, "");
  song.Clue = FieldText(ReadOrEnd(io));
  EditorLine(io, "Ansi Music Notes (79 characters long)");
  EditorLine(io, "");
  song.Music = BuildMusicField(ReadOrEnd(io));
  EditorLine(io, answer_heading);
  EditorLine(io, "");
  song.Answer = FieldText(ReadOrEnd(io));
  return song;
}

void AddSongs(EditorIo& io) {
  for (;;) {
    EditorColour(io, 15);
    EditorClear(io);
    // Opened afresh on each round, so the count takes in the song added in the round before.
    SongFile file;
    OpenSongFile(file, SongFilePath());
    const int64_t count = EditorCount(SongFileSize(file));
    // The new song gets number count + 1: 32765 records leave room for one more, 32766 leave none.
    if (count >= kMaxSongs) {
      Pause(io, "The song file holds " + std::to_string(count) +
                    " records; 32766 is the most it can number. No song was added.");
      return;
    }
    EditorLine(io, ThereAreLine(count));
    const SongRecord song =
        TypeSong(io, "Answer (79 characters long [ENTER ANSWER WITH ALL CAPITALS] )");
    WriteSong(file, count + 1, song);
    EditorLine(io, "");
    // Closed before the question, because the reply may throw EditorEnd; by then the song has been
    // written.
    CloseSongFile(file);
    switch (EnterAnotherChoice(Ask(io, "Enter Another? "))) {
      case AnotherReply::Again:
        continue;
      case AnotherReply::Menu:
        return;
      case AnotherReply::End:
        throw EditorEnd{};
    }
  }
}

void EditSong(EditorIo& io) {
  EditorColour(io, 3);
  EditorClear(io);
  const auto n = EditRecordNumber(Ask(io, "Number of Record to edit: "));
  // A bad number is turned away before the song file is opened.
  if (!n) {
    Pause(io, "Record numbers are whole numbers from 1 to 32766.");
    return;
  }
  SongFile file;
  OpenSongFile(file, SongFilePath());
  const SongRecord stored = ReadSong(file, *n);
  EditorLine(io, " Clue : " + stored.Clue);
  EditorLine(io, " Music : ");
  EditorLine(io, stored.Music);
  EditorLine(io, " Answer : " + stored.Answer);
  EditorLine(io, ThereAreLine(EditorCount(SongFileSize(file))));
  EditorLine(io, "Editing Record Number " + platform::ListingNumber(*n));
  // The stored fields are only shown. All three are typed again, and an empty reply does not bring
  // the old text back.
  const SongRecord song =
      TypeSong(io, "Answer (79 characters long [ENTER ANSWER IN ALL CAPITALS] )");
  WriteSong(file, *n, song);
  EditorLine(io, "");
  EditorLine(io, "Saving...");
  CloseSongFile(file);
}

void ListSongs(EditorIo& io) {
  EditorColour(io, 14);
  EditorClear(io);
  EditorLine(io, "Listing all music files...");
  SongFile file;
  OpenSongFile(file, SongFilePath());
  // A longer file is listed only up to the highest number a record can have.
  const int64_t count = std::min<int64_t>(EditorCount(SongFileSize(file)), kMaxSongs);
  for (int64_t n = 1; n <= count; ++n) {
    const SongRecord song = ReadSong(file, n);
    EditorColour(io, 14);
    EditorLine(io, "Record Number : " + platform::ListingNumber(static_cast<double>(n)));
    EditorLine(io, "Music Clue :" + song.Clue);
    EditorLine(io, "Music :");
    EditorLine(io, song.Music);
    EditorLine(io, "");
    EditorLine(io, "Music Answer :" + song.Answer);
    EditorLine(io, "");
    if (platform::UpperCase(Ask(io, "Press Enter to continue... or Q to Quit ")) == "Q") {
      EditorClear(io);
      return;
    }
    if (n < count) EditorClear(io);
  }
}

void DeleteSong(EditorIo& io) {
  EditorClear(io);
  EditorColour(io, 9);
  const int64_t n = DeleteRecordNumber(Ask(io, "Number of Record to Delete: "));
  SongFile file;
  const std::string path = SongFilePath();
  OpenSongFile(file, path);
  // With no record to remove, the menu returns without a message and the file is not replaced.
  if (EditorCount(SongFileSize(file)) < 1) return;
  // One read and one write, however many songs the file holds.
  const std::string kept = WithoutRecord(ReadAllBytes(file), n);
  // The kept bytes are already in memory, so the file is closed before ReplaceSongFile puts them
  // at the same path.
  CloseSongFile(file);
  EditorLine(io, "Deleting record number " + platform::ListingNumber(static_cast<double>(n)));
  std::string message;
  // On failure the message holds the reason, and Pause keeps it on screen, since the menu clears
  // the screen at once.
  if (!ReplaceSongFile(path, kept, message)) {
    Pause(io, message + " - the song file was not changed.");
    return;
  }
  EditorLine(io, "Done");
}

void Menu(EditorIo& io) {
  for (;;) {
    EditorColour(io, 3);
    EditorClear(io);
    EditorLine(io, "[1] Add New Music");
    EditorLine(io, "[2] Edit a Record Number");
    EditorLine(io, "[3] List Music Records");
    EditorLine(io, "[4] Delete Music Record");
    EditorLine(io, "[5] Quit");
    EditorLine(io, "");
    const std::string choice = Ask(io, "? ");
    // Replies are compared exactly, so 5, an empty line or any other text falls through to the
    // last branch and ends the editor.
    if (choice == "1")
      AddSongs(io);
    else if (choice == "2")
      EditSong(io);
    else if (choice == "3")
      ListSongs(io);
    else if (choice == "4")
      DeleteSong(io);
    else
      return;
  }
}

}  // namespace

int RunEditor(DoorContext& d) {
  EditorIo io;
  io.Clock = &d.Io.Clock;
  // The console is attached only when both input and output are terminals. Otherwise io.Console
  // stays as it was made, and the later checks skip the steps meant for a terminal.
  if (::isatty(0) && ::isatty(1) && platform::AttachConsole(d.Io.Console, 0, 1))
    io.Console = &d.Io.Console;
  try {
    Menu(io);
  } catch (const EditorEnd&) {
  } catch (const platform::TrappedError& e) {
    EditorLine(io, "");
    EditorLine(io, "The song file music.dat cannot be opened or written (error " +
                       std::to_string(e.Number) + "). The editor ends.");
    if (io.Console) {
      EditorLine(io, "Press Enter to leave.");
      // Called directly and not through ReadOrEnd: an EditorEnd thrown inside this handler would
      // not be caught by the one beside it, and DetachConsole would be skipped.
      EditorReadLine(io);
    }
  }
  // Quitting, the end of input and a trapped error all come through here, so an attached console
  // is detached each time, with the colour set first while it is still attached.
  if (io.Console) {
    EditorColour(io, 7);
    platform::DetachConsole(d.Io.Console);
  }
  return 0;
}

}  // namespace game
