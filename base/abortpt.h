// The runtime's abort point. Work that may be abandoned arms it with an
// AbortPoint guard and catches AbortJump; the error state is already set
// when the jump comes.
#pragma once

struct AbortJump {
    int err;
};

class AbortPoint {
public:
    AbortPoint();
    ~AbortPoint();
    AbortPoint(const AbortPoint&) = delete;
    AbortPoint& operator=(const AbortPoint&) = delete;
};

// How many guards are armed; 0 when nobody would catch the jump.
int abort_armed();
