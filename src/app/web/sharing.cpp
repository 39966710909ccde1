// The page's record of its run, for the "Compartilhar" link, and the
// replay of a link the page was opened with. The record stays in the
// page's memory: it leaves only when the visitor shares it.
#include "app/web/sharing.h"

#include <emscripten.h>

#include <optional>
#include <string>

#include "platform/web/border.h"
#include "record/link.h"
#include "record/recording_platform.h"

namespace chato {
namespace {

std::optional<RecordingPlatform> shared;
std::optional<Record> armed;
std::uint32_t armed_start = 0;
std::string answer;  // what the last export handed the page, kept alive for it

std::uint64_t PageMilliseconds() { return static_cast<std::uint64_t>(emscripten_get_now()); }

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"";
}

}  // namespace

Platform& SharedRun(Platform& web) {
  shared.emplace(web, PageMilliseconds);
  if (armed) shared->Replay(std::move(*armed), std::uint64_t{armed_start} * 1000);
  armed.reset();
  shared->RecordInto();
  return *shared;
}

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
  armed = std::move(*decoded.record);
  armed_start = start;
  answer = "{\"replay\":true}";
  return answer.c_str();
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
