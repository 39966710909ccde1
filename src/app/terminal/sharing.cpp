/*
 * Loads a saved conversation for replay and keeps a record file in step with the running one.
 * Prepare does everything that can be refused up front, reading, decoding and opening, and leaves
 * the results in the members; Attach comes after it and hands them to the platform. From then on
 * the save callback writes through fd_, which the destructor closes, and the first write failure
 * is kept for WriteError.
 */
#include "app/terminal/sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace chato {
namespace {

// A name or a link shown back: nothing that could drive the terminal.
std::string Shown(const std::string& text) {
  std::string out;
  // Bytes from 0x80 up become '?' whether char is signed or not: as negative values they fail the
  // first test, as large ones the second.
  for (const char c : text.substr(0, 120)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  if (text.size() > 120) out += "...";
  return out;
}

bool LooksLikeALink(const std::string& s) {
  return s.find("#r=") != std::string::npos || s.starts_with("r=") || s.find("://") != std::string::npos;
}

// The file's text, or why it cannot be read (null when it can).
const char* ReadRecordFile(const std::string& path, std::string& text) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "e uma pasta";
  // Checked before opening, so an oversized file is not loaded into memory.
  if (static_cast<std::uint64_t>(st.st_size) > 2 * kMaxRecordBytes) return "a gravacao e grande demais";
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::strerror(errno);
  text.assign(std::istreambuf_iterator<char>(in), {});
  return in.bad() ? "erro de leitura" : nullptr;
}

}  // namespace

std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

Sharing::~Sharing() {
  if (fd_ >= 0) close(fd_);
}

int Sharing::Prepare(const std::string& replay_source, const std::string& record_file) {
  if (!replay_source.empty()) {
    std::string text;
    struct stat st {};
    // An existing file wins over a link of the same spelling; only when stat fails is the argument
    // itself decoded.
    if (LooksLikeALink(replay_source) && stat(replay_source.c_str(), &st) != 0) {
      text = replay_source;
    } else {
      const char* problem = ReadRecordFile(replay_source, text);
      if (problem) {
        std::fprintf(stderr, "chato: nao consegui ler a gravacao '%s': %s\n", Shown(replay_source).c_str(),
                     problem);
        return 2;
      }
    }
    DecodedRecord decoded = DecodeRecordLink(text, &start_seconds_);
    if (!decoded.record) {
      std::fprintf(stderr, "chato: gravacao recusada (%s): %s\n", Shown(replay_source).c_str(),
                   decoded.error.c_str());
      return 2;
    }
    replay_ = std::move(*decoded.record);
  }
  if (!record_file.empty()) {
    // O_TRUNC empties the file, so this waits until the replay is decoded in memory. A refused
    // replay leaves the old file untouched, and both options may name the same file.
    fd_ = open(record_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      std::fprintf(stderr, "chato: nao consigo gravar em '%s': %s\n", Shown(record_file).c_str(),
                   std::strerror(errno));
      return 2;
    }
    record_file_ = record_file;
  }
  active_ = replay_ || fd_ >= 0;
  return -1;
}

void Sharing::Attach(RecordingPlatform& platform) {
  // Widened before multiplying: 5,000,000 s is 5,000,000,000 ms, too much for 32 bits.
  if (replay_) platform.Replay(std::move(*replay_), std::uint64_t{start_seconds_} * 1000);
  replay_.reset();
  if (fd_ < 0) return;
  // Only the text's tail is written again: a long conversation costs as
  // little per key as a short one.
  auto save = [this](const RecordWriter& writer) {
    if (!write_error_.empty()) return;
    const RecordTextTail::Update update = tail_.Next(writer);
    // The tail overwrites from its offset, then ftruncate drops any longer old ending: offset 100
    // with 20 bytes leaves 120.
    const ssize_t written =
        pwrite(fd_, update.text.data(), update.text.size(), static_cast<off_t>(update.offset));
    if (written != static_cast<ssize_t>(update.text.size()) ||
        ftruncate(fd_, static_cast<off_t>(update.offset + update.text.size())) != 0)
      write_error_ = "a gravacao em '" + Shown(record_file_) + "' parou: " + std::strerror(errno);
  };
  platform.RecordInto(save);
  save(*platform.Writer());
}

}  // namespace chato
