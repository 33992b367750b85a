#pragma once
#include <algorithm>
#include <iterator>

namespace prelude {

// Sorts in place, equal elements kept in their order, without the memory std::stable_sort takes:
// for the short lists a frame sorts again each time (its cameras, its renderers), which are
// mostly in order already.
template <class It, class Less>
void StableSortInPlace(It first, It last, Less less) {
    for (It it = first; it != last; ++it) std::rotate(std::upper_bound(first, it, *it, less), it, std::next(it));
}

}  // namespace prelude
