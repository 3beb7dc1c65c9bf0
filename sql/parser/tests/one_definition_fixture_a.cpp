// A library with the faults the one-definition check must report, and an
// inline routine it must not.
namespace varilex {

__attribute__((weak)) int fixture_weak_entry(int x) { return x + 1; }

inline int fixture_inline_helper(int x) { return x * 2; }

int fixture_twice(int x) { return fixture_inline_helper(x); }

}  // namespace varilex
