#pragma once

namespace quelmo::render {

// Where a block of text sits in its rectangle: row (upper, middle, lower) and column (left, centre, right).
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

}  // namespace quelmo::render
