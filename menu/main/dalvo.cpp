#include "menu/menuloop.h"

int main(int argc, char** argv) { return dalvo_main(argc, argv); }
