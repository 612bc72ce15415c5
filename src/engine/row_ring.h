// A ring of the last k rows an operation produced: row r lives in slot r mod k.
//
// Row operations keep per-row scratch this way (8-row rings, which rely on the
// window of 8 rows in flight) and so does the filter's mask ring. With checks on
// (debug and sanitizer builds, or on request) every slot records the row it holds,
// and reading a row whose slot was overwritten or never written throws
// std::logic_error, so that a ring lapped by the schedule fails loudly in tests
// instead of reading another row's data.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <stdexcept>

namespace zaza {

#if defined(ZAZA_CHECKED) || !defined(NDEBUG)
constexpr bool kRowRingChecked = true;
#else
constexpr bool kRowRingChecked = false;
#endif

class RowRing {
 public:
  RowRing() = default;

  // A ring of `slots` rows of `cols` elements of `type`.
  RowRing(int slots, int cols, int type, bool checked = kRowRingChecked)
      : RowRing(cv::Mat(slots, cols, type), checked) {}

  // A ring over the rows of `storage` (shared, not copied).
  explicit RowRing(cv::Mat storage, bool checked = kRowRingChecked) : _rows(std::move(storage)), _checked(checked) {
    if (_checked && _rows.rows > 0) {
      _held.reset(new std::atomic<int64_t>[static_cast<size_t>(_rows.rows)]);
      for (int i = 0; i < _rows.rows; ++i) _held[i].store(-1, std::memory_order_relaxed);
    }
  }

  int slots() const { return _rows.rows; }
  bool checked() const { return _checked; }
  const cv::Mat& mat() const { return _rows; }

  // The slot of `row`, to write that row into; the slot now holds `row`.
  template <typename T = uchar>
  T* store(uint32_t row) {
    const int s = slotOf(row);
    if (_checked) _held[s].store(row, std::memory_order_relaxed);
    return _rows.ptr<T>(s);
  }

  // The slot holding `row`, to read (or update in place).
  template <typename T = uchar>
  T* load(uint32_t row) {
    return const_cast<T*>(static_cast<const RowRing*>(this)->load<T>(row));
  }
  template <typename T = uchar>
  const T* load(uint32_t row) const {
    const int s = slotOf(row);
    if (_checked && _held[s].load(std::memory_order_relaxed) != static_cast<int64_t>(row)) {
      throw std::logic_error("row ring: the slot read no longer holds the row asked for");
    }
    return _rows.ptr<T>(s);
  }

 private:
  int slotOf(uint32_t row) const { return static_cast<int>(row % static_cast<uint32_t>(_rows.rows)); }

  cv::Mat _rows;
  std::unique_ptr<std::atomic<int64_t>[]> _held;
  bool _checked = false;
};

}  // namespace zaza
