/*
 * Counts live AbortPoint guards: each construction adds one and each destruction removes one.
 */
#include "base/abortpt.h"

namespace {

struct AbortState {
    int armed = 0;
};

AbortState as;

} // namespace

AbortPoint::AbortPoint() { ++as.armed; }
AbortPoint::~AbortPoint() { --as.armed; }
int abort_armed() { return as.armed; }
