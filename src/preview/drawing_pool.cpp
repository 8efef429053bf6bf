#include "preview/drawing_pool.h"

#include <sched.h>

#include <algorithm>

namespace folix::preview {

DrawingPool::DrawingPool(unsigned threads, std::size_t glyphBudget, Draw draw, Write write)
    : window_(threads <= 1 ? 1 : 2 * std::size_t{threads}),
      glyphBudget_(glyphBudget),
      draw_(std::move(draw)),
      write_(std::move(write)) {
  if (threads <= 1) return;
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

DrawingPool::~DrawingPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();  // a pool that stops early draws nothing more
  }
  workCv_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

unsigned DrawingPool::processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

void DrawingPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workCv_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    PngImage image = draw_(task.side);
    const std::size_t glyphs = task.side.glyphs.size();
    task.side = Side{};  // its glyphs go before the next side is taken
    lock.lock();
    done_.emplace(task.number, std::pair(std::move(image), glyphs));
    doneCv_.notify_all();
  }
}

void DrawingPool::writeReady(std::unique_lock<std::mutex>& lock) {
  for (auto next = done_.find(written_); next != done_.end() && !failed_; next = done_.find(written_)) {
    PngImage image = std::move(next->second.first);
    glyphsWaiting_ -= next->second.second;
    done_.erase(next);
    const std::size_t number = written_++;
    lock.unlock();
    const bool ok = write_(number, std::move(image));
    lock.lock();
    if (!ok) failed_ = true;
  }
}

bool DrawingPool::submit(Side&& side) {
  if (workers_.empty()) {
    if (failed_) return false;
    failed_ = !write_(submitted_++, draw_(side));
    return !failed_;
  }
  const std::size_t glyphs = side.glyphs.size();
  std::unique_lock lock(mutex_);
  for (;;) {
    writeReady(lock);
    if (failed_) return false;
    const std::size_t waiting = submitted_ - written_;
    if (waiting == 0 || (waiting < window_ && glyphsWaiting_ + glyphs <= glyphBudget_)) break;
    doneCv_.wait(lock);
  }
  glyphsWaiting_ += glyphs;
  tasks_.push_back(Task{submitted_++, std::move(side)});
  workCv_.notify_one();
  return true;
}

bool DrawingPool::finish() {
  if (workers_.empty()) return !failed_;
  std::unique_lock lock(mutex_);
  for (;;) {
    writeReady(lock);
    if (failed_ || written_ == submitted_) break;
    doneCv_.wait(lock);
  }
  return !failed_;
}

}  // namespace folix::preview
