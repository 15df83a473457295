/* The loader table of libxmp's core player, built into the page's libxmp in place of the
   library's own format.c, whose table names every loader of the full library: the core
   player is given the S3M and XM loaders, whose sources serve the core player as they are
   (this MOD loader needs the full library's helpers; IT is left out with
   LIBXMP_CORE_DISABLE_IT), so only those are linked. The show plays one XM module. */
#include "format.h"

extern const struct format_loader libxmp_loader_xm;
extern const struct format_loader libxmp_loader_s3m;

const struct format_loader *const format_loaders[] = {
    &libxmp_loader_xm,
    &libxmp_loader_s3m,
    NULL,
};

static const char *names[3];

const char *const *format_list(void) {
    int i;
    if (names[0] == NULL) {
        for (i = 0; format_loaders[i] != NULL; i++) names[i] = format_loaders[i]->name;
        names[i] = NULL;
    }
    return names;
}
