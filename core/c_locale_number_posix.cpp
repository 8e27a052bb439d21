/*
 * Parses with strtod under a "C" locale made once and switched in for this thread only with
 * uselocale, then restored; without that locale it parses in the current locale.
 */
#include <locale.h>

#include <cstdlib>

#include "c_locale_number.h"

namespace korvel::core {

double ToDoubleInCLocale(const std::string& number) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) {
        return std::strtod(number.c_str(), nullptr);
    }
    const locale_t previous = uselocale(cLocale);
    const double value = std::strtod(number.c_str(), nullptr);
    uselocale(previous);
    return value;
}

}  // namespace korvel::core
