#pragma once
// What a terminal smaller than the picture shows instead of it: the needed and the
// actual size, centred, on one line when it fits and otherwise a line (or more) per half.

#include <string>
#include <vector>

namespace vostra {

// The lines of the notice for a terminal of `columns` x `rows`, none longer than
// `columns`.
std::vector<std::string> sizeNoticeLines(int columns, int rows);

}  // namespace vostra
