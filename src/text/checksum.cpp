#include "text/checksum.h"

// The functions inline here: a page's checksum is a few calls on a few
// kilobytes, and the library's own calls would cost more than the hashing.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace folix {

struct RunningChecksum::State {
  XXH3_state_t xxh3;
};

std::uint64_t checksumOf(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

RunningChecksum::RunningChecksum() : state_(std::make_unique<State>()) { restart(); }
RunningChecksum::~RunningChecksum() = default;
RunningChecksum::RunningChecksum(RunningChecksum&&) noexcept = default;
RunningChecksum& RunningChecksum::operator=(RunningChecksum&&) noexcept = default;

void RunningChecksum::add(std::string_view bytes) {
  if (!bytes.empty()) XXH3_64bits_update(&state_->xxh3, bytes.data(), bytes.size());
}

std::uint64_t RunningChecksum::value() const { return XXH3_64bits_digest(&state_->xxh3); }

void RunningChecksum::restart() { XXH3_64bits_reset(&state_->xxh3); }

}  // namespace folix
