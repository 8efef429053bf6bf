// Draws sides on worker threads, one a processor, and hands the drawings
// back in the order the sides came. Only a few sides wait at any time, so
// memory stays that of a few sides however long the stream.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "preview/side.h"
#include "preview/side_renderer.h"

namespace folix::preview {

class DrawingPool {
 public:
  // Runs on the workers, several at once.
  using Draw = std::function<PngImage(const Side& side)>;
  // Runs in the thread that submits, in the order of the sides; false stops
  // the pool.
  using Write = std::function<bool(std::size_t number, PngImage&& image)>;

  // threads 1 draws in the submitting thread itself. The sides waiting hold
  // at most glyphBudget glyphs together, or one side of any size.
  DrawingPool(unsigned threads, std::size_t glyphBudget, Draw draw, Write write);
  ~DrawingPool();
  DrawingPool(const DrawingPool&) = delete;
  DrawingPool& operator=(const DrawingPool&) = delete;

  // Hands a side in, waiting while too many wait; false once a write failed.
  bool submit(Side&& side);
  // Waits for every side handed in to be drawn and written; false when a write failed.
  bool finish();

  // The processors this process may run on.
  static unsigned processors();

 private:
  struct Task {
    std::size_t number;
    Side side;
  };
  void work();
  // Writes the drawings ready in order; the lock is held on entry and exit.
  void writeReady(std::unique_lock<std::mutex>& lock);

  const std::size_t window_;
  const std::size_t glyphBudget_;
  Draw draw_;
  Write write_;
  std::mutex mutex_;
  std::condition_variable workCv_;
  std::condition_variable doneCv_;
  std::deque<Task> tasks_;
  std::map<std::size_t, std::pair<PngImage, std::size_t>> done_;  // by number: the image and its side's glyphs
  std::size_t submitted_ = 0;
  std::size_t written_ = 0;
  std::size_t glyphsWaiting_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace folix::preview
