// Whether a graphical client is attached, for the layers beside the client
// (printing) that may not ask it themselves. The client's test is installed
// at program start; without it no client is attached.
#pragma once

void clientattach_install(int (*active)());
int client_attached();
