#include "client/testreset.h"
#include "client/modreset.h"

#include "client/dialogmsg.h"
#include "client/link.h"
#include "client/screenmsg.h"

void client_reset_for_test()
{
    // The link first: it detaches the screen messages and the remote dialogs.
    client_link_reset_for_test();
    client_screen_reset_for_test();
    client_dialog_reset_for_test();
}
