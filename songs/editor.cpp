// melodarc EDITOR: add, rewrite, list and delete the songs of music.dat on the local
// console. Every change is made under the song file's lock on the file as it is then,
// and replaces it whole.
#include <unistd.h>

#include <string>

#include "door/error_trap.h"
#include "platform/console/console.h"
#include "platform/exits.h"
#include "platform/numbers.h"
#include "platform/signals.h"
#include "songs/editor.h"
#include "songs/editor_io.h"
#include "songs/editor_rules.h"
#include "songs/song_check.h"
#include "songs/song_file.h"
#include "songs/song_record.h"
#include "songs/song_text.h"

namespace songs {

namespace {

// Thrown by ReadOrEnd and Change and caught in RunEditor, so the editor can end from any depth of
// prompts. It is not a TrappedError, so the handlers around a change in the commands let it pass.
struct EditorEnd {};  // the end of input, a hang-up, a signal or a reply that ends it

// With 7 problems found, five are shown and a last line says "and 2 more".
constexpr int kWarningsShown = 5;

std::string ReadOrEnd(EditorIo& io) {
  auto line = EditorReadLine(io);
  if (!line) throw EditorEnd{};
  return *line;
}

std::string Ask(EditorIo& io, std::string_view prompt) {
  EditorWrite(io, prompt);
  return ReadOrEnd(io);
}

// Waits for a reply because the menu clears the screen as soon as a command returns, and the
// message would be gone before it could be read.
void Pause(EditorIo& io, std::string_view message) {
  EditorLine(io, message);
  Ask(io, "Press Enter to return to the menu ");
}

// The song file as it is now, open for reading without the lock (a change replaces it
// whole, so what is open stays one whole file); only the records shown are read.
struct SongsNow {
  std::string Path;
  bool Missing = false;
  SongFile File;
  int64_t Count = 0;
};

// Called afresh by the menu and by each command, since another editor may have changed the file
// since the last look. The result is a snapshot: what is decided from it has to be checked again
// inside the change itself.
SongsNow ReadSongsNow() {
  SongsNow now;
  now.Path = SongFilePath();
  now.Missing = !OpenSongFile(now.File, now.Path);
  now.Count = EditorCount(SongFileSize(now.File));
  return now;
}

std::string NoFileLine(const SongsNow& now) {
  return "There is no song file " + ShownSongPath(now.Path) + ". Add a song with [1] to create it.";
}

// A change that could not be written: the file is as it was.
void ChangeFailed(EditorIo& io, const platform::TrappedError& e, std::string_view what) {
  Pause(io, std::string(what) + " " + std::string(door::ErrorText(e.Number)) + " (error " +
                std::to_string(e.Number) + "). The song file is as it was.");
}

// One change of the song file; a signal or a hang-up while it waits for another change
// to finish ends the editor, the change not made.
SongChange Change(EditorIo& io, const std::string& path, const ChangeOfSongs& change) {
  const platform::LockWait wait{
      io.SignalFd, io.Console ? io.InFd : -1,
      [&] { EditorLine(io, "Waiting for another change of the song file to finish..."); }};
  SongChange done = ChangeSongFile(path, change, wait);
  if (done.Stopped) throw EditorEnd{};
  return done;
}

void ShowSong(EditorIo& io, const SongRecord& song) {
  EditorLine(io, "Music Clue :" + song.Clue);
  EditorLine(io, "Music :");
  EditorLine(io, ReadableMusic(song.Music));
  EditorLine(io, "");
  EditorLine(io, "Music Answer :" + song.Answer);
}

// What the song check finds in the song as it will be stored; it is saved all the same.
void ShowWarnings(EditorIo& io, std::string_view clue, std::string_view notes,
                  std::string_view answer) {
  auto problems = CheckSong(clue, notes, answer);
  // Put in front of the other problems so that the limit on shown warnings cannot hide it.
  if (const auto cut = ClueCutWarning(FieldText(clue)))
    problems.insert(problems.begin(), {SongField::Clue, *cut});
  for (size_t i = 0; i < problems.size() && i < kWarningsShown; ++i)
    EditorLine(io, "Warning: " + problems[i].What);
  if (problems.size() > kWarningsShown)
    EditorLine(io, "Warning: and " + std::to_string(problems.size() - kWarningsShown) + " more");
}

// Clue, notes and answer from the keyboard, as the Add and Edit commands take them. When
// editing, ENTER alone keeps the stored field.
SongRecord TypeSong(EditorIo& io, std::string_view answer_heading, const SongRecord* stored) {
  // Builds the record from three replies. If the input ends at any of them, ReadOrEnd throws
  // before a record is returned, so a half-typed song is never saved.
  SongRecord song;
  const DecodedSong old = stored ? DecodeSong(*stored) : DecodedSong{};
  auto field = [&](std::string_view heading) {
    EditorLine(io, heading);
    EditorLine(io, "");
    return ReadOrEnd(io);
  };
  std::string clue = field("Clue (79 characters long)");
  std::string notes = field("Ansi Music Notes (79 characters long)");
  std::string answer = field(answer_heading);
  // A field that is kept is copied from the stored record as it stands, not rebuilt from its
  // decoded text, so keeping it cannot alter its bytes. When adding, stored is null and an empty
  // reply is built into a field like any other.
  song.Clue = (stored && clue.empty()) ? stored->Clue : FieldText(clue);
  song.Music = (stored && notes.empty()) ? stored->Music : BuildMusicField(notes);
  song.Answer = (stored && answer.empty()) ? stored->Answer : FieldText(answer);
  // Kept fields get their decoded text here so that the check sees the whole song. This has to
  // follow the three assignments above, which tell a kept field by its reply still being empty.
  if (stored && clue.empty()) clue = old.Clue;
  if (stored && notes.empty()) notes = old.Notes;
  if (stored && answer.empty()) answer = old.Title;
  ShowWarnings(io, clue, notes, answer);
  return song;
}

void AddSongs(EditorIo& io) {
  for (;;) {
    EditorColour(io, 15);
    EditorClear(io);
    const SongsNow now = ReadSongsNow();
    // Tested before the typing starts, so that nobody enters a whole song only to have it refused.
    // The test inside the change below is the one that decides.
    if (now.Count >= kMaxSongs) {
      Pause(io, "The song file holds " + std::to_string(now.Count) +
                    " records; 32766 is the most it can number. No song was added.");
      return;
    }
    if (now.Missing)
      EditorLine(io,
                 "There is no song file yet: this song creates " + ShownSongPath(now.Path) + ".");
    EditorLine(io, ThereAreLine(now.Count));
    // The song is typed before the change begins, so the lock is not held while someone sits at
    // the keyboard.
    const SongRecord song =
        TypeSong(io, "Answer (79 characters long [ENTER ANSWER WITH ALL CAPITALS] )", nullptr);
    bool full = false;
    try {
      const SongChange change = Change(io, now.Path, [&](const std::string& bytes) {
        // Counted again on the bytes the change is handed, as another editor may have added songs
        // during the typing. Returning nullopt leaves the file alone, and full carries the reason
        // out to the code after the try block.
        full = EditorCount(bytes.size()) >= kMaxSongs;
        return full ? std::nullopt : std::optional(WithSongAdded(bytes, SongBytes(song)));
      });
      if (change.Created) EditorLine(io, "Created " + ShownSongPath(now.Path) + ".");
    } catch (const platform::TrappedError& e) {
      ChangeFailed(io, e, "The song was not saved:");
      return;
    }
    if (full) {
      Pause(io, "The song file has meanwhile reached 32766 records. No song was added.");
      return;
    }
    EditorLine(io, "");
    // Asks until the reply is understood. Again leaves this inner loop only, so the outer one
    // reads the file afresh for the next song; Menu leaves the command.
    for (;;) {
      const AnotherReply reply = EnterAnotherChoice(Ask(io, "Enter Another? "));
      if (reply == AnotherReply::Again) break;
      if (reply == AnotherReply::Menu) return;
      EditorLine(io, "Y and ENTER adds another song; N and ENTER, or ENTER alone, is the menu.");
    }
  }
}

// Record n as shown is still record n when the change is made; otherwise another
// editor changed the file meanwhile and this change is not made.
bool StillThere(const std::string& bytes, int64_t n, const std::string& shown) {
  // The count comes first, so a record past the end is not fetched: if record 5 of 5 was shown and
  // another editor has deleted one, 5 <= 4 fails. The comparison is by bytes, so an identical
  // record now standing at n passes as the same one.
  return n <= EditorCount(bytes.size()) && RecordBytes(bytes, n) == shown;
}

void EditSong(EditorIo& io) {
  EditorColour(io, 3);
  EditorClear(io);
  const auto n = EditRecordNumber(Ask(io, "Number of Record to edit: "));
  if (!n) {
    Pause(io, "Record numbers are whole numbers from 1 to 32766.");
    return;
  }
  const SongsNow now = ReadSongsNow();
  if (now.Missing) {
    Pause(io, NoFileLine(now));
    return;
  }
  if (*n > now.Count) {
    Pause(io, "There is no record " + std::to_string(*n) + ": the song file holds " +
                  std::to_string(now.Count) + " Music Records. Add new songs with [1].");
    return;
  }
  const SongRecord stored = ReadSong(now.File, *n);
  // Kept from before the typing as the record's fingerprint; StillThere compares it with the
  // record found at that number when the change is made.
  const std::string shown = SongBytes(stored);
  EditorLine(io, " Clue : " + stored.Clue);
  EditorLine(io, " Music : ");
  EditorLine(io, ReadableMusic(stored.Music));
  EditorLine(io, " Answer : " + stored.Answer);
  EditorLine(io, ThereAreLine(now.Count));
  EditorLine(io, "Editing Record Number " + platform::ListingNumber(*n));
  EditorLine(io, "ENTER alone keeps a field as it is.");
  const SongRecord song =
      TypeSong(io, "Answer (79 characters long [ENTER ANSWER IN ALL CAPITALS] )", &stored);
  bool changed_meanwhile = false;
  try {
    Change(io, now.Path, [&](const std::string& bytes) -> std::optional<std::string> {
      // Set through the captured reference because a change that returns nullopt does not say why.
      // Without this test, a record that another editor had rewritten or moved meanwhile would be
      // overwritten.
      changed_meanwhile = !StillThere(bytes, *n, shown);
      if (changed_meanwhile) return std::nullopt;
      return WithSongReplaced(bytes, *n, SongBytes(song));
    });
  } catch (const platform::TrappedError& e) {
    ChangeFailed(io, e, "The song was not saved:");
    return;
  }
  if (changed_meanwhile) {
    Pause(io, "Record " + std::to_string(*n) +
                  " was changed by someone else meanwhile; nothing was saved.");
    return;
  }
  EditorLine(io, "");
  EditorLine(io, "Saving...");
}

void ListSongs(EditorIo& io) {
  EditorColour(io, 14);
  EditorClear(io);
  EditorLine(io, "Listing all music files...");
  const SongsNow now = ReadSongsNow();
  if (now.Missing) {
    Pause(io, NoFileLine(now));
    return;
  }
  // Record numbers end at kMaxSongs, so a larger file is listed up to record 32766 and no further.
  const int64_t count = std::min<int64_t>(now.Count, kMaxSongs);
  for (int64_t n = 1; n <= count; ++n) {
    const SongRecord song = ReadSong(now.File, n);
    EditorColour(io, 14);
    EditorLine(io, "Record Number : " + platform::ListingNumber(static_cast<double>(n)));
    ShowSong(io, song);
    EditorLine(io, "");
    // Q in either case stops the listing; any other reply, ENTER included, goes on to the next
    // record.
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
  // Unlike the number for editing, this one comes back as a plain integer, so the range test below
  // does all the refusing, zero and negative numbers included.
  const int64_t n = DeleteRecordNumber(Ask(io, "Number of Record to Delete: "));
  const SongsNow now = ReadSongsNow();
  if (now.Missing) {
    Pause(io, NoFileLine(now));
    return;
  }
  // A file that exists but holds no record has nothing to delete, so the command goes straight
  // back to the menu.
  if (now.Count < 1) return;
  if (n < 1 || n > now.Count) {
    Pause(io, "There is no record " + std::to_string(n) + ": the song file holds " +
                  std::to_string(now.Count) + " Music Records. Nothing was deleted.");
    return;
  }
  const SongRecord stored = ReadSong(now.File, n);
  const std::string shown = SongBytes(stored);
  EditorLine(io, "Record Number : " + platform::ListingNumber(static_cast<double>(n)));
  ShowSong(io, stored);
  EditorLine(io, "");
  if (!ConfirmsDelete(Ask(io, "Delete this song [Y/N]? "))) return;
  EditorLine(io, "Deleting record number " + platform::ListingNumber(static_cast<double>(n)));
  bool changed_meanwhile = false;
  try {
    // One read and one write, however many songs the file holds.
    Change(io, now.Path, [&](const std::string& bytes) -> std::optional<std::string> {
      // If another editor has deleted an earlier record since this one was shown, a different song
      // may now stand at n. The comparison keeps that song from being deleted in its place.
      changed_meanwhile = !StillThere(bytes, n, shown);
      if (changed_meanwhile) return std::nullopt;
      return WithoutRecord(bytes, n);
    });
  } catch (const platform::TrappedError& e) {
    ChangeFailed(io, e, "Nothing was deleted:");
    return;
  }
  if (changed_meanwhile) {
    Pause(io, "Record " + std::to_string(n) +
                  " was changed by someone else meanwhile; nothing was deleted.");
    return;
  }
  EditorLine(io, "Done");
}

// The outer loop reads the file and draws the menu again after each command. A TrappedError from
// these reads, or from the reads at the start of a command, is not caught here and ends the
// editor; a failed change is handled inside its command.
void Menu(EditorIo& io) {
  for (;;) {
    EditorColour(io, 3);
    EditorClear(io);
    const SongsNow now = ReadSongsNow();
    EditorLine(io, "Song file: " + ShownSongPath(now.Path));
    EditorLine(io, now.Missing ? "There is no song file yet: [1] creates it with the first song."
                               : ThereAreLine(now.Count));
    EditorLine(io, "");
    EditorLine(io, "[1] Add New Music");
    EditorLine(io, "[2] Edit a Record Number");
    EditorLine(io, "[3] List Music Records");
    EditorLine(io, "[4] Delete Music Record");
    EditorLine(io, "[5] Quit");
    EditorLine(io, "");
    // Repeats the prompt without redrawing. An unknown reply continues this loop, while a finished
    // command breaks out of the switch and then, by the break after it, out of this loop to the
    // redraw.
    for (;;) {
      switch (MenuChoiceOf(Ask(io, "? "))) {
        case MenuChoice::Add:
          AddSongs(io);
          break;
        case MenuChoice::Edit:
          EditSong(io);
          break;
        case MenuChoice::List:
          ListSongs(io);
          break;
        case MenuChoice::Delete:
          DeleteSong(io);
          break;
        case MenuChoice::Quit:
          return;
        case MenuChoice::Unknown:
          EditorLine(io, "Type 1, 2, 3 or 4 and ENTER for a command, 5 and ENTER to quit.");
          continue;
      }
      break;
    }
  }
}

}  // namespace

// The whole text has to match once blanks on the left and letter case are set aside, so "editor"
// with a further word after it is not the command.
bool IsEditorCommand(const std::string& command_text) {
  return platform::UpperCase(platform::TrimLeft(command_text)) == "EDITOR";
}

int RunEditor(DoorContext& d) {
  EditorIo io;
  io.Clock = &d.Io.Clock;
  // A hang-up, SIGTERM or SIGINT ends the editor between its steps: never inside a change.
  platform::Signals signals;
  platform::CatchSignals(signals);
  io.SignalFd = signals.Fd.Get();
  // Both input and output have to be terminals. With either one redirected, io.Console is not set
  // here, and the console steps at the end are skipped with it.
  if (::isatty(0) && ::isatty(1) && platform::AttachConsole(d.Io.Console, 0, 1))
    io.Console = &d.Io.Console;
  try {
    // The empty handler makes an ended input or a signal a normal end: control goes on to the same
    // clean-up as after Quit, and the result is 0 as well.
    Menu(io);
  } catch (const EditorEnd&) {
  } catch (const platform::TrappedError& e) {
    EditorLine(io, "");
    EditorLine(io, "The song file music.dat cannot be read (" +
                       std::string(door::ErrorText(e.Number)) + ", error " +
                       std::to_string(e.Number) + "). The editor ends.");
    // At a console the message waits for ENTER before the editor leaves; redirected input is not
    // waited for.
    if (io.Console) {
      EditorLine(io, "Press Enter to leave.");
      // Reads directly, not through ReadOrEnd: an EditorEnd thrown inside this handler would not
      // be caught by the one beside it, and would leave the function before the console is
      // detached and the signals are released.
      EditorReadLine(io);
    }
  }
  // Reached after Quit and after both handlers, so the colour is set to 7 and the console detached
  // however the menu ended. The signals are released last, which keeps them caught until the
  // console has been given back.
  if (io.Console) {
    EditorColour(io, 7);
    platform::DetachConsole(d.Io.Console);
  }
  platform::ReleaseSignals(signals);
  return 0;
}

}  // namespace songs
