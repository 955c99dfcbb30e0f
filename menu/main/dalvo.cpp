/*
 * Installs the print, dialog and client modules in turn, then hands the arguments to dalvo_main.
 */
#include "client/client.h"
#include "dialogs/install.h"
#include "menu/menuloop.h"
#include "print/prtinstall.h"

int main(int argc, char** argv)
{
    print_install();
    dialogs_install();
    client_install();
    return dalvo_main(argc, argv);
}
