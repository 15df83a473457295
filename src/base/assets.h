#pragma once
// The files of assets/, compiled in by the build (cmake/embed.cmake). Each array
// carries one zero byte past its size, so scroll_message is also a C string.

extern const unsigned char logo_bmp[];
extern const int logo_bmp_size;
extern const unsigned char font_bmp[];
extern const int font_bmp_size;
extern const unsigned char music_xm[];
extern const int music_xm_size;
extern const unsigned char scroll_message[];
extern const int scroll_message_size;
