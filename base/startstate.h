// The state of a module as its start check sees it: each module with a
// test reset names the objects that hold its state, so that a test can
// compare them at program start with what the reset leaves.
#pragma once
#include <cstddef>
#include <type_traits>
#include <vector>

struct StateBytes {
    const char* name;
    const void* at;
    std::size_t size;
    // Zeroes the padding of a copy of a plain object: its assignment may
    // copy any bytes there. Other objects are assigned member by member.
    void (*clear_padding)(void* copy);
};

template <class T>
void state_clear_padding(void* copy)
{
#if defined(__has_builtin) && __has_builtin(__builtin_clear_padding)
    if constexpr (std::is_trivially_copyable_v<T>)
        __builtin_clear_padding(static_cast<std::remove_cv_t<T>*>(copy));
#endif
    (void)copy;
}

// A flag shared with a signal handler is volatile; its bytes are read all the same.
template <class T>
StateBytes state_bytes(const char* name, const T& object)
{
    return StateBytes{name, const_cast<const std::remove_volatile_t<T>*>(&object), sizeof object,
                      state_clear_padding<T>};
}
