#include "platform/audio/time_model.h"

#include <algorithm>
#include <cmath>

namespace chato {

namespace {

// A rate measured further off the nominal than this is a measurement gone
// wrong, not a card.
constexpr double kRateLimit = 0.1;
// Frames that are a whole number of buffers but for rounding.
constexpr double kRounding = 1e-9;

}  // namespace

CardTimeModel::CardTimeModel(int buffer, Duration latency, TimePoint started, double allowance)
    : buffer_(std::max(buffer, 1)),
      started_(started),
      rate_(kNominalRate * (1 + allowance)),
      watched_at_(started),
      quiet_since_(started) {
  timeline_.StartAt(AtFrame(0));
  lead_ = std::max(kMinLead, kScreenAhead - Span(buffer_, kNominalRate));
  stall_limit_ = std::max<Duration>(kMinStall, 4 * Span(buffer_, kNominalRate));
  // Until the card has been heard from, assume the worst it can do: take
  // its whole latency the moment it starts.
  const auto burst = static_cast<std::uint64_t>(
      std::chrono::duration<double>(std::clamp<Duration>(latency, Duration::zero(), kMostLatency)).count() *
      kNominalRate);
  recent_[0] = {burst - burst % static_cast<std::uint64_t>(buffer_), started};
  recent_count_ = 1;
  recent_next_ = 1;
}

CardTimeModel::Duration CardTimeModel::Span(double frames, double rate) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(frames / rate));
}

void CardTimeModel::Rendered(std::uint64_t end, TimePoint at) {
  if (end <= rendered_) return;
  rendered_ = end;
  progressed_ = true;
  const std::uint64_t first =
      end >= static_cast<std::uint64_t>(buffer_) ? end - static_cast<std::uint64_t>(buffer_) : 0;
  recent_[recent_next_] = {first, at};
  recent_next_ = (recent_next_ + 1) % kRecent;
  recent_count_ = std::min(recent_count_ + 1, kRecent);
  if (!has_reference_ && at - started_ >= kSettle) {
    // Settled: what the card does from here on tells where it is, better
    // than the worst case assumed at its start.
    reference_ = {first, at};
    has_reference_ = true;
    recent_[0] = reference_;
    recent_count_ = 1;
    recent_next_ = 1;
    return;
  }
  if (!has_reference_) return;
  // The rate from the reference to the most advanced recent callback: one
  // that came late would make the card seem slower than it is.
  const Point* ahead = nullptr;
  for (std::size_t i = 0; i < recent_count_; ++i) {
    const Point& p = recent_[i];
    if (p.at - reference_.at < kRateSpan || p.frame <= reference_.frame) continue;
    if (!ahead ||
        p.at - Span(static_cast<double>(p.frame)) < ahead->at - Span(static_cast<double>(ahead->frame)))
      ahead = &p;
  }
  if (!ahead) return;
  const double seconds = std::chrono::duration<double>(ahead->at - reference_.at).count();
  rate_ = std::clamp(static_cast<double>(ahead->frame - reference_.frame) / seconds,
                     kNominalRate * (1 - kRateLimit), kNominalRate * (1 + kRateLimit));
}

CardTimeModel::TimePoint CardTimeModel::RenderAt(std::uint64_t frame) const {
  // The callbacks keep to a grid of buffers from what is rendered so far
  // (a frame already rendered: a callback in the past).
  const auto b = static_cast<double>(buffer_);
  const double first = static_cast<double>(rendered_) +
                       std::floor((static_cast<double>(frame) - static_cast<double>(rendered_)) / b) * b;
  TimePoint earliest = TimePoint::max();
  for (std::size_t i = 0; i < recent_count_; ++i) {
    const Point& p = recent_[i];
    earliest = std::min(earliest, p.at + Span(first - static_cast<double>(p.frame)));
  }
  return earliest;
}

std::uint64_t CardTimeModel::Reachable(TimePoint now) const {
  // The first callback that begins after now and the margin, by every
  // recent callback's reckoning.
  auto needed = static_cast<double>(rendered_);
  for (std::size_t i = 0; i < recent_count_; ++i) {
    const Point& p = recent_[i];
    const double frames = std::chrono::duration<double>(now + kPostMargin - p.at).count() * rate_;
    needed = std::max(needed, static_cast<double>(p.frame) + frames);
  }
  const auto b = static_cast<double>(buffer_);
  const double buffers = std::ceil((needed - static_cast<double>(rendered_)) / b - kRounding);
  return rendered_ + static_cast<std::uint64_t>(std::max(buffers, 0.0)) * static_cast<std::uint64_t>(buffer_);
}

std::uint64_t CardTimeModel::Position(TimePoint now) {
  return Frame(timeline_.Position(AtFrame(Reachable(now))));
}

CardTimeModel::TimePoint CardTimeModel::Advance(TimePoint now, std::chrono::milliseconds ms) {
  return RenderAt(Frame(timeline_.Advance(AtFrame(Reachable(now)), ms))) - lead_;
}

bool CardTimeModel::Stalled(TimePoint now) {
  if (progressed_ || now - watched_at_ > kWatchGap) quiet_since_ = now;
  progressed_ = false;
  watched_at_ = now;
  return now - quiet_since_ > stall_limit_;
}

}  // namespace chato
