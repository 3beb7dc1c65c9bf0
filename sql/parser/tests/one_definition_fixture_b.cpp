// The second definition of a routine that fixture_a defines too.
namespace varilex {

inline int fixture_inline_helper(int x) { return x * 2; }

int fixture_twice(int x) { return fixture_inline_helper(x) + 1; }

}  // namespace varilex
