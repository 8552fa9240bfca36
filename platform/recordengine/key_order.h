// The order of a work file's gathered rows: by key as the file's index
// orders keys (unsigned bytes), equal keys in the order they were inserted.
#pragma once

#include <cstddef>
#include <vector>

namespace platform::recordengine {

// `keys` holds `count` keys of `keyLength` bytes one after another; `order`
// is set to their indexes in key order, stable.
void StableKeyOrder(const char* keys, std::size_t count, std::size_t keyLength, std::vector<std::size_t>& order);

}  // namespace platform::recordengine
