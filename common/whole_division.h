// Quotients of whole numbers rounded as amounts, rates and ratios are:
// halves to the even neighbour, halves away from zero, or cut toward zero.
#pragma once

namespace vexo::common {

using Int128 = __int128;

// num / den rounded to a whole number; a zero `den` raises std::domain_error.
Int128 DivideHalfEven(Int128 num, Int128 den);
Int128 DivideHalfAway(Int128 num, Int128 den);
Int128 DivideTruncated(Int128 num, Int128 den);

}  // namespace vexo::common
