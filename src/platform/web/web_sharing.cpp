// The page's record of its run, for the "Compartilhar" link, and the
// replay of a link the page was opened with. The record stays in the
// page's memory: it leaves only when the visitor shares it.
#include "platform/web/web_sharing.h"

#include <emscripten.h>

#include <optional>
#include <string>

#include "console/record.h"
#include "platform/web/border.h"

namespace chato {
namespace {

std::optional<RecordingPlatform> shared;
std::optional<Record> pending;
std::uint32_t pending_start = 0;
std::string answer;  // what the last export handed the page, kept alive for it

std::uint64_t PageMilliseconds() { return static_cast<std::uint64_t>(emscripten_get_now()); }

}  // namespace

Platform& SharedRun(Platform& web) {
  shared.emplace(web, PageMilliseconds);
  if (pending) shared->Replay(std::move(*pending), std::uint64_t{pending_start} * 1000);
  pending.reset();
  shared->RecordInto();
  return *shared;
}

}  // namespace chato

// The record of everything run so far, as the text of a link's r=.
extern "C" EMSCRIPTEN_KEEPALIVE const char* chato_record_text() {
  using namespace chato;
  answer = shared && shared->Writer() ? RecordText(shared->Writer()->Bytes()) : std::string();
  return answer.c_str();
}

// The next run replays the page's link (or fragment, or record text): ""
// when it will, the reason it is refused otherwise. Called while the
// program may be waiting, so it takes nothing the page would have to
// allocate: it asks for the link itself.
extern "C" EMSCRIPTEN_KEEPALIVE const char* chato_replay() {
  using namespace chato;
  // Room for the longest record's text and a link around it.
  std::string link(kMaxRecordBytes * 4 / 3 + 4096, '\0');
  chato::page::ShareLink(link.data(), static_cast<int>(link.size()));
  link.resize(link.find('\0'));
  std::uint32_t start = 0;
  DecodedRecord decoded = DecodeRecordLink(link, &start);
  if (!decoded.record) {
    answer = decoded.error;
    return answer.c_str();
  }
  pending = std::move(*decoded.record);
  pending_start = start;
  answer.clear();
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
