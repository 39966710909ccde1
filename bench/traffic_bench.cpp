// Bytes sent to the terminal over a whole scripted tour, every topic once,
// the tantrum, the praise quiz and the farewell: the real renderer on a
// pseudo-terminal, driven by the scripted platform so no pause takes time.
// Soft-blink redraws happen only in real waits and are measured by
// terminal_bench instead.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "chat/chat_state.h"
#include "console/console.h"
#include "e2e/pty_session.h"
#include "flow/flow.h"
#include "platform/terminal/terminal.h"
#include "virtual_platform.h"

using namespace chato;
using namespace chato::testing;

namespace {

class RenderingPlatform : public VirtualPlatform {
 public:
  explicit RenderingPlatform(Terminal& terminal) : terminal_(terminal) {}
  void Present(const Screen& screen) override {
    VirtualPlatform::Present(screen);
    terminal_.Render(screen, true);
  }

 private:
  Terminal& terminal_;
};

// One frozen time of day for every re-seed, with the opening's echo, the
// mocked supporter and the women's grumble: a tour with no loops to answer.
TimeOfDay TourTime() {
  return TimeOfDayWhere([](Generator g) {
    Generator opening = g;
    if (opening.Below(3) != 1) return false;
    Generator football = g;
    if (football.Below(2) != 1) return false;
    return football.Below(3) == 2 && football.Below(5) == 4;
  });
}

int RunTour(int report_fd) {
  Terminal terminal(BlinkMode::kSoft);
  std::string error;
  if (!terminal.Open(error)) return 3;
  RenderingPlatform vp(terminal);
  vp.record_frames = false;
  const TimeOfDay tod = TourTime();
  vp.SetTimeOfDay(tod);
  AttachConsole(vp);
  chat = ChatState{};
  vp.Line("Zeca");
  vp.Type("0"), vp.Line("flu"), vp.Type("k");  // football
  vp.Type("1");                                // women
  vp.Type("2");                                // food
  vp.Type("3\rt1");                            // music, and the piano
  vp.Type(std::string(static_cast<std::size_t>(Generator{SeedFromTimeOfDay(tod)}.Below(35) + 10), 'a'));
  vp.Type("0");
  vp.Type("4"), vp.Line("um pato");      // jokes
  vp.Type("5"), vp.TypeAfter(700, "x");  // the alarm
  vp.Type("6s");                         // the tantrum
  vp.Type("saax");                       // the praise quiz and the farewell
  int code = -1;
  try {
    MainProgram();
  } catch (const ProgramExit& e) {
    code = e.code;
  } catch (const ScriptExhausted&) {
    code = 4;
  }
  terminal.Close();
  const std::string report = std::to_string(vp.presents) + " " + std::to_string(vp.now_ms) + "\n";
  (void)!write(report_fd, report.data(), report.size());
  return code;
}

}  // namespace

int main() {
  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    int report[2];
    if (pipe(report) != 0) return 1;
    const PtyRun run = RunOnPty([&] {
      close(report[0]);
      setenv("TERM", term, 1);
      return RunTour(report[1]);
    });
    close(report[1]);
    char line[64] = {};
    (void)!read(report[0], line, sizeof line - 1);
    close(report[0]);
    long presents = 0;
    long virtual_ms = 0;
    std::sscanf(line, "%ld %ld", &presents, &virtual_ms);
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
      std::printf("the tour did not reach the farewell on %s (status %d)\n", term, run.status);
      return 1;
    }
    // bce: the terminal clears to the current background colour.
    const bool bce = std::system((std::string("tput -T ") + term + " bce").c_str()) == 0;
    std::printf(
        "terminal bytes, a whole tour on %s (%s; %.0f s of script, %ld frames): %zu = %.0f per frame"
        " (a full repaint of 2000 cells is about 2000+ bytes: %.3f of one per frame)\n",
        term, bce ? "clears to a colour" : "cannot clear to a colour", static_cast<double>(virtual_ms) / 1000,
        presents, run.output.size(), static_cast<double>(run.output.size()) / static_cast<double>(presents),
        static_cast<double>(run.output.size()) / static_cast<double>(presents) / 2000);
  }
  return 0;
}
