// The host's disk and process services, as the PC program knew them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text.h"

namespace chato {

// Puts /dev/null where standard input, output or error is closed, before
// anything else opens a descriptor: else the next one opened (a pipe, the
// terminal) takes the number, and whatever writes to standard error, or
// puts something over it, hits that instead.
void ReopenClosedStandardDescriptors();

// The label of the filesystem holding the current directory, or else the
// machine's host name, as DOS shows a label (upper case, 11 characters).
std::optional<Text<12>> HostVolumeLabel();
// Asks a floppy drive (1 = A:, 2 = B:) its size. False when the machine
// has no such drive, so the caller can simulate the access time.
bool HostQueryDriveSize(int drive);
Text<67> HostCurrentDirectory();
// An environment variable's value. One too long for the text is treated as
// unset: cut short it would name something else (another program, for
// COMSPEC).
Text<255> HostEnvironmentValue(std::string_view name);
// A setting from the environment that cannot mean anything here is never
// trusted: it is left aside, and one line saying so goes to standard error
// once the terminal is given back (before, it would land on the screen).
// Each setting is named once, however often it is read.
// NAME='value' ignorado: why.
void NoteIgnoredSetting(std::string_view name, std::string_view value, std::string_view why);
// Any other line about the setting `name`.
void NoteSetting(std::string_view name, std::string_view line);
// A value as such a line shows it: plain printable ASCII, the rest as \xNN
// (an escape in it never reaches the terminal), and cut short.
std::string ShownSetting(std::string_view value);
// The lines so far, each ending in a newline; taken, they are said no more.
std::string TakeIgnoredSettings();
// A number setting, a plain decimal from `least` to `most`: empty when it
// is unset or empty, and when it is anything else, noted as ignored.
std::optional<long> HostNumberSetting(std::string_view name, long least, long most);
// The signal mask and the ignored signals the program was started with, as
// read the first time this is asked (before the program sets its own): a
// program it starts is given them in turn.
struct StartingSignals {
  sigset_t mask;
  sigset_t ignored;
};
const StartingSignals& LauncherSignals();
// A program started from the host, running in a process group of its own
// so that it can be stopped whole, with whatever it left in the background.
class HostProgram {
 public:
  HostProgram(const HostProgram&) = delete;
  HostProgram& operator=(const HostProgram&) = delete;
  ~HostProgram();

  // Runs `program` directly with the words of `command_line` as arguments,
  // standard input from /dev/null. Empty when it cannot be started, errno
  // saying why.
  static std::unique_ptr<HostProgram> Start(std::string_view program, std::string_view command_line);

  // What to wait on: its output while open, and its end where the system can
  // show it. Without a descriptor for its end, look again every kExitCheck.
  std::vector<int> Descriptors() const;
  bool EndVisible() const { return exit_fd_ >= 0; }
  static constexpr std::chrono::milliseconds kExitCheck{20};
  // Takes what it wrote so far, never waiting. True once it has ended: the
  // program itself, not whatever it left holding its output open; or once
  // it wrote all that is kept of it, when it is stopped there and then.
  bool Collect();
  // Stops the whole process group, whatever the program did, and gives its
  // output as DOS shows a program's lines (FromHost).
  std::string Finish();
  // Holds the whole group still while we are stopped, and lets it go on.
  void Hold(bool held) const;

 private:
  HostProgram(pid_t pid, int output_fd, int exit_fd) : pid_(pid), output_fd_(output_fd), exit_fd_(exit_fd) {}
  void ReadAvailable();
  void StopGroup();

  pid_t pid_;
  int output_fd_;
  int exit_fd_;
  bool ended_ = false;
  bool reaped_ = false;
  std::string output_;
};

}  // namespace chato
