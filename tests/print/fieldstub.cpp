#include "screen/fldedit.h"

#include <gtest/gtest.h>

// The field editor is not part of this executable; no print path asks for
// a hidden field.
int getfield_hidden(char*, int, int, int, int)
{
    ADD_FAILURE() << "a print test asked for a hidden field";
    return 27;
}
