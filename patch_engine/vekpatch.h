#ifndef VEKPATCH_H
#define VEKPATCH_H
/* The patch engine "vekpatch.dll" ("libvekpatch.so" on Linux): one export, PatchPkg, which
 * applies a VCDIFF patch (RFC 3284, as written by "xdelta3 -e -S none") to a file in place.
 *
 * PatchPkg(source, patch) reads the file at `source` and the patch at `patch`, both
 * NUL-terminated ANSI paths, writes the patched file beside the source under a temporary name
 * and renames it over the source. It returns VEKPATCH_OK (0) when the source now holds the
 * patched content, and one of the negative results below when it was left as it was. */

#include <stdint.h>

#if defined(_WIN32)
#define VEKPATCH_CALL __stdcall
#else
#define VEKPATCH_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum VekPatchResult {
    VEKPATCH_OK = 0,
    VEKPATCH_BAD_ARGUMENTS = -1,         /* a null or empty path */
    VEKPATCH_SOURCE_MISSING = -2,        /* no file at the source path */
    VEKPATCH_PATCH_UNREADABLE = -3,      /* the patch file cannot be opened */
    VEKPATCH_PATCH_DAMAGED = -4,         /* not VCDIFF, or a field or instruction out of bounds */
    VEKPATCH_PATCH_TRUNCATED = -5,       /* the patch ends inside its header or a window */
    VEKPATCH_CHECKSUM_MISMATCH = -6,     /* a window's Adler-32 differs from what it decoded to */
    VEKPATCH_TARGET_TOO_LARGE = -7,      /* a window or the whole target exceeds the engine's caps */
    VEKPATCH_SECONDARY_COMPRESSION = -8, /* the patch needs a secondary decompressor */
    VEKPATCH_CODE_TABLE = -9,            /* the patch brings its own instruction code table */
    VEKPATCH_IO_FAILED = -10,            /* reading, writing or renaming a file failed */
    VEKPATCH_INTERNAL_ERROR = -11        /* anything else, such as memory running out */
};

int32_t VEKPATCH_CALL PatchPkg(const char* source, const char* patch);

#ifdef __cplusplus
}
#endif

#endif /* VEKPATCH_H */
