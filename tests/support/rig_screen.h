#pragma once
// The screen of the rig's desktops when a test asks for no other size (tests/rig/session.sh
// up without --size), and where the show's 1024 x 768 content area lies on it, centred.

inline constexpr int kRigScreenWidth = 1920;
inline constexpr int kRigScreenHeight = 1080;
// (1920 - 1024) / 2 and (1080 - 768) / 2, from the screen's top-left corner.
inline constexpr int kCentredLeft = 448;
inline constexpr int kCentredTop = 156;
