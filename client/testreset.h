// Puts every module of the client link back to its state at program start,
// so that each test begins from it.
#pragma once

void client_reset_for_test();
