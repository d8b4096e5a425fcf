/*
 * Compares two UTF-8 texts with one ICU collator, opened on the first call and then shared by
 * later ones.
 */
#include "base/text/Collation.h"

#include "base/Exception.h"

#include <unicode/ucol.h>

namespace Base {

bool CollatesBefore(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    static const UCollator* const s_Collator = ucol_open("en_US", &status);
    if (!s_Collator) {
        throw NotSupportedException("The collation tables are missing.");
    }
    const UCollationResult order = ucol_strcollUTF8(s_Collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                    static_cast<int32_t>(b.size()), &status);
    // Texts that ICU ranks as equal fall back to byte order.
    return order == UCOL_EQUAL ? a < b : order == UCOL_LESS;
}

} // namespace Base
