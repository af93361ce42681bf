#pragma once

// A visitor made of several lambdas, one per alternative: std::visit(Overloaded{[](A) {}, [](B) {}}, v).

namespace quelmo {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace quelmo
