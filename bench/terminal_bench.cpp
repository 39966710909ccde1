// The real program on a pseudo-terminal, as a user runs it: start-up time
// and memory, CPU while it waits (with sound on through a private
// PulseAudio server with a null sink, the server's CPU counted too, and
// muted), the timing of pauses through the real platform's wait, and the
// bytes the tantrum sends to two kinds of terminal.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/e2e/pty_session.h"
#include "../tests/e2e/pulse_server.h"

using namespace chato::testing;
using Clock = std::chrono::steady_clock;

namespace {

double CpuSeconds(pid_t pid) {
  if (pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  if (s.empty()) return 0;
  std::istringstream fields(s.substr(s.rfind(')') + 2));
  std::string f;
  long utime = 0;
  long stime = 0;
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

// The PC's blue and red backgrounds, as the terminal shows them (exactly,
// or the nearest entries of the 256-colour table).
bool Blue(const TermCell& c) {
  return (c.bg_rgb & 0xFF) > 0x80 && (c.bg_rgb >> 8 & 0xFF) < 0x40 && (c.bg_rgb >> 16) < 0x40;
}
bool Red(const TermCell& c) {
  return (c.bg_rgb >> 16) > 0x80 && (c.bg_rgb >> 8 & 0xFF) < 0x40 && (c.bg_rgb & 0xFF) < 0x40;
}

bool ToTheMenu(PtySession& s) {
  if (!s.WaitForText("Me diga qual e o seu nome, meu filho ->")) return false;
  s.Send("Zeca\r");
  return s.WaitFor(
      [&] {
        if (s.Contains("[0,1,2,3,4,5,6]?")) return true;
        s.Send("s");
        return false;
      },
      std::chrono::seconds(30));
}

// Whether terminfo says the terminal clears to the current background
// colour (bce); where it cannot, a full-screen flash rewrites every cell.
bool ClearsToAColour(const std::string& term) {
  return std::system(("tput -T " + term + " bce").c_str()) == 0;
}

struct Mode {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> environment;
  pid_t server = -1;
};

void Measure(const std::string& chato, const Mode& mode) {
  std::vector<std::string> argv{chato};
  argv.insert(argv.end(), mode.options.begin(), mode.options.end());
  const char* with_server = mode.server > 0 ? ", program + sound server" : "";
  {  // Start-up: from exec to the first frame (the screen turned the PC's blue).
    const auto start = Clock::now();
    PtySession s(argv, 25, 80, mode.environment);
    s.WaitFor([&] { return Blue(s.CellAt(24, 79)); });
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    s.WaitForText("Me diga qual e o seu nome");
    const double mb = static_cast<double>(PeakKb(s.Pid())) / 1024;
    std::printf("[%s] start-up to the first frame: %.1f ms (target under 50: %.2f of it)\n", mode.name, ms,
                ms / 50);
    std::printf("[%s] peak resident memory: %.1f MB (target under 20: %.2f of it)\n", mode.name, mb, mb / 20);
  }
  PtySession s(argv, 25, 80, mode.environment);
  if (!ToTheMenu(s)) {
    std::printf("[%s] did not reach the menu\n", mode.name);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  {  // Waiting for a key at the menu: 10 s.
    const double before = CpuSeconds(s.Pid()) + CpuSeconds(mode.server);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double used = CpuSeconds(s.Pid()) + CpuSeconds(mode.server) - before;
    std::printf(
        "[%s] CPU waiting at the menu%s: %.3f s in 10 s = %.2f%% of a core"
        " (target under 0.5%%: %.2f of it)\n",
        mode.name, with_server, used, used * 10, used * 10 / 0.5);
  }
  // The tantrum: the banner blinks through a 3 s pause, then twenty
  // simulated drive accesses under the 3000 Hz tone, then a 1.5 s pause.
  s.Send("6");
  s.WaitForText("Voce tem alguma coisa contra computadores");
  s.Send("s");
  // The banner's red band, not its words: they may first show in the
  // blink's off phase.
  s.WaitFor([&] {
    for (int row = 0; row < 25; ++row)
      if (Red(s.CellAt(row, 0))) return true;
    return false;
  });
  const auto banner = Clock::now();
  {
    const double before = CpuSeconds(s.Pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const double used = CpuSeconds(s.Pid()) - before;
    std::printf(
        "[%s] CPU of the program with blinking text on screen: %.3f s in 2.5 s = %.2f%% of a core"
        " (target under 0.5%%: %.2f of it)\n",
        mode.name, used, used * 40, used * 40 / 0.5);
  }
  s.WaitForText("Da proxima vez eu me formato!");
  const double took = std::chrono::duration<double, std::milli>(Clock::now() - banner).count();
  constexpr double kScripted = 3000 + 20 * 300 + 1500;
  std::printf(
      "[%s] pauses through the real wait: the tantrum's %.0f ms of script took %.1f ms = %.4f"
      " (ideal 1.000-1.005)\n",
      mode.name, kScripted, took, took / kScripted);
}

void TantrumBytes(const std::string& chato, const std::string& term) {
  PtySession s({chato, "--mute"}, 25, 80, {"TERM=" + term});
  if (!ToTheMenu(s)) return;
  s.Send("6");
  s.WaitForText("Voce tem alguma coisa contra computadores");
  s.Drain();
  const std::size_t at_question = s.BytesRead();
  s.Send("s");
  s.WaitForText("Da proxima vez eu me formato!", std::chrono::seconds(30));
  const std::size_t tantrum = s.BytesRead() - at_question;
  std::printf(
      "terminal bytes, the whole tantrum on %s (%s): %zu = %.0f per flash of 9"
      " (a full repaint of 2000 cells is about 2000+ bytes)\n",
      term.c_str(), ClearsToAColour(term) ? "clears to a colour" : "cannot clear to a colour", tantrum,
      static_cast<double>(tantrum) / 9);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string chato = argc > 1 ? argv[1] : "build/release/chato";
  Measure(chato, {"muted", {"--mute"}, {}});
  {
    PulseServer pulse;
    if (pulse.Running()) {
      Measure(chato, {"sound on, PulseAudio null sink", {}, pulse.ClientEnvironment(), pulse.Pid()});
    } else {
      std::printf("[sound on] pulseaudio could not start: no figures with sound on\n%s", pulse.Log().c_str());
    }
  }
  for (const char* term : {"xterm-256color", "tmux-256color"}) TantrumBytes(chato, term);
  return 0;
}
