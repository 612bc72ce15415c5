// Border rules shared by the kernels.
#pragma once

namespace zaza {

// Reflect-101, the mirror about the edge sample without repeating it, for an index i
// of a row or column range of n >= 1 entries: i < 0 reads -i, i >= n reads 2n - 2 - i,
// repeated until inside; n == 1 always reads 0.
inline int reflect101(int i, int n) {
  if (n <= 1) return 0;
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * n - 2 - i;
  return i;
}

}  // namespace zaza
