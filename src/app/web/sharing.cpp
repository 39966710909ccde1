// The page's record of its run, for the "Compartilhar" link, and the
// replay of a link the page was opened with. The record stays in the
// page's memory: it leaves only when the visitor shares it.
#include "app/web/sharing.h"

#include <emscripten.h>

#include <optional>
#include <string>

#include "flow/flow.h"
#include "platform/web/border.h"
#include "platform/web/page_model.h"
#include "record/link.h"
#include "record/recording_platform.h"

namespace chato {
namespace {

std::optional<RecordingPlatform> shared;
bool running = false;         // between SharedRun and SharedRunEnded
std::optional<Record> taken;  // the record of the last link taken, for the player
std::optional<Record> armed;  // what the next run replays
std::uint64_t armed_start_ms = 0;
std::uint32_t armed_speed = 1;
std::string answer;  // what the last export handed the page, kept alive for it
PackedScreen poster{};

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"";
}

// Where a record is run ahead to be looked at: nothing is shown, sounded or
// waited for, and the machine has nothing to say but what the record says.
class SilentPlatform final : public Platform {
 public:
  void Present(const Screen&) override {}
  void Beep() override {}
  bool BreakRequested() override { return false; }
  bool KeyWaiting() override { return false; }
  std::uint8_t ReadKey() override { return 0; }
  void Pause(std::uint16_t) override {}
  void Resync() override {}
  TimeOfDay Now() override { return {}; }
  void ToneOn(std::uint16_t) override {}
  void ToneOff() override {}
  std::optional<Text<12>> VolumeLabel() override { return std::nullopt; }
  void QueryDriveSize(int) override {}
  Text<255> ProgramArgument(int) override { return {}; }
  Text<67> CurrentDirectory() override { return {}; }
  Text<255> EnvironmentValue(std::string_view) override { return {}; }
  std::string RunProgram(std::string_view, std::string_view) override { return {}; }
};

// The record run ahead silently, to `stop_ms` or its end. Only between
// runs: the program's state is one, and a run may be waiting in it.
std::optional<RecordingPlatform> Surveyed(const Record& record, std::uint64_t stop_ms = UINT64_MAX) {
  if (running) return std::nullopt;
  static SilentPlatform silent;
  std::optional<RecordingPlatform> survey;
  survey.emplace(silent, [] { return std::uint64_t{0}; });
  survey->Survey(record, stop_ms);
  RunChato(*survey);
  return survey;
}

// What a player shows of a record before it plays: its length and its
// chapters, as JSON fields.
std::string Outline(const Record& record) {
  const auto survey = Surveyed(record);
  if (!survey) return {};
  std::string out = ",\"length_ms\":" + std::to_string(survey->Place().ms) + ",\"chapters\":[";
  bool first = true;
  for (const ReplayChapter& c : survey->Chapters()) {
    if (!first) out += ",";
    first = false;
    out += "{\"ms\":" + std::to_string(c.ms) + ",\"title\":" + JsonString(c.title) + "}";
  }
  return out + "]";
}

std::uint64_t PageMilliseconds() { return static_cast<std::uint64_t>(emscripten_get_now()); }

}  // namespace

Platform& SharedRun(Platform& web) {
  shared.emplace(web, PageMilliseconds);
  if (armed) {
    shared->Replay(std::move(*armed), armed_start_ms);
    shared->SetSpeed(armed_speed);
  }
  armed.reset();
  armed_speed = 1;
  shared->RecordInto();
  running = true;
  return *shared;
}

void SharedRunEnded() { running = false; }

}  // namespace chato

// The link to everything run so far, as the fragment after the '#'.
extern "C" EMSCRIPTEN_KEEPALIVE const char* chato_record_link() {
  using namespace chato;
  answer = shared && shared->Writer() ? LinkFragment(shared->Writer()->Bytes()) : std::string();
  return answer.c_str();
}

// The page's fragment, written as the event's text: the next run replays
// the record it holds. Called while the program may be waiting, so it
// asks the page's runtime for nothing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* chato_take_link() {
  using namespace chato;
  armed.reset();
  taken.reset();
  const std::string_view fragment = page::EventText(0);
  if (!FragmentNamesARecord(fragment)) {
    answer = "{}";
    return answer.c_str();
  }
  std::uint32_t start = 0;
  DecodedRecord decoded = DecodeRecordLink(fragment, &start);
  if (!decoded.record) {
    answer = "{\"refused\":" + JsonString(decoded.error);
    if (decoded.behaviour != 0) answer += ",\"behaviour\":" + std::to_string(decoded.behaviour);
    answer += "}";
    return answer.c_str();
  }
  taken = std::move(*decoded.record);
  armed = taken;
  armed_start_ms = std::uint64_t{start} * 1000;
  answer = "{\"replay\":true,\"start_ms\":" + std::to_string(armed_start_ms) + Outline(*taken) + "}";
  return answer.c_str();
}

// The record of the last link taken, armed again for the next run: from
// `from_ms` of its timeline (the program runs ahead silently to there),
// `speed` times as fast. 0 when no link was taken.
extern "C" EMSCRIPTEN_KEEPALIVE int chato_replay_from(double from_ms, int speed) {
  using namespace chato;
  if (!taken) return 0;
  armed = taken;
  armed_start_ms = from_ms > 0 ? static_cast<std::uint64_t>(from_ms) : 0;
  armed_speed = speed > 0 ? static_cast<std::uint32_t>(speed) : 1;
  return 1;
}

// Where on its timeline the run is, in ms: the replay's place for a seek bar.
extern "C" EMSCRIPTEN_KEEPALIVE double chato_replay_position() {
  using namespace chato;
  return shared ? static_cast<double>(shared->Place().ms) : 0.0;
}

// The viewer takes over: from here the run is theirs.
extern "C" EMSCRIPTEN_KEEPALIVE void chato_take_over() {
  using namespace chato;
  if (shared) shared->TakeOver();
}

// The screen of the last link taken at `at_ms` of its timeline, laid out as
// present() hands it (page_model.h), for the switch-on's poster; null when
// there is none to show (no link, or a run going on).
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* chato_poster(double at_ms) {
  using namespace chato;
  if (!taken) return nullptr;
  const auto survey = Surveyed(*taken, at_ms > 1 ? static_cast<std::uint64_t>(at_ms) : 1);
  if (!survey || !survey->LastScreen()) return nullptr;
  PackScreen(*survey->LastScreen(), poster);
  return poster.cells.data();
}

// 2 once the record has run out and the program waits for the visitor's
// key; 1 while the run is still answered from a record; 0 otherwise.
extern "C" EMSCRIPTEN_KEEPALIVE int chato_replaying() {
  using namespace chato;
  if (!shared) return 0;
  if (shared->Replaying()) return 1;
  return shared->WaitingForLiveKey() ? 2 : 0;
}

// How far the replay has come, 0 to 1, for the video's progress bar.
extern "C" EMSCRIPTEN_KEEPALIVE double chato_replayed_share() {
  using namespace chato;
  return shared ? shared->ReplayedShare() : 0.0;
}
