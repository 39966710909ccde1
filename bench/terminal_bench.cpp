// The terminal side, measured through a pseudo-terminal: CPU while waiting,
// start-up time and memory, and the bytes sent to the terminal.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../tests/e2e/pty_session.h"

using namespace chato::testing;
using Clock = std::chrono::steady_clock;

namespace {

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(s.substr(s.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long PeakKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

void ToTheMenu(PtySession& s) {
  s.WaitForText("Me diga qual e o seu nome, meu filho ->");
  s.Send("Zeca\r");
  s.WaitFor([&] {
    if (s.Contains("[0,1,2,3,4,5,6]?")) return true;
    s.Send("s");
    return false;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string chato = argc > 1 ? argv[1] : "build/release/chato";

  {  // Start-up: from exec to the first frame (the screen turned blue).
    const auto start = Clock::now();
    PtySession s({chato, "--mute"});
    s.WaitFor([&] { return s.CellAt(24, 79).bg == 4; });
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    s.WaitForText("Me diga qual e o seu nome");
    std::printf("start-up to the first frame: %.1f ms (target under 50)\n", ms);
    std::printf("peak resident memory: %.1f MB (target under 20)\n", static_cast<double>(PeakKb(s.Pid())) / 1024);
  }
  {  // Waiting for a key at the menu: 10 s.
    PtySession s({chato, "--mute"});
    ToTheMenu(s);
    const double before = CpuSeconds(s.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double used = CpuSeconds(s.Pid()) - before;
    std::printf("CPU waiting at the menu: %.3f s in 10 s = %.2f%% of a core (target under 0.5%%)\n", used, used * 10);
    // The tantrum's banner blinks through a 3 s pause: a wait with blinking.
    s.Send("6");
    s.WaitForText("Voce tem alguma coisa contra computadores");
    const std::size_t at_question = s.BytesRead();
    s.Send("s");
    s.WaitForText("VOCE ME DEIXOU IRRITADO!");
    const double blink_before = CpuSeconds(s.Pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const double blink_used = CpuSeconds(s.Pid()) - blink_before;
    std::printf("CPU with blinking text on screen: %.3f s in 2.5 s = %.2f%% of a core (target under 0.5%%)\n",
                blink_used, blink_used * 40);
    s.WaitForText("Da proxima vez eu me formato!");
    const std::size_t tantrum = s.BytesRead() - at_question;
    std::printf("terminal bytes, the whole tantrum (banner, blinking, 9 flashes, restore): %zu"
                " (a full repaint of 2000 cells is about 2000+ bytes)\n",
                tantrum);
  }
  return 0;
}
