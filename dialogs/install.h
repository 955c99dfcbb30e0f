// Hands the terminal core the dialogs it calls upward: the key help screen
// and the error report's screens. Called once at program start.
#pragma once

void dialogs_install();
