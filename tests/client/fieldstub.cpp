#include "screen/fldedit.h"

#include <gtest/gtest.h>

// The field editor lives in another library; no client test asks for a hidden field.
int getfield_hidden(char*, int, int, int, int)
{
    ADD_FAILURE() << "a client test asked for a hidden field";
    return 27;
}
