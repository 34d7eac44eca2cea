// A visitor made of lambdas, for std::visit over the runner's variants.
#pragma once

namespace tavu::test {

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace tavu::test
