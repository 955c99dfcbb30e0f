#include "client/client.h"
#include "menu/menuloop.h"
#include "print/prtinstall.h"
#include "terminal/clientattach.h"

int main(int argc, char** argv)
{
    print_install();
    clientattach_install(client_active);
    return dalvo_main(argc, argv);
}
