/*
 * Parses with _strtod_l against a "C" numeric locale made once; if making it failed, plain strtod
 * in the current locale.
 */
#include <locale.h>
#include <stdlib.h>

#include "c_locale_number.h"

namespace korvel::core {

double ToDoubleInCLocale(const std::string& number) {
    static const _locale_t cLocale = _create_locale(LC_NUMERIC, "C");
    if (cLocale == nullptr) {
        return std::strtod(number.c_str(), nullptr);
    }
    return _strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace korvel::core
