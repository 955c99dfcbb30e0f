// One entry of a menu: the key that chooses it and its text. The menu box
// draws it and the client's menu message carries it.
#pragma once

struct menuentry {
    unsigned char key;
    const char* text; // null when the item has no text
};
