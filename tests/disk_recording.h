// SDL's disk audio driver as a recorder: while one of these lives, a sound
// card opened in this process writes its samples to a file of its own.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace chato::testing {

class DiskRecording {
 public:
  DiskRecording() {
    char path[] = "/tmp/chato-audio-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
      close(fd);
      path_ = path;
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  }
  ~DiskRecording() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    if (!path_.empty()) unlink(path_.c_str());
  }
  DiskRecording(const DiskRecording&) = delete;
  DiskRecording& operator=(const DiskRecording&) = delete;

  bool Made() const { return !path_.empty(); }
  // Every sample written so far (mono float32).
  std::vector<float> Samples() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<float> samples;
    for (float s; in.read(reinterpret_cast<char*>(&s), sizeof s);) samples.push_back(s);
    return samples;
  }

 private:
  std::string path_;
};

}  // namespace chato::testing
