/* What the page's libxmp takes from us instead of the full library's parts
   (tools/web/libxmp.sh builds it in):
   - the table of loaders, in place of the library's format.c, whose table names every loader
     of the full library: the core player is given the XM loader alone, the show's one module
     being an XM;
   - snprintf and vsnprintf, under names of their own, which the library is compiled to call:
     it formats only names and numbers (a tracker's name, "%s XM %d.%02d"), and the C
     library's printf, floating point and all, would be a large part of the page
     (docs/web.md, "The page's size"). */
#include <stdarg.h>
#include <stddef.h>

#include "format.h"

extern const struct format_loader libxmp_loader_xm;

const struct format_loader *const format_loaders[] = {
    &libxmp_loader_xm,
    NULL,
};

static const char *names[2];

const char *const *format_list(void) {
    int i;
    if (names[0] == NULL) {
        for (i = 0; format_loaders[i] != NULL; i++) names[i] = format_loaders[i]->name;
        names[i] = NULL;
    }
    return names;
}

/* The character at `*at` of what would be written: stored while there is room for it and
   the terminating zero, counted always, as snprintf counts. */
static void put(char *s, size_t n, size_t *at, char c) {
    if (*at + 1 < n) s[*at] = c;
    ++*at;
}

/* C's conversions %d %i %u %x %X %c %s %%, with the flags - and 0, a width, a precision and
   the length modifiers h l z (all of which are 32 bits wide here, or narrower). Anything
   else is written as it stands. */
int core_vsnprintf(char *s, size_t n, const char *format, va_list ap) {
    static const char digit_chars[] = "0123456789abcdef0123456789ABCDEF";
    size_t at = 0;
    const char *f;
    for (f = format; *f; ++f) {
        int left = 0, zero = 0, width = 0, precision = -1, length, pad, i;
        char digits[12];
        const char *text;
        const char *start = f;
        char sign = 0;
        if (*f != '%') {
            put(s, n, &at, *f);
            continue;
        }
        for (++f; *f == '-' || *f == '0'; ++f) {
            if (*f == '-') left = 1;
            else zero = 1;
        }
        while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
        if (*f == '.') {
            precision = 0;
            for (++f; *f >= '0' && *f <= '9'; ++f) precision = precision * 10 + (*f - '0');
        }
        while (*f == 'h' || *f == 'l' || *f == 'z') ++f;
        switch (*f) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            unsigned value;
            const unsigned base = *f == 'x' || *f == 'X' ? 16 : 10;
            const char *set = *f == 'X' ? digit_chars + 16 : digit_chars;
            if (*f == 'd' || *f == 'i') {
                const int v = va_arg(ap, int);
                if (v < 0) sign = '-';
                value = v < 0 ? 0u - (unsigned)v : (unsigned)v;
            } else {
                value = va_arg(ap, unsigned);
            }
            length = 0;
            do {
                digits[sizeof digits - 1 - length++] = set[value % base];
                value /= base;
            } while (value);
            /* A precision is the fewest digits; with one, 0 pads no more. */
            while (length < precision && length < (int)sizeof digits)
                digits[sizeof digits - 1 - length++] = '0';
            if (precision >= 0) zero = 0;
            text = digits + sizeof digits - length;
            break;
        }
        case 'c':
            digits[0] = (char)va_arg(ap, int);
            text = digits;
            length = 1;
            break;
        case 's':
            text = va_arg(ap, const char *);
            if (text == NULL) text = "(null)";
            for (length = 0; text[length] && (precision < 0 || length < precision); ++length) {
            }
            zero = 0;
            break;
        case '%':
            put(s, n, &at, '%');
            continue;
        default:
            /* Not one of ours: the text as it stands, up to the end of the format. */
            for (; start <= f && *start; ++start) put(s, n, &at, *start);
            if (!*f) --f;
            continue;
        }
        pad = width - length - (sign ? 1 : 0);
        if (!left && !zero)
            for (; pad > 0; --pad) put(s, n, &at, ' ');
        if (sign) put(s, n, &at, sign);
        if (!left && zero)
            for (; pad > 0; --pad) put(s, n, &at, '0');
        for (i = 0; i < length; ++i) put(s, n, &at, text[i]);
        for (; pad > 0; --pad) put(s, n, &at, ' ');
    }
    if (n > 0) s[at < n ? at : n - 1] = '\0';
    return (int)at;
}

int core_snprintf(char *s, size_t n, const char *format, ...) {
    va_list ap;
    int length;
    va_start(ap, format);
    length = core_vsnprintf(s, n, format, ap);
    va_end(ap);
    return length;
}
