// SIDs for the access-list tests, built from their text parts independently
// of the product's own constants: sid(5, {32, 544}) is "S-1-5-32-544".
#pragma once

#include <cstdint>
#include <vector>

#include "common/access_lists.h"

namespace vk {
namespace sidtest {

using Bytes = std::vector<unsigned char>;

// Revision 1, the sub-authority count, the 6-byte authority (big-endian),
// then the sub-authorities (little-endian).
inline Bytes sid(std::uint64_t authority, std::vector<std::uint32_t> subs) {
  Bytes b = {1, static_cast<unsigned char>(subs.size())};
  for (int i = 5; i >= 0; --i) b.push_back(static_cast<unsigned char>(authority >> (8 * i)));
  for (std::uint32_t s : subs)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(s >> (8 * i)));
  return b;
}

inline SidBytes view(const Bytes& b) { return {b.data(), b.size()}; }

}  // namespace sidtest
}  // namespace vk
