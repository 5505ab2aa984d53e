// The exports of <vyrdax/errors.h>.
#include "api/exports/call_path.h"
#include "api/library/services.h"

using namespace vyrdax;

int vyrdaxGetErrorMessages(DaxHandle handle, int32_t* codes, int32_t* count) {
    return FetchList(handle, codes, DAX_MAX_ERRORS, count, &IDaxBase::GetErrorMessages);
}

int vyrdaxGetLastAPIError(DaxHandle handle, uint32_t* code) {
    return Fetch(handle, code, &IDaxBase::GetLastAPIError);
}

int vyrdaxGetErrorInfo(int32_t code, char* short_text, char* long_text, int32_t* short_length,
                       int32_t* long_length, int32_t* severity, int32_t* restart_needed) {
    return Guarded(0, [&] {
        return CopyErrorInfo(Error{code},
                             {short_text, long_text, short_length, long_length, severity, restart_needed},
                             UnlistedError::Describe);
    });
}

int vyrdaxGetErrorInfoW(int32_t code, DaxChar16* short_text, DaxChar16* long_text, int32_t* short_length,
                        int32_t* long_length, int32_t* severity, int32_t* restart_needed) {
    return Guarded(0, [&] {
        return CopyErrorInfo(Error{code},
                             {short_text, long_text, short_length, long_length, severity, restart_needed});
    });
}
