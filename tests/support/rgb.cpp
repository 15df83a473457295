/*
 * Compares two pixels channel by channel; a difference of exactly tol passes.
 */
#include "rgb.h"

#include <cstdlib>

bool near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
