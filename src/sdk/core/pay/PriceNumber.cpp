#include "sdk/core/pay/PriceNumber.h"

#include "base/text/Strings.h"

#include <algorithm>

namespace NYX::CommonUtil {

std::string ParsePriceNumber(std::string_view price) {
    const auto digit = std::ranges::find_if(price, Base::IsAsciiDigit);
    return {digit == price.end() ? price.begin() : digit, price.end()};
}

} // namespace NYX::CommonUtil
