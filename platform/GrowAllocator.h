// An allocator for byte buffers that grow in place: the bytes added by growing are left
// as they are instead of being zeroed, and large blocks are offered to the system for
// large pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Tells the system that the block at p of size bytes will be filled and held whole, so
// that it may back it with large pages (fewer page faults while it is first written).
// Does nothing where the system offers no such advice.
void AdviseLargeBlock(void* p, std::size_t size);

// Allocates like std::allocator. An element made without arguments (by resize) is
// default-initialised, so a buffer grown only to be overwritten at once is not zeroed
// first. Blocks of LargeBlock bytes or more get AdviseLargeBlock.
template <class T>
class TGrowAllocator {
 public:
  using value_type = T;
  static constexpr std::size_t LargeBlock = 4 * 1024 * 1024;

  TGrowAllocator() = default;
  template <class U>
  TGrowAllocator(const TGrowAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    T* p = std::allocator<T>().allocate(n);
    if (n * sizeof(T) >= LargeBlock) AdviseLargeBlock(p, n * sizeof(T));
    return p;
  }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const TGrowAllocator<U>&) const noexcept {
    return true;
  }
};

// A byte buffer whose growth does not zero-fill.
using TByteBuffer = std::vector<std::uint8_t, TGrowAllocator<std::uint8_t>>;
