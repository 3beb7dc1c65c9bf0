// The growable array of trivially copyable items: growth, reserve, reuse,
// copies and moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <utility>

#include "sql/support/trivial_array.h"

namespace vantrel {
namespace {

// Shaped like the parser's token: a provided default constructor, a
// constructor from one value, and still copied as bytes.
struct Pair {
  // The empty body still runs the member initializers below, so a default-built Pair has both
  // fields zero. Being user-provided, this constructor makes default construction non-trivial
  // while copying stays trivial.
  Pair() noexcept {}
  explicit Pair(std::uint32_t k) noexcept : key(k), twice(2 * k) {}
  std::uint32_t key = 0;
  std::uint32_t twice = 0;
};

// Gives each index its own value (0 gives 3, 1 gives 10, 2 gives 17), so a lost, shifted or zeroed
// item does not match.
std::uint64_t value_at(std::size_t i) { return i * 7 + 3; }

// Appends the values for the half-open range [from, to). They depend on the index, not on the
// array's size, so `from` must equal the current size for expect_values to hold afterwards.
template <std::size_t kFirst>
void append(TrivialArray<std::uint64_t, kFirst>& a, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) a.push_back(value_at(i));
}

template <std::size_t kFirst>
void expect_values(const TrivialArray<std::uint64_t, kFirst>& a, std::size_t count, const char* what) {
  // A failed ASSERT returns from this helper only; the calling test goes on. It also keeps the
  // loop below from reading past the end of an array that is too short.
  ASSERT_EQ(a.size(), count) << what;
  ASSERT_EQ(static_cast<std::size_t>(a.end() - a.begin()), count) << what;
  // Mismatches are counted and reported once, since the largest case compares over four million
  // items.
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < count; ++i) wrong += a[i] != value_at(i);
  EXPECT_EQ(wrong, 0u) << what;
}

struct GrowthCase {
  std::size_t appended;
  std::size_t capacity;
};

TEST(TrivialArray, GrowthDoublesFromTheFirstCapacity) {
  // Pairs of items appended and capacity expected. The 17th item finds 16 slots full and doubles
  // them to 32; 1000 items need six doublings from 16 to reach 1024. A count that is exactly a
  // power of two must not trigger one more doubling.
  const GrowthCase sixteen[] = {
      {0, 0},   {1, 16},   {15, 16},   {16, 16},       {17, 32},         {32, 32},
      {33, 64}, {1000, 1024}, {100000, 131072}, {std::size_t{1} << 22, std::size_t{1} << 22},
  };
  for (const GrowthCase& c : sixteen) {
    TrivialArray<std::uint64_t, 16> a;
    append(a, 0, c.appended);
    EXPECT_EQ(a.capacity(), c.capacity) << c.appended;
    EXPECT_EQ(a.empty(), c.appended == 0) << c.appended;
    expect_values(a, c.appended, "first capacity 16");
  }
  const GrowthCase sixty_four[] = {{1, 64}, {64, 64}, {65, 128}, {129, 256}};
  for (const GrowthCase& c : sixty_four) {
    TrivialArray<std::uint64_t, 64> a;
    append(a, 0, c.appended);
    EXPECT_EQ(a.capacity(), c.capacity) << c.appended;
    expect_values(a, c.appended, "first capacity 64");
  }
}

TEST(TrivialArray, ReserveGivesExactlyWhatIsAskedAndNeverShrinks) {
  struct Case {
    std::size_t before;    // items appended first
    std::size_t reserve;
    std::size_t reserved;  // capacity after the reserve
    std::size_t after;     // items appended next
    std::size_t capacity;  // at the end
  };
  // In {0, 10, 10, 11, 20} the reserve gives exactly 10 and the eleventh append doubles that to
  // 20. In {5, 3, 16, 0, 16} the five items already brought the capacity to 16, so a reserve of 3
  // changes nothing.
  const Case cases[] = {
      {0, 0, 0, 0, 0},       {0, 10, 10, 0, 10},    {0, 10, 10, 10, 10},  {0, 10, 10, 11, 20},
      {0, 3, 3, 4, 16},  // a doubling below the first capacity gives the first capacity
      {5, 3, 16, 0, 16},     {5, 16, 16, 11, 16},   {5, 100, 100, 95, 100}, {5, 100, 100, 96, 200},
  };
  for (const Case& c : cases) {
    TrivialArray<std::uint64_t, 16> a;
    append(a, 0, c.before);
    a.reserve(c.reserve);
    EXPECT_EQ(a.capacity(), c.reserved) << c.before << " then " << c.reserve;
    // A reserve that grows moves the items to new storage, so they are compared again before more
    // are appended.
    expect_values(a, c.before, "after the reserve");
    append(a, c.before, c.before + c.after);
    EXPECT_EQ(a.capacity(), c.capacity) << c.before << " then " << c.reserve << " then " << c.after;
    expect_values(a, c.before + c.after, "after the appends");
  }
}

TEST(TrivialArray, ClearAndTruncateKeepTheStorage) {
  TrivialArray<std::uint64_t, 64> a;
  append(a, 0, 40);
  // Forty items fit the first capacity of 64, so this pointer must stay valid through every step
  // below.
  const std::uint64_t* storage = a.data();
  a.truncate(50);  // more than it holds: nothing changes
  expect_values(a, 40, "truncate past the end");
  a.truncate(10);
  expect_values(a, 10, "truncate");
  append(a, 10, 20);
  expect_values(a, 20, "appends after truncate");
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.capacity(), 64u);
  // Filling the kept room again reallocates nothing.
  append(a, 0, 64);
  EXPECT_EQ(a.data(), storage);
  expect_values(a, 64, "reused");
}

TEST(TrivialArray, MovesHandOverTheStorage) {
  TrivialArray<std::uint64_t, 16> source;
  append(source, 0, 20);
  const std::uint64_t* storage = source.data();

  TrivialArray<std::uint64_t, 16> moved(std::move(source));
  EXPECT_EQ(moved.data(), storage);
  expect_values(moved, 20, "move-constructed");
  EXPECT_TRUE(source.empty());
  EXPECT_EQ(source.capacity(), 0u);
  EXPECT_EQ(source.data(), nullptr);
  // The source holds no storage here, so this append has to allocate afresh instead of writing
  // through the null pointer.
  append(source, 0, 3);  // a moved-from array is usable again
  expect_values(source, 3, "moved-from, refilled");

  TrivialArray<std::uint64_t, 16> target;
  append(target, 0, 5);
  target = std::move(moved);
  EXPECT_EQ(target.data(), storage);
  expect_values(target, 20, "move-assigned");
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.data(), nullptr);  // the target's old storage is freed, not handed back

  // Both sides are the same object here: an assignment that let go of its own storage before
  // taking the other side's would lose the 20 items.
  TrivialArray<std::uint64_t, 16>& alias = target;
  target = std::move(alias);
  expect_values(target, 20, "moved onto itself");

  target.swap(source);
  expect_values(target, 3, "swapped in");
  expect_values(source, 20, "swapped out");
}

TEST(TrivialArray, CopiesOwnTheirStorage) {
  TrivialArray<std::uint64_t, 16> source;
  append(source, 0, 20);

  TrivialArray<std::uint64_t, 16> copy(source);
  EXPECT_NE(copy.data(), source.data());
  // The source's 20 items sit in a capacity of 32; the copy is sized by the item count instead.
  EXPECT_EQ(copy.capacity(), 20u);
  expect_values(copy, 20, "copy-constructed");
  copy[0] = 99;
  EXPECT_EQ(source[0], value_at(0));

  TrivialArray<std::uint64_t, 16> empty;
  TrivialArray<std::uint64_t, 16> empty_copy(empty);
  EXPECT_EQ(empty_copy.capacity(), 0u);

  TrivialArray<std::uint64_t, 16> target;
  // The target starts with more items than the source, so the assignment has to lower its size
  // from 40 to 20 as well as replace the values.
  append(target, 0, 40);
  target = source;
  expect_values(target, 20, "copy-assigned");
  expect_values(source, 20, "copy source");
  const TrivialArray<std::uint64_t, 16>& alias = target;
  target = alias;
  expect_values(target, 20, "copied onto itself");
}

TEST(TrivialArray, EmplaceBuildsTheItemInPlace) {
  TrivialArray<Pair, 4> a;
  // The reference stays valid only until the array grows; with a first capacity of 4, the second
  // emplace does not move it.
  const Pair& first = a.emplace_back(5u);
  EXPECT_EQ(first.key, 5u);
  EXPECT_EQ(first.twice, 10u);
  const Pair& plain = a.emplace_back();
  EXPECT_EQ(plain.key, 0u);
  EXPECT_EQ(plain.twice, 0u);
  EXPECT_EQ(a.size(), 2u);
}

TEST(TrivialArray, AnAppendedItemMayComeFromTheArrayItself) {
  // Each append below finds the array full, so it grows while its argument
  // was read from the old storage.
  TrivialArray<std::uint64_t, 16> a;
  append(a, 0, 16);
  // The argument refers into the storage that this append replaces, so its value, 24, must be read
  // before that storage is freed.
  a.push_back(a[3]);
  EXPECT_EQ(a[16], value_at(3));

  TrivialArray<Pair, 4> p;
  for (std::uint32_t k = 1; k <= 4; ++k) p.emplace_back(k);
  // The same hazard through a constructor argument: key 3 is read from the full array of four and
  // must arrive as key 3, twice 6.
  p.emplace_back(p[2].key);
  EXPECT_EQ(p[4].key, 3u);
  EXPECT_EQ(p[4].twice, 6u);
}

TEST(TrivialArray, AnImpossibleSizeIsRefusedBeforeAllocating) {
  TrivialArray<std::uint64_t, 16> a;
  append(a, 0, 3);
  // One item more than SIZE_MAX bytes can hold: multiplied by the item size of 8, the count wraps
  // to 0, so an unchecked product would request almost nothing and appear to succeed.
  EXPECT_THROW(a.reserve(SIZE_MAX / sizeof(std::uint64_t) + 1), std::bad_alloc);
  expect_values(a, 3, "after the refused reserve");
}

}  // namespace
}  // namespace vantrel
