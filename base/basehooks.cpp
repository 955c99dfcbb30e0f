/*
 * Holds one zero-initialized BaseHooks table, so every hook starts null until something installs
 * it.
 */
#include "base/basehooks.h"

BaseHooks& basehooks()
{
    static BaseHooks hooks = {};
    return hooks;
}
