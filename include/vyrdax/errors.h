/* Why a call failed: the device's error queue, the thread's last error, and the texts of their codes. */
#ifndef VYRDAX_ERRORS_H
#define VYRDAX_ERRORS_H

#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

enum {
    DAX_MAX_ERRORS = 500,    /* the codes that an error queue holds */
    DAX_MAX_ERROR_TEXT = 255 /* a capacity that every error text fits, with its terminator */
};

enum { DAX_SEVERITY_ERROR = 16, DAX_SEVERITY_WARNING = 48, DAX_SEVERITY_INFORMATION = 64 };

/* Takes out the codes that the device and the library have queued, oldest first. `codes` must hold
 * DAX_MAX_ERRORS entries; `count` is only written. */
VYRDAX_API int vyrdaxGetErrorMessages(DaxHandle handle, int32_t* codes, int32_t* count);

/* Takes out the code that the calling thread's calls on this handle left last. A code stays until it is
 * taken: a call that succeeds does not clear it, and may leave one of its own when a question that it could
 * do without went unanswered. When there is none the result is 0 and `code` is left as it was. */
VYRDAX_API int vyrdaxGetLastAPIError(DaxHandle handle, uint32_t* code);

/* Describes a code. The lengths hold the buffers' capacities on entry, at least 1; a text that does not fit
 * is cut, and both are terminated. On return they hold the lengths written, terminator included.
 * `severity` receives a DAX_SEVERITY_* value and `restart_needed` always 0.
 *
 * A code that the library does not know gives 0, but still texts: a short one that names its number and a
 * long one that says only that the code is not described. */
VYRDAX_API int vyrdaxGetErrorInfo(int32_t code, char* short_text, char* long_text, int32_t* short_length,
                                  int32_t* long_length, int32_t* severity, int32_t* restart_needed);

/* The same in UTF-16, except that the lengths on return leave the terminator out. */
VYRDAX_API int vyrdaxGetErrorInfoW(int32_t code, DaxChar16* short_text, DaxChar16* long_text,
                                   int32_t* short_length, int32_t* long_length, int32_t* severity,
                                   int32_t* restart_needed);

VYRDAX_END_DECLS

#endif
