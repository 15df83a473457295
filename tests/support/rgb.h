#pragma once
// A pixel in 8-bit channels, as read back from a frame or cut from a screenshot, and when
// two of them count as the same colour.

struct Rgb {
    int r, g, b;
};

// Every channel within tol of the other's.
bool near(Rgb a, Rgb b, int tol = 2);
