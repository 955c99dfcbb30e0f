/*
 * Holds the attached client pointer that remote_dialogs returns and remote_dialogs_set replaces.
 */
#include "dialogs/remote.h"

namespace {

struct Remote {
    RemoteDialogs* attached = nullptr;
};

Remote rm;

} // namespace

RemoteDialogs* remote_dialogs() { return rm.attached; }

void remote_dialogs_set(RemoteDialogs* remote) { rm.attached = remote; }
