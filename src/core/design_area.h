#pragma once
// The fixed area the show is designed in: the window's content size in both modes and the
// viewport of every projection, whatever the screen.

inline constexpr int design_width = 1024;
inline constexpr int design_height = 768;
