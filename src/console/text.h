// Fixed-capacity, length-prefixed 8-bit text (code page 850 bytes).
//
// The program never allocates: every text field has a capacity fixed at
// compile time, and storing a longer text keeps only its first characters,
// exactly like the short strings of the PC original.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace chato {

template <std::size_t Capacity>
class Text {
  static_assert(Capacity >= 1 && Capacity <= 255, "texts hold 1 to 255 characters");

 public:
  static constexpr std::size_t kCapacity = Capacity;

  constexpr Text() = default;
  constexpr Text(std::string_view s) { Assign(s); }             // NOLINT: implicit on purpose, truncates
  constexpr Text(const char* s) : Text(std::string_view(s)) {}  // NOLINT
  template <std::size_t Other>
  constexpr Text(const Text<Other>& other) : Text(other.view()) {}  // NOLINT

  constexpr void Assign(std::string_view s) {
    length_ = static_cast<std::uint8_t>(std::min(s.size(), Capacity));
    std::copy_n(s.begin(), length_, chars_.begin());
  }
  constexpr void Append(std::string_view s) {
    const std::size_t room = Capacity - length_;
    const std::size_t n = std::min(room, s.size());
    std::copy_n(s.begin(), n, chars_.begin() + length_);
    length_ = static_cast<std::uint8_t>(length_ + n);
  }
  constexpr void Push(char c) {
    if (length_ < Capacity) chars_[length_++] = c;
  }
  constexpr void PopBack() {
    if (length_ > 0) --length_;
  }
  constexpr void Clear() { length_ = 0; }

  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr char operator[](std::size_t i) const { return chars_[i]; }
  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT

  friend constexpr bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

 private:
  std::uint8_t length_ = 0;
  std::array<char, Capacity> chars_{};
};

using LongText = Text<255>;

}  // namespace chato
