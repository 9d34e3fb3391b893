// The host script's format at its smallest: a byte string read front to back
// as small little-endian values, and the writer that makes such strings (for
// the fuzzer's seed corpus). Reading past the end gives zeros, so every byte
// string is a valid script, and a truncated one reads as its prefix followed
// by zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace validator {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool done() const { return position_ >= size_; }
  std::size_t position() const { return position_; }

  std::uint8_t U8() { return position_ < size_ ? data_[position_++] : 0; }
  std::uint16_t U16() { return std::uint16_t(U8() | U8() << 8); }
  std::uint32_t U32() {
    std::uint32_t low = U16();
    return low | std::uint32_t(U16()) << 16;
  }
  std::int32_t I32() { return std::int32_t(U32()); }
  // Any bit pattern, NaNs and infinities included.
  double F64() {
    std::uint64_t bits = U32();
    bits |= std::uint64_t(U32()) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  float F32() {
    std::uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // One of `count` choices. REQUIRES: 0 < count <= 256.
  std::size_t Pick(std::size_t count) { return U8() % count; }
  // A length byte, then up to `maxLength` bytes of text (no zero byte in it:
  // a zero ends the text early, as it would in the host's record).
  std::string Text(std::size_t maxLength) {
    std::size_t length = U8() % (maxLength + 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      char c = char(U8());
      if (c == '\0') break;
      text.push_back(c);
    }
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

class ByteWriter {
 public:
  void U8(std::uint8_t value) { bytes_.push_back(value); }
  void U16(std::uint16_t value) {
    U8(std::uint8_t(value));
    U8(std::uint8_t(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(std::uint16_t(value));
    U16(std::uint16_t(value >> 16));
  }
  void I32(std::int32_t value) { U32(std::uint32_t(value)); }
  void F64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    U32(std::uint32_t(bits));
    U32(std::uint32_t(bits >> 32));
  }
  void F32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    U32(bits);
  }
  // REQUIRES: text.size() <= the reader's maxLength; no zero byte in text.
  void Text(const std::string& text) {
    U8(std::uint8_t(text.size()));
    for (char c : text) U8(std::uint8_t(c));
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace validator
