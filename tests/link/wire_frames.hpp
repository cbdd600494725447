#pragma once
// Wire bytes as the link's tests and benchmarks write them out.

#include <initializer_list>
#include <string>

namespace test {

// Bytes written as a list of values, for comparing wire bytes.
inline std::string bytes(std::initializer_list<int> values) {
  std::string result;
  for (const int value : values) result += static_cast<char>(value);
  return result;
}

// A reply frame as the controller builds it: first byte, length byte, type, payload, then
// the sum of everything before it, low byte first.
inline std::string reply_frame(int type, const std::string& payload, int first_byte = 0x02) {
  std::string frame;
  frame += static_cast<char>(first_byte);
  frame += static_cast<char>(payload.size() + 5);
  frame += static_cast<char>(type);
  frame += payload;
  unsigned sum = 0;
  for (const char byte : frame) sum += static_cast<unsigned char>(byte);
  frame += static_cast<char>(sum & 0xFFU);
  frame += static_cast<char>(sum >> 8);
  return frame;
}

}  // namespace test
