/*
 * Copies NAME=value lines from RIG_ENV_FILE into this process's environment, replacing variables
 * already set. Lines without '=' are skipped; later '=' signs stay in the value.
 */
#include "rig_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool load_rig_env() {
    std::FILE* f = std::fopen(RIG_ENV_FILE, "r");
    if (!f) return false;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\n")] = '\0';
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = '\0';
        setenv(line, eq + 1, 1);
    }
    std::fclose(f);
    return true;
}
