// The page's music rendered outside a browser, under node: the blocks the page hands its
// worklet, at 48 kHz, for the seconds asked, written as interleaved float32 stereo frames
// (the layout of capture's music.wav) to the file named; and on its output the module's name
// and type as the page's libxmp reads them, one a line (its own formatting stands in for the
// C library's printf there).
//   node music_render.js SECONDS OUTPUT
#include <xmp.h>

#include <cstdio>
#include <cstdlib>

#include "base/assets.h"
#include "web/music_blocks.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    xmp_context names = xmp_create_context();
    if (xmp_load_module_from_memory(names, music_xm, music_xm_size) != 0) return 1;
    xmp_module_info info;
    xmp_get_module_info(names, &info);
    std::printf("%s\n%s\n", info.mod->name, info.mod->type);
    xmp_free_context(names);
    const long frames = std::atol(argv[1]) * 48000L;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || !start_music_blocks(48000)) return 1;
    static float block[2 * music_block_frames];
    static float frames_out[2 * music_block_frames];
    for (long done = 0; done < frames; done += music_block_frames) {
        render_music_block(block);
        for (int i = 0; i < music_block_frames; ++i) {
            frames_out[2 * i] = block[i];
            frames_out[2 * i + 1] = block[music_block_frames + i];
        }
        const long n = frames - done < music_block_frames ? frames - done : music_block_frames;
        if (std::fwrite(frames_out, 2 * sizeof(float), n, out) != static_cast<std::size_t>(n))
            return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
