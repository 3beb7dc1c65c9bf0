/*
 * Turns a glob pattern into a small program and runs that program over paths. The parser makes
 * tokens from the decoded pattern or stops at the first error; the emitter then writes them as
 * instructions, and compile ends the program with Match. Matching walks the path one character at
 * a time, keeping the set of program positions still alive. A compiled Glob is only read while
 * matching, as the working lists are local to the call.
 */
#include "sql/support/glob.h"

#include <memory>
#include <utility>

#include "sql/support/utf8.h"

namespace vantrel {

namespace {

using Inst = Glob::Inst;
using Op = Glob::Inst::Op;

std::u32string decode(std::string_view s) {
  std::u32string out;
  // One slot a byte is enough, since a UTF-8 character takes at least one byte; decode_at moves i
  // forward.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(utf8::decode_at(s, i));
  return out;
}

std::string text_of(char32_t c) {
  std::string out;
  utf8::append(out, c);
  return out;
}

// The pattern as a list of tokens before it becomes a program.
struct Token {
  enum class Kind : std::uint8_t {
    Char,
    Any,
    Star,            // any run, "/" only when separators are not literal
    AnyPath,         // `**` alone: everything
    AnyPrefix,       // `**/` at the start: zero or more leading components
    AnySuffix,       // `/**` at the end: "/" and everything below
    AnyMiddle,       // `/**/`: one "/" or "/.../"
    Class,
    Alternatives,
  } kind;
  // Which fields count depends on the kind: ch for Char, negated and ranges for Class,
  // alternatives for Alternatives.
  char32_t ch = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
  std::vector<std::vector<Token>> alternatives;

  explicit Token(Kind k, char32_t c = 0) : kind(k), ch(c) {}
};
using Kind = Token::Kind;

class Parser {
 public:
  Parser(std::u32string p, GlobSettings s) : p_(std::move(p)), s_(s) {}

  // The tokens, or the reason the pattern is refused.
  Result<std::vector<Token>, std::string> parse() {
    std::vector<Token> top;
    std::unique_ptr<Token> group;  // the open `{...}`, alternatives can't nest
    // Asked again for each token, because the place to write changes when a group opens or closes
    // and when a comma starts the next alternative.
    auto target = [&]() -> std::vector<Token>& { return group ? group->alternatives.back() : top; };
    while (i_ < p_.size()) {
      char32_t c = p_[i_++];
      switch (c) {
        case '?':
          target().push_back(Token(Kind::Any));
          break;
        case '*':
          stars(target(), group != nullptr);
          break;
        case '[': {
          Token t{Kind::Class};
          if (auto err = char_class(t); !err.empty()) return make_err(std::move(err));
          target().push_back(std::move(t));
          break;
        }
        case '{':
          if (group) return make_err(std::string("nested alternate groups are not allowed"));
          group = std::make_unique<Token>(Kind::Alternatives);
          // A group starts with one empty alternative, so target() and the emitter's alts.back()
          // have something to refer to, even for "{}".
          group->alternatives.emplace_back();
          break;
        case '}':
          if (!group) return make_err(std::string("unopened alternate group; missing '{'"));
          top.push_back(std::move(*group));
          group.reset();
          break;
        case ',':
          if (group)
            group->alternatives.emplace_back();
          else
            target().push_back(Token(Kind::Char, c));
          break;
        case '\\':
          // Without backslash_escape the backslash is an ordinary character and stands for itself.
          if (s_.backslash_escape) {
            if (i_ >= p_.size()) return make_err(std::string("dangling '\\'"));
            c = p_[i_++];
          }
          target().push_back(Token(Kind::Char, c));
          break;
        default:
          target().push_back(Token(Kind::Char, c));
      }
    }
    if (group) return make_err(std::string("unclosed alternate group; missing '}'"));
    return top;
  }

 private:
  // A run of stars after its first one was consumed. Two or more stars that
  // make up a whole path component cross components; anywhere else (or
  // inside alternatives) they mean one star.
  void stars(std::vector<Token>& out, bool in_group) {
    // The caller has already stepped past the first star, so this is its index.
    std::size_t start = i_ - 1;
    while (i_ < p_.size() && p_[i_] == '*') ++i_;
    bool twin = i_ - start >= 2;
    bool at_start = start == 0;
    bool after_slash = !out.empty() && out.back().kind == Kind::Char && out.back().ch == '/' && start > 0 &&
                       p_[start - 1] == '/';
    bool at_end = i_ == p_.size();
    bool before_slash = !at_end && p_[i_] == '/';
    if (!twin || in_group || !(at_start || after_slash) || !(at_end || before_slash)) {
      out.push_back(Token(Kind::Star));
      return;
    }
    if (at_start) {
      if (at_end) {
        out.push_back(Token(Kind::AnyPath));
      } else {
        ++i_;  // the "/" belongs to the prefix
        out.push_back(Token(Kind::AnyPrefix));
      }
      return;
    }
    out.pop_back();  // the "/" before belongs to the token
    if (at_end) {
      out.push_back(Token(Kind::AnySuffix));
    } else {
      ++i_;
      out.push_back(Token(Kind::AnyMiddle));
    }
  }

  // After "[": members up to the closing "]"; a "]" first is a member.
  std::string char_class(Token& t) {
    static const std::string kUnclosed = "unclosed character class; missing ']'";
    if (i_ < p_.size() && (p_[i_] == '!' || p_[i_] == '^')) {
      t.negated = true;
      ++i_;
    }
    bool first = true;
    for (;;) {
      if (i_ >= p_.size()) return kUnclosed;
      char32_t c = p_[i_++];
      // In "[]a]" the first "]" is a member and the second closes. This test comes before the
      // escape is undone, so an escaped "]" never closes the class.
      if (c == ']' && !first) return {};
      first = false;
      if (c == '\\' && s_.backslash_escape) {
        if (i_ >= p_.size()) return kUnclosed;
        c = p_[i_++];
      }
      char32_t hi = c;
      // A "-" just before the closing "]" is no range: "[a-]" holds the two members "a" and "-".
      if (i_ + 1 < p_.size() && p_[i_] == '-' && p_[i_ + 1] != ']') {
        hi = p_[i_ + 1];
        i_ += 2;
        if (hi == '\\' && s_.backslash_escape) {
          if (i_ >= p_.size()) return kUnclosed;
          hi = p_[i_++];
        }
        if (hi < c) return "invalid range; '" + text_of(c) + "' > '" + text_of(hi) + "'";
      }
      // A single member is stored as a range of one, so matching has only ranges to test.
      t.ranges.emplace_back(c, hi);
    }
  }

  std::u32string p_;
  GlobSettings s_;
  std::size_t i_ = 0;
};

// Writes the tokens as a program of a Pike machine: no backtracking, so a
// match costs at most (path length) x (program size) steps.
class Emitter {
 public:
  Emitter(std::vector<Inst>& prog, std::vector<std::pair<char32_t, char32_t>>& ranges, GlobSettings s)
      : prog_(prog), ranges_(ranges), s_(s) {}

  void sequence(const std::vector<Token>& tokens) {
    for (const Token& t : tokens) token(t);
  }

 private:
  // The index the next instruction will get, used as the target of forward jumps.
  std::uint32_t here() const { return static_cast<std::uint32_t>(prog_.size()); }
  std::uint32_t emit(Inst i) {
    prog_.push_back(i);
    return here() - 1;
  }
  void ch(char32_t c) { emit(Inst{Op::Char, false, false, c}); }
  // Zero or more characters.
  void star(bool crosses) {
    // With the split at 5, Any is 6 and the jump back is 7; the split then leads to 6 for one more
    // character or to 8 to go on. Targets are filled in through the index, since emitting may move
    // the program's storage.
    std::uint32_t split = emit(Inst{Op::Split});
    emit(Inst{Op::Any, false, crosses});
    emit(Inst{Op::Jump, false, false, 0, split});
    prog_[split].a = split + 1;
    prog_[split].b = here();
  }
  // Optionally: any run, then "/".
  void optional_components() {
    std::uint32_t split = emit(Inst{Op::Split});
    star(true);
    ch('/');
    prog_[split].a = split + 1;
    prog_[split].b = here();
  }

  void token(const Token& t) {
    switch (t.kind) {
      case Kind::Char:
        ch(t.ch);
        break;
      case Kind::Any:
        emit(Inst{Op::Any, false, !s_.literal_separator});
        break;
      case Kind::Star:
        star(!s_.literal_separator);
        break;
      case Kind::AnyPath:
        star(true);
        break;
      case Kind::AnyPrefix:
        optional_components();
        break;
      case Kind::AnySuffix:
        ch('/');
        star(true);
        break;
      case Kind::AnyMiddle:
        ch('/');
        optional_components();
        break;
      case Kind::Class: {
        auto first = static_cast<std::uint32_t>(ranges_.size());
        ranges_.insert(ranges_.end(), t.ranges.begin(), t.ranges.end());
        // The last two values bound this class's part of the shared range list, the end excluded.
        emit(Inst{Op::Class, t.negated, !s_.literal_separator, 0, first, static_cast<std::uint32_t>(ranges_.size())});
        break;
      }
      case Kind::Alternatives:
        alternatives(t.alternatives);
        break;
    }
  }

  void alternatives(const std::vector<std::vector<Token>>& alts) {
    std::vector<std::uint32_t> exits;
    // "{a,b}" placed at 0 gives 0 split to 1 or 3, 1 Char a, 2 jump to 4, 3 Char b. The last
    // alternative needs neither split nor jump, and the exits are set once the end is known.
    for (std::size_t k = 0; k + 1 < alts.size(); ++k) {
      std::uint32_t split = emit(Inst{Op::Split});
      prog_[split].a = here();
      sequence(alts[k]);
      exits.push_back(emit(Inst{Op::Jump}));
      prog_[split].b = here();
    }
    sequence(alts.back());
    for (std::uint32_t j : exits) prog_[j].a = here();
  }

  std::vector<Inst>& prog_;
  std::vector<std::pair<char32_t, char32_t>>& ranges_;
  GlobSettings s_;
};

}  // namespace

Result<Glob, std::string> Glob::compile(std::string_view pattern, GlobSettings settings) {
  Parser parser(decode(pattern), settings);
  auto tokens = parser.parse();
  if (!tokens.ok())
    return make_err("error parsing glob '" + std::string(pattern) + "': " + std::move(tokens).error());
  Glob g;
  g.pattern_ = std::string(pattern);
  Emitter(g.program_, g.ranges_, settings).sequence(*tokens);
  // Match must come last: each consuming instruction goes on at pc + 1, which therefore exists.
  g.program_.push_back(Inst{Op::Match});
  return g;
}

bool Glob::matches(std::string_view path) const {
  const std::size_t n = program_.size();
  std::vector<std::uint32_t> current, next, stack;
  current.reserve(n);
  next.reserve(n);
  // The step at which a pc was last added; one pc joins a list once per step.
  std::vector<std::size_t> seen(n, static_cast<std::size_t>(-1));
  std::size_t step = 0;
  // Adds `pc` and everything reachable from it without consuming input.
  auto add = [&](std::vector<std::uint32_t>& list, std::uint32_t pc) {
    stack.push_back(pc);
    while (!stack.empty()) {
      std::uint32_t p = stack.back();
      stack.pop_back();
      // Besides keeping the lists free of duplicates, this ends the loops that jumps back make.
      if (seen[p] == step) continue;
      seen[p] = step;
      const Inst& in = program_[p];
      if (in.op == Op::Jump) {
        stack.push_back(in.a);
      } else if (in.op == Op::Split) {
        stack.push_back(in.b);
        stack.push_back(in.a);
      } else {
        list.push_back(p);
      }
    }
  };
  add(current, 0);
  // decode_at advances pos. An empty list means no position survived, so the rest of the path
  // can't change the answer.
  for (std::size_t pos = 0; pos < path.size() && !current.empty();) {
    char32_t c = utf8::decode_at(path, pos);
    ++step;
    next.clear();
    for (std::uint32_t pc : current) {
      const Inst& in = program_[pc];
      bool ok = false;
      switch (in.op) {
        case Op::Char:
          ok = in.ch == c;
          break;
        case Op::Any:
          ok = c != '/' || in.crosses_separator;
          break;
        case Op::Class: {
          bool member = false;
          for (std::uint32_t r = in.a; r < in.b && !member; ++r)
            member = ranges_[r].first <= c && c <= ranges_[r].second;
          // A plain class matches "/" when its ranges hold it, whatever the separator setting; a
          // negated one needs crosses_separator for that.
          ok = in.negated ? !member && (c != '/' || in.crosses_separator) : member;
          break;
        }
        // Match consumes nothing, so reaching it with characters left over drops that position.
        default:
          break;
      }
      if (ok) add(next, pc + 1);
    }
    current.swap(next);
  }
  // Only positions alive after the last character count, so the pattern must cover the whole path.
  for (std::uint32_t pc : current)
    if (program_[pc].op == Op::Match) return true;
  return false;
}

}  // namespace vantrel
