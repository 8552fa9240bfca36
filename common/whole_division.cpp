// Rounded quotients of whole numbers.
#include "common/whole_division.h"

#include <stdexcept>

namespace vexo::common {

namespace {

Int128 abs128(Int128 v) { return v < 0 ? -v : v; }

}  // namespace

Int128 DivideTruncated(Int128 num, Int128 den) {
  if (den == 0) throw std::domain_error("Division by zero.");
  return num / den;
}

Int128 DivideHalfAway(Int128 num, Int128 den) {
  if (den == 0) throw std::domain_error("Division by zero.");
  // Moving the sign into `num` keeps `den` positive, so the comparisons with `den` below hold.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const Int128 q = num / den;
  const Int128 r = num % den;
  // Division truncates toward zero, so a remainder of at least half steps one away from zero: 7/2
  // gives q 3, r 1, 2>=2, so 4; -7/2 gives -4.
  if (2 * abs128(r) >= den) return num < 0 ? q - 1 : q + 1;
  return q;
}

Int128 DivideHalfEven(Int128 num, Int128 den) {
  if (den == 0) throw std::domain_error("Division by zero.");
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const Int128 q = num / den;
  const Int128 twice = 2 * abs128(num % den);
  // A tie rounds away only from an odd q: 5/2 keeps 2, while 7/2 turns 3 into 4.
  if (twice > den || (twice == den && q % 2 != 0)) return num < 0 ? q - 1 : q + 1;
  return q;
}

}  // namespace vexo::common
