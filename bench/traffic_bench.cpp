// Bytes sent to the terminal over a whole scripted tour, every topic once,
// the tantrum, the praise quiz and the farewell: the real renderer on a
// pseudo-terminal, driven by the scripted platform so no pause takes time.
// Soft-blink redraws happen only in real waits and are measured by
// terminal_bench instead.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/terminal/terminal.h"
#include "flow/chat_state.h"
#include "flow/flow.h"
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
  vp.Type("4"), vp.Line("um pato");  // jokes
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
  int report[2];
  if (pipe(report) != 0) return 1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    close(report[0]);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    _exit(RunTour(report[1]));
  }
  close(report[1]);
  std::size_t bytes = 0;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buffer[65536];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes += static_cast<std::size_t>(n);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  char line[64] = {};
  (void)!read(report[0], line, sizeof line - 1);
  long presents = 0, virtual_ms = 0;
  std::sscanf(line, "%ld %ld", &presents, &virtual_ms);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("the tour did not reach the farewell (status %d)\n", status);
    return 1;
  }
  std::printf("terminal bytes, a whole tour (%.0f s of script, %ld frames): %zu = %.0f per frame"
              " (a full repaint of 2000 cells is about 2000+ bytes)\n",
              static_cast<double>(virtual_ms) / 1000, presents, bytes,
              static_cast<double>(bytes) / static_cast<double>(presents));
  return 0;
}
