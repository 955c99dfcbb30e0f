#include "menu/menuloop.h"
#include "print/prtinstall.h"

int main(int argc, char** argv)
{
    print_install();
    return dalvo_main(argc, argv);
}
