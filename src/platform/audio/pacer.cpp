/*
 * Each deadline builds on the previous one; an unset or long overdue cursor restarts from now.
 */
#include "platform/audio/pacer.h"

namespace chato {

SteadyClock::time_point Pacer::Advance(std::uint16_t ms) {
  const auto now = SteadyClock::now();
  if (!valid_ || now - cursor_ > kMaxLag) cursor_ = now;
  valid_ = true;
  cursor_ += std::chrono::milliseconds(ms);
  return cursor_;
}

}  // namespace chato
