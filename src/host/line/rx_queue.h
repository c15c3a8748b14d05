#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host {

// One received byte and the line errors it came with (line status bits 1 to 4).
struct RxByte {
    std::uint8_t value;
    std::uint8_t errors = 0;

    bool operator==(const RxByte&) const = default;
};

// The received bytes a host line hands up, oldest first, in one block of memory: a frame is
// appended a byte at a time and taken in one step, with nothing allocated once the queue has
// held a chunk.
class RxQueue {
  public:
    using iterator = std::vector<RxByte>::iterator;
    using const_iterator = std::vector<RxByte>::const_iterator;

    void reserve(std::size_t count) { bytes_.reserve(count); }
    bool empty() const { return head_ == bytes_.size(); }
    std::size_t size() const { return bytes_.size() - head_; }
    RxByte& operator[](std::size_t i) { return bytes_[head_ + i]; }
    const RxByte& operator[](std::size_t i) const { return bytes_[head_ + i]; }
    RxByte& front() { return bytes_[head_]; }
    iterator begin() { return bytes_.begin() + static_cast<std::ptrdiff_t>(head_); }
    iterator end() { return bytes_.end(); }
    const_iterator begin() const { return bytes_.begin() + static_cast<std::ptrdiff_t>(head_); }
    const_iterator end() const { return bytes_.end(); }

    void push_back(RxByte byte) {
        compact();
        bytes_.push_back(byte);
    }
    template <typename It>
    void append(It first, It last) {
        compact();
        bytes_.insert(bytes_.end(), first, last);
    }
    // Bytes that came without an error.
    void appendPlain(std::span<const std::uint8_t> values) {
        compact();
        const std::size_t at = bytes_.size();
        bytes_.resize(at + values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            bytes_[at + i].value = values[i];
        }
    }
    void pop_front() { dropFront(1); }
    void dropFront(std::size_t count) {
        head_ += count;
        if (empty()) {
            clear();
        }
    }
    void clear() {
        bytes_.clear();
        head_ = 0;
    }

  private:
    // What was taken is given back before a queue that is never emptied can grow without end.
    void compact() {
        if (head_ >= kCompactAt) {
            bytes_.erase(bytes_.begin(), begin());
            head_ = 0;
        }
    }
    static constexpr std::size_t kCompactAt = 4096;

    std::vector<RxByte> bytes_;
    std::size_t head_ = 0;
};

}  // namespace host
