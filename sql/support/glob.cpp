#include "sql/support/glob.h"

namespace vantrel {

namespace {

using Token = GlobPattern::Token;
using Kind = Token::Kind;

// One code point of UTF-8 text at `i` (advancing `i`); bytes that do not
// form a character stand for themselves.
char32_t next_char(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (n == 1 || i + n > s.size()) {
    ++i;
    return c;
  }
  char32_t cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += n;
  return cp;
}

class Compiler {
 public:
  Compiler(std::string_view p, GlobPattern::Setting setting)
      : p_(p), escapes_(setting == GlobPattern::Setting::Default) {}

  // The token sequences of every combination of alternatives.
  Result<std::vector<std::vector<Token>>, std::string> run() {
    std::vector<std::vector<Token>> seqs{{}};
    while (i_ < p_.size()) {
      char c = p_[i_];
      if (c == '{') {
        ++i_;
        auto alts = read_alternatives();
        if (!alts.ok()) return make_err(alts.error());
        std::vector<std::vector<Token>> grown;
        for (const auto& s : seqs)
          for (const auto& a : *alts) {
            grown.push_back(s);
            grown.back().insert(grown.back().end(), a.begin(), a.end());
          }
        if (grown.size() > kMaxAlternatives) return fail("too many alternatives");
        seqs = std::move(grown);
        continue;
      }
      if (c == '}') return fail("unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)");
      if (c == ',') {
        ++i_;
        for (auto& s : seqs) s.push_back(literal(','));
        continue;
      }
      std::vector<Token> one;
      auto r = read_token(one);
      if (!r.ok()) return make_err(r.error());
      for (auto& s : seqs) s.insert(s.end(), one.begin(), one.end());
    }
    for (auto& s : seqs) mark_recursive(s);
    return seqs;
  }

 private:
  static constexpr std::size_t kMaxAlternatives = 4096;

  static Token literal(char c) {
    Token t;
    t.byte = c;
    return t;
  }

  std::string fail_text(std::string_view reason) const {
    std::string out = "error parsing glob '";
    out += p_;
    out += "': ";
    out += reason;
    return out;
  }
  Result<std::vector<std::vector<Token>>, std::string> fail(std::string_view reason) const {
    return make_err(fail_text(reason));
  }

  // Inside `{`: alternatives separated by commas up to the closing brace.
  Result<std::vector<std::vector<Token>>, std::string> read_alternatives() {
    std::vector<std::vector<Token>> alts{{}};
    while (i_ < p_.size()) {
      char c = p_[i_];
      if (c == '}') {
        ++i_;
        return alts;
      }
      if (c == ',') {
        ++i_;
        alts.emplace_back();
        continue;
      }
      if (c == '{') return fail("nested alternate groups are not allowed");
      auto r = read_token(alts.back());
      if (!r.ok()) return make_err(r.error());
    }
    return fail("unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)");
  }

  // One token (or two for `**`) that is neither a brace nor a comma.
  Result<bool, std::string> read_token(std::vector<Token>& out) {
    char c = p_[i_];
    if (c == '\\' && escapes_) {
      if (i_ + 1 >= p_.size()) return make_err(fail_text("dangling '\\'"));
      out.push_back(literal(p_[i_ + 1]));
      i_ += 2;
      return true;
    }
    if (c == '?') {
      ++i_;
      Token t;
      t.kind = Kind::AnyChar;
      out.push_back(t);
      return true;
    }
    if (c == '*') {
      ++i_;
      Token t;
      t.kind = Kind::Star;
      out.push_back(t);
      return true;
    }
    if (c == '[') return read_class(out);
    out.push_back(literal(c));
    ++i_;
    return true;
  }

  Result<bool, std::string> read_class(std::vector<Token>& out) {
    std::size_t start = i_;
    ++i_;
    Token t;
    t.kind = Kind::Class;
    if (i_ < p_.size() && (p_[i_] == '!' || p_[i_] == '^')) {
      t.negated = true;
      ++i_;
    }
    bool first = true;
    while (true) {
      if (i_ >= p_.size()) {
        i_ = start;
        return make_err(fail_text("unclosed character class; missing ']'"));
      }
      if (p_[i_] == ']' && !first) {
        ++i_;
        break;
      }
      first = false;
      std::size_t lo_at = i_;
      char32_t lo = next_char(p_, i_);
      std::string_view lo_text = p_.substr(lo_at, i_ - lo_at);
      char32_t hi = lo;
      // A dash between two characters makes a range; at the edges it is itself.
      if (i_ + 1 < p_.size() && p_[i_] == '-' && p_[i_ + 1] != ']') {
        ++i_;
        std::size_t hi_at = i_;
        hi = next_char(p_, i_);
        if (hi < lo) {
          std::string reason = "invalid range; '";
          reason += lo_text;
          reason += "' > '";
          reason += p_.substr(hi_at, i_ - hi_at);
          reason += "'";
          return make_err(fail_text(reason));
        }
      }
      t.ranges.emplace_back(lo, hi);
    }
    out.push_back(std::move(t));
    return true;
  }

  static bool is_slash(const std::vector<Token>& s, std::size_t i) {
    return i < s.size() && s[i].kind == Kind::Literal && s[i].byte == '/';
  }

  // `**` standing as a whole path component becomes one recursive token.
  static void mark_recursive(std::vector<Token>& s) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      bool double_star = s[i].kind == Kind::Star && i + 1 < s.size() && s[i + 1].kind == Kind::Star;
      if (double_star) {
        bool at_start = i == 0;
        bool after_slash = !out.empty() && out.back().kind == Kind::Literal && out.back().byte == '/';
        bool at_end = i + 2 == s.size();
        bool before_slash = is_slash(s, i + 2);
        Token t;
        if (at_start && (at_end || before_slash)) {
          t.kind = at_end ? Kind::AnyPath : Kind::RecursivePrefix;
          out.push_back(t);
          i += at_end ? 1 : 2;
          continue;
        }
        if (after_slash && before_slash) {
          out.pop_back();
          t.kind = Kind::RecursiveMiddle;
          out.push_back(t);
          i += 2;
          continue;
        }
        if (after_slash && at_end) {
          out.pop_back();
          t.kind = Kind::RecursiveSuffix;
          out.push_back(t);
          i += 1;
          continue;
        }
      }
      out.push_back(std::move(s[i]));
    }
    s = std::move(out);
  }

  std::string_view p_;
  std::size_t i_ = 0;
  bool escapes_;
};

class Matcher {
 public:
  Matcher(const std::vector<Token>& t, std::string_view s, bool separator_bound)
      : t_(t), s_(s), bound_(separator_bound), memo_((t.size() + 1) * (s.size() + 1), 0) {}

  bool run() { return match(0, 0); }

 private:
  // Memoised: 0 unknown, 1 no, 2 yes.
  bool match(std::size_t ti, std::size_t si) {
    std::uint8_t& m = memo_[ti * (s_.size() + 1) + si];
    if (m != 0) return m == 2;
    bool r = step(ti, si);
    m = r ? 2 : 1;
    return r;
  }

  bool step(std::size_t ti, std::size_t si) {
    if (ti == t_.size()) return si == s_.size();
    const Token& t = t_[ti];
    switch (t.kind) {
      case Kind::Literal:
        return si < s_.size() && s_[si] == t.byte && match(ti + 1, si + 1);
      case Kind::AnyChar: {
        if (si >= s_.size() || (bound_ && s_[si] == '/')) return false;
        std::size_t next = si;
        next_char(s_, next);
        return match(ti + 1, next);
      }
      case Kind::Class: {
        if (si >= s_.size() || (bound_ && s_[si] == '/')) return false;
        std::size_t next = si;
        char32_t c = next_char(s_, next);
        bool in = false;
        for (const auto& [lo, hi] : t.ranges) in = in || (c >= lo && c <= hi);
        return in != t.negated && match(ti + 1, next);
      }
      case Kind::Star:
        for (std::size_t k = si;; ++k) {
          if (match(ti + 1, k)) return true;
          if (k == s_.size() || (bound_ && s_[k] == '/')) return false;
        }
      case Kind::AnyPath:
        return true;
      case Kind::RecursivePrefix: {
        // Nothing, or anything that ends with "/".
        if (match(ti + 1, si)) return true;
        for (std::size_t k = si; k < s_.size(); ++k)
          if (s_[k] == '/' && match(ti + 1, k + 1)) return true;
        return false;
      }
      case Kind::RecursiveMiddle: {
        // "/" then nothing, or anything that ends with "/".
        if (si >= s_.size() || s_[si] != '/') return false;
        for (std::size_t k = si; k < s_.size(); ++k)
          if (s_[k] == '/' && match(ti + 1, k + 1)) return true;
        return false;
      }
      case Kind::RecursiveSuffix:
        return si < s_.size() && s_[si] == '/';
    }
    return false;
  }

  const std::vector<Token>& t_;
  std::string_view s_;
  bool bound_;
  std::vector<std::uint8_t> memo_;
};

}  // namespace

Result<GlobPattern, std::string> GlobPattern::compile(std::string_view pattern, Setting setting) {
  auto seqs = Compiler(pattern, setting).run();
  if (!seqs.ok()) return make_err(seqs.error());
  GlobPattern g;
  g.pattern_ = std::string(pattern);
  g.setting_ = setting;
  g.alternatives_ = std::move(*seqs);
  return g;
}

bool GlobPattern::matches(std::string_view path) const {
  for (const auto& seq : alternatives_)
    if (Matcher(seq, path, setting_ == Setting::SeparatorBound).run()) return true;
  return false;
}

Result<GlobSet, std::string> GlobSet::compile(const std::vector<std::string>& patterns,
                                              GlobPattern::Setting setting) {
  GlobSet set;
  for (const std::string& p : patterns) {
    auto g = GlobPattern::compile(p, setting);
    if (!g.ok()) return make_err(g.error());
    set.patterns_.push_back(std::move(*g));
  }
  return set;
}

bool GlobSet::matches(std::string_view path) const {
  for (const GlobPattern& g : patterns_)
    if (g.matches(path)) return true;
  return false;
}

}  // namespace vantrel
