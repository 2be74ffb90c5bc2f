// ErrorLine numbers: each stretch of the program has its own.
#pragma once
#include <cstdint>

namespace lines {

constexpr int16_t kStartBeforeConfig = 1;  // 1-3: StartDoor before the configuration file
constexpr int16_t kConfigFile = 10;        // opening and reading the configuration file
constexpr int16_t kStartAfterConfig = 11;  // 11-21: the rest of StartDoor
constexpr int16_t kStartMarkers = 2;       // the command-line markers
constexpr int16_t kStartDropFile = 12;     // ReadDropFile (the readers stamp their own)
constexpr int16_t kStartFixUp = 13;
constexpr int16_t kStartStatusLine = 14;
constexpr int16_t kStartLink = 15;  // choosing and opening the caller's link
constexpr int16_t kStartLinkFacts = 16;
constexpr int16_t kStartFossil = 17;             // FOSSIL check failed (logged, then LeaveDoor)
constexpr int16_t kStartNoConnection = 18;       // a remote caller without a usable connection
constexpr int16_t kStartSerialOpen = 19;         // the serial device could not be opened
constexpr int16_t kStartLocalWithoutSysop = 21;  // a local call, and no sysop terminal
constexpr int16_t kCallInfoRead = 20;
constexpr int16_t kDoorSysRead = 30;
constexpr int16_t kDorInfoRead = 40;
constexpr int16_t kGtUserRead = 45;
constexpr int16_t kPcboardSysRead = 50;
constexpr int16_t kPcboardDatRead = 60;
constexpr int16_t kUsersFileRead = 70;
constexpr int16_t kTriBbsRead = 73;
constexpr int16_t kUserInfoRead = 75;
constexpr int16_t kUsersSysPcboardRead = 80;
constexpr int16_t kUsersSysUsersFileRead = 100;
constexpr int16_t kUsersSysRead = 110;
constexpr int16_t kUsersSysLayoutBRead = 112;
constexpr int16_t kSfDoorsRead = 120;
constexpr int16_t kDoor32Read = 130;
constexpr int16_t kUsersSysPcboardRecordWrite = 180;
constexpr int16_t kCheckTime = 1200;  // 1200-1210
constexpr int16_t kGameStart = 2000;  // the game's own stretches: 2000 on
constexpr int16_t kGameModUser = 2010;
constexpr int16_t kGameSongFile = 2020;
constexpr int16_t kGameDisplay = 2030;
constexpr int16_t kGameScores = 2040;   // melodarc.scores at the end of a call
constexpr int16_t kGameLog = 2050;      // melodarc.log at the end of a call
constexpr int16_t kGameCallers = 2060;  // melodarc.callers, the caller's answer about tunes
constexpr int16_t kCallInfoWrite = 9917;
constexpr int16_t kDoorSysWrite = 9919;
constexpr int16_t kDorInfoWrite = 9920;
constexpr int16_t kPcboardSysWrite = 9921;
constexpr int16_t kSfDoorsWrite = 9922;
constexpr int16_t kUserInfoWrite = 9923;
constexpr int16_t kUsersSysPcboardWrite = 9924;
constexpr int16_t kUsersSysWrite = 9930;
constexpr int16_t kUsersSysLayoutBWrite = 9935;
constexpr int16_t kTriBbsWrite = 9950;
constexpr int16_t kRunProgram = 9990;  // a failure that escaped every stretch

}  // namespace lines
