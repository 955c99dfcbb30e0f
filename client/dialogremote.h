// The client's side of the dialogs: what they announce to an attached client,
// sent as dialog and popup messages, and the client's answers read back.
#pragma once

// Installs the client's side as the dialogs' remote when a client is
// attached, and removes it when none is.
void client_dialogs_install(bool attached);
