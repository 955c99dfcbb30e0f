/*
 * Keeps the installed client test; client_attached asks it, or answers 0 without one.
 */
#include "terminal/clientattach.h"

namespace {

struct ClientAttach {
    int (*active)() = nullptr;
};

ClientAttach ca;

} // namespace

void clientattach_install(int (*active)()) { ca.active = active; }
int client_attached() { return ca.active ? ca.active() : 0; }
