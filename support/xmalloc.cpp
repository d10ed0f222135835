// The allocation rule of the whole program: no allocation returns null.  A
// request for 0 bytes gets 1, and exhaustion reports and ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "support/state.h"
#include "support/support.h"

// The one record lives here, in the file every program links for its
// operator new, so nothing that uses the library can miss it.
support_state support_globals{};

void xmalloc_set_program_name(const char* name) { support_globals.program_name = name != nullptr ? name : ""; }

void reset_support_state() { support_globals = support_state{}; }

namespace {

[[noreturn]] void xmalloc_failed(std::size_t size) {
  // An allocation may fail before the record is initialised: its storage is
  // zero then, so a null name stands for no name.
  const char* name = support_globals.program_name != nullptr ? support_globals.program_name : "";
  std::fprintf(stderr, "\n%s%sout of memory allocating %lu bytes\n", name, *name != '\0' ? ": " : "",
               static_cast<unsigned long>(size));
  std::exit(1);
}

void* plain_allocate(std::size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

// Over-aligned blocks come from malloc too, padded so an aligned address fits
// inside; the block's own start is kept just below the address handed out.
void* aligned_allocate(std::size_t size, std::align_val_t alignment) noexcept {
  const std::size_t align = static_cast<std::size_t>(alignment);
  const std::size_t padding = align - 1 + sizeof(void*);
  if (size == 0) size = 1;
  if (size > SIZE_MAX - padding) return nullptr;
  void* raw = std::malloc(size + padding);
  if (raw == nullptr) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  const std::uintptr_t aligned = (start + align - 1) & ~static_cast<std::uintptr_t>(align - 1);
  void* block = reinterpret_cast<void*>(aligned);
  std::memcpy(static_cast<char*>(block) - sizeof(void*), &raw, sizeof(void*));
  return block;
}

void aligned_release(void* block) noexcept {
  if (block == nullptr) return;
  void* raw;
  std::memcpy(&raw, static_cast<char*>(block) - sizeof(void*), sizeof(void*));
  std::free(raw);
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = plain_allocate(size);
  if (block == nullptr) xmalloc_failed(size);
  return block;
}
void* operator new[](std::size_t size) { return ::operator new(size); }

// The no-throw forms keep their contract of giving null, so library code
// that asks for an optional buffer can fall back to a smaller one.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return plain_allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return plain_allocate(size); }

void* operator new(std::size_t size, std::align_val_t alignment) {
  void* block = aligned_allocate(size, alignment);
  if (block == nullptr) xmalloc_failed(size);
  return block;
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return aligned_allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return aligned_allocate(size, alignment);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

void operator delete(void* block, std::align_val_t) noexcept { aligned_release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { aligned_release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { aligned_release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { aligned_release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { aligned_release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { aligned_release(block); }
