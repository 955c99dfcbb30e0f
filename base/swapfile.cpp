/*
 * Maps virtual handles (SWAP_BIT ORed with a 1-based slot number) to real descriptors, keeping for
 * each slot its path, a use stamp, a read-only flag and the offset saved when the slot was swapped
 * out. swapreg takes a free slot, growing the table if none is free. swapfd translates a handle,
 * reopens a swapped-out file and restamps the slot. swapclose closes the open slot with the oldest
 * stamp to free a descriptor, and swapdrop frees a slot. Changes to the table run inside
 * brk_critical.
 */
#include "base/swapfile.h"
#include "base/modreset.h"

#include "base/brkctx.h"
#include "base/errreport.h"
#include "base/errstate.h"
#include "base/xfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int first_size = 60;
constexpr int growth = 30;
// 0x7FFF is also the mask that slot_of uses to take the slot number out of a handle.
constexpr int max_slots = SWAP_BIT - 1; // the largest number that fits beside the bit
constexpr int reopen_ro = 1;

struct SwapSlot {
    int fd = 0;         // 0 free, -1 swapped out, else open
    uint32_t stamp = 0; // use counter at the last use
    std::optional<std::string> name; // none while the slot is free
    int flags = 0;
    off_t offset = 0; // where the file stood when it was swapped out
};

struct SwapTable {
    std::vector<SwapSlot> slots; // size() is the table size
    uint32_t uses = 0;
};

SwapTable sw;

int table_size() { return static_cast<int>(sw.slots.size()); }

// Example: 0x8003 names the slot at index 2. A slot number of 0, or one beyond the table, gives
// null.
SwapSlot* slot_of(int handle)
{
    if (!swap_is_virtual(handle))
        return nullptr;
    int n = handle & max_slots;
    return (n >= 1 && n <= table_size()) ? &sw.slots[n - 1] : nullptr;
}

int first_free()
{
    for (int i = 0; i < table_size(); ++i) {
        if (sw.slots[i].fd == 0)
            return i;
    }
    return -1;
}

// The slot stays swapped out when the file cannot be opened again.
void reopen(SwapSlot* s)
{
    bool reopened = brk_critical([s] {
        // Reopens read-only when swapsetro has set the flag. The saved offset is then restored.
        int fd = xopen(s->name->c_str(), (s->flags & reopen_ro) ? O_RDONLY : O_RDWR);
        if (fd <= 0)
            return false;
        lseek(fd, s->offset, SEEK_SET);
        s->fd = fd;
        return true;
    });
    if (reopened)
        return;
    // errno is kept across the error report so that the caller of swapfd sees the open's failure.
    int why = errno;
    errsub = 0;
    errfile_set(s->name->c_str());
    errbox("swapfd: Attempt to reopen file failed");
    errno = why;
}

} // namespace

bool swap_is_virtual(int handle) { return handle > 0 && (handle & SWAP_BIT); }

void swapgrow()
{
    int now = table_size();
    // The table grows as 60, 90, 120 and so on, up to 32767 slots. Growing can move the slots, so
    // a SwapSlot pointer does not survive a swapreg.
    int size = std::min(now ? now + growth : first_size, max_slots);
    sw.slots.reserve(static_cast<size_t>(size));
    sw.slots.resize(static_cast<size_t>(size));
}

int swapreg(int fd, const char* path)
{
    // A handle that is already virtual is returned as it is, not registered twice.
    if (swap_is_virtual(fd))
        return fd;
    return brk_critical([fd, path] {
        int i = first_free();
        if (i < 0) {
            if (table_size() == max_slots) {
                errno = EMFILE;
                return -1;
            }
            swapgrow();
            i = first_free();
        }
        // The new slot gets the newest stamp and clear flags, so it reopens read-write. A null
        // path is stored as an empty name.
        sw.slots[i] = SwapSlot{fd, ++sw.uses, std::string(path ? path : ""), 0, 0};
        return SWAP_BIT | (i + 1);
    });
}

int swapclose()
{
    return brk_critical([] {
        SwapSlot* lru = nullptr;
        // Only open slots (fd > 0) are candidates. With equal stamps, the strict < keeps the
        // earlier slot.
        for (SwapSlot& s : sw.slots) {
            if (s.fd > 0 && (!lru || s.stamp < lru->stamp))
                lru = &s;
        }
        if (!lru)
            return 0;
        off_t at = lseek(lru->fd, 0, SEEK_CUR);
        // A failed lseek saves offset 0, so the reopen starts at the beginning of the file.
        lru->offset = at < 0 ? 0 : at;
        xclose(lru->fd);
        lru->fd = -1;
        return 1;
    });
}

int swapdrop(int handle)
{
    if (!swap_is_virtual(handle))
        return handle;
    return brk_critical([handle] {
        SwapSlot* s = slot_of(handle);
        if (!s) {
            errno = EBADF;
            return -1;
        }
        int fd = s->fd;
        *s = SwapSlot{};
        // A swapped-out slot has no descriptor to close and gives 0, which xclose takes as nothing
        // to close.
        return fd > 0 ? fd : 0;
    });
}

const char* swapname(int handle)
{
    const SwapSlot* s = slot_of(handle);
    return s && s->name ? s->name->c_str() : nullptr;
}

int swapfd(int handle)
{
    if (!swap_is_virtual(handle))
        return handle;
    SwapSlot* s = slot_of(handle);
    // A dropped handle must not turn into descriptor 0.
    if (!s || s->fd == 0) {
        errno = EBADF;
        return -1;
    }
    // When the reopen fails, fd stays -1 and that is returned, yet the stamp is still renewed.
    if (s->fd < 0)
        reopen(s);
    s->stamp = ++sw.uses;
    return s->fd;
}

void swapsetro(int handle, int flag)
{
    if (SwapSlot* s = slot_of(handle))
        s->flags = flag ? (s->flags | reopen_ro) : (s->flags & ~reopen_ro);
}

int swapgetro(int handle)
{
    const SwapSlot* s = slot_of(handle);
    return s ? (s->flags & reopen_ro) : 0;
}

void swap_reset_for_test()
{
    sw = SwapTable{};
}

// Covers the SwapTable object itself, the vector's own bytes, not the slots it points to.
std::vector<StateBytes> swap_state_for_test() { return {state_bytes("sw", sw)}; }
