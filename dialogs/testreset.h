// Puts every dialog module back to its state at program start,
// so that each test begins from it.
#pragma once

void dialogs_reset_for_test();
