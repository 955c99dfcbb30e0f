/*
 * Checks that client_attached reports no client when no test function is installed, and otherwise
 * returns that function's answer, whether 1 or 0.
 */
#include "terminal/clientattach.h"

#include <gtest/gtest.h>

namespace {

int attached_answer = 0;
int attached() { return attached_answer; }

TEST(ClientAttach, AsksTheInstalledTestElseNoClient)
{
    clientattach_install(nullptr);
    EXPECT_EQ(client_attached(), 0);
    clientattach_install(attached);
    for (int answer : {1, 0}) {
        attached_answer = answer;
        EXPECT_EQ(client_attached(), answer);
    }
    clientattach_install(nullptr);
}

} // namespace
