#include "platform/os/c_locale.h"

#include <locale.h>

namespace vyrdax::os {

// The "C" locale is a constant of the runtime, so asking for it each time allocates nothing.
ScopedCLocale::ScopedCLocale() : locale_(newlocale(LC_ALL_MASK, "C", nullptr)) {
    if (locale_) previous_ = uselocale(static_cast<locale_t>(locale_));
}

ScopedCLocale::~ScopedCLocale() {
    if (!locale_) return;
    uselocale(static_cast<locale_t>(previous_));
    freelocale(static_cast<locale_t>(locale_));
}

}  // namespace vyrdax::os
