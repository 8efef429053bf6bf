#include "text/checksum.h"

#include "text/checksum_kernel.h"

namespace folix {

namespace {

const checksum_kernel::Functions& kernel() {
#if defined(__x86_64__) && defined(FOLIX_CHECKSUM_AVX2)
  static const checksum_kernel::Functions& chosen =
      __builtin_cpu_supports("avx2") ? checksum_kernel::avx2() : checksum_kernel::portable();
  return chosen;
#else
  return checksum_kernel::portable();
#endif
}

}  // namespace

struct RunningChecksum::State {
  checksum_kernel::State kernel;
};

std::uint64_t checksumOf(std::string_view bytes) { return kernel().whole(bytes.data(), bytes.size()); }

RunningChecksum::RunningChecksum() : state_(std::make_unique<State>()) { restart(); }
RunningChecksum::RunningChecksum(const RunningChecksum& other) : state_(std::make_unique<State>(*other.state_)) {}
RunningChecksum::~RunningChecksum() = default;
RunningChecksum::RunningChecksum(RunningChecksum&&) noexcept = default;
RunningChecksum& RunningChecksum::operator=(RunningChecksum&&) noexcept = default;

void RunningChecksum::add(std::string_view bytes) {
  if (!bytes.empty()) kernel().update(state_->kernel, bytes.data(), bytes.size());
}

std::uint64_t RunningChecksum::value() const { return kernel().digest(state_->kernel); }

void RunningChecksum::restart() { kernel().reset(state_->kernel); }

}  // namespace folix
