/*
 * Builds, cuts, joins and splices text while keeping one origin per character plus one for the
 * end. Callers give positions in bytes but origins are indexed by character, so the functions
 * count characters to get from one to the other. While a result is being put together its end
 * origin is absent; it is pushed last, after text and origins have grown by the same number of
 * characters.
 */
#include "native/services/normalize/mapped_sql.h"

#include "sql/support/internal_failure.h"
#include "sql/support/utf8.h"

namespace vantrel::normalize {

namespace {

// Character index of a byte position, for positions asked in increasing
// order: counting resumes where the last question left off.
class CharCursor {
 public:
  explicit CharCursor(std::string_view text) : text_(text) {}
  std::size_t index_of(std::size_t byte) {
    if (byte < byte_) internal_failure("character cursor asked to go back");
    while (byte_ < byte) {
      utf8::decode_at(text_, byte_);
      ++chars_;
    }
    return chars_;
  }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  std::size_t chars_ = 0;
};

// Appends bytes [from, to) of `sql` whose first character is number `first`,
// without its end origin; gives the number of characters appended.
std::size_t append_stretch(MappedSql& out, const MappedSql& sql, std::size_t from, std::size_t to, std::size_t first) {
  // `first` must equal the number of characters before byte `from`, or the copied origins would
  // belong to other characters.
  std::size_t n = count_chars(std::string_view(sql.text).substr(from, to - from));
  out.text.append(sql.text, from, to - from);
  out.origins.insert(out.origins.end(), sql.origins.begin() + static_cast<std::ptrdiff_t>(first),
                     sql.origins.begin() + static_cast<std::ptrdiff_t>(first + n));
  return n;
}

}  // namespace

std::size_t count_chars(std::string_view text) {
  // Stepped like the decoder, so that a malformed byte counts the same here
  // as everywhere else.
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80)
      ++i;
    else
      utf8::decode_at(text, i);
    ++n;
  }
  return n;
}

MappedSql mapped_sql_from_text(std::string_view text) {
  MappedSql out;
  out.text.assign(text);
  std::size_t n = count_chars(text);
  // Even an empty text gets one entry, the end origin 0.
  out.origins.resize(n + 1);
  for (std::size_t i = 0; i <= n; ++i) out.origins[i] = i;
  return out;
}

MappedSql slice_mapped_sql(const MappedSql& sql, std::size_t start, std::size_t end) {
  MappedSql out;
  std::size_t first = count_chars(std::string_view(sql.text).substr(0, start));
  std::size_t n = append_stretch(out, sql, start, end, first);
  out.origins.push_back(sql.origins[first + n]);
  return out;
}

void append_mapped_sql(MappedSql& left, const MappedSql& piece) {
  // `left` must already have its end origin. Joining «ab» {0, 1, 2} and «c» {7, 8} gives «abc» {0,
  // 1, 7, 8}.
  left.origins.pop_back();
  left.text += piece.text;
  left.origins.insert(left.origins.end(), piece.origins.begin(), piece.origins.end());
}

MappedSql mapped_sql_at_origin(std::string_view text, std::size_t origin) {
  MappedSql out;
  out.text.assign(text);
  out.origins.assign(count_chars(text) + 1, origin);
  return out;
}

// Replacing [1, 3) of a freshly mapped «abcd» by «Z» with origin_at 1 gives «aZd» with origins {0,
// 1, 3, 4}.
MappedSql splice_mapped_sql(const MappedSql& sql, const std::vector<Replacement>& replacements) {
  if (replacements.empty()) return sql;
  MappedSql out;
  out.text.reserve(sql.text.size());
  out.origins.reserve(sql.origins.size());
  std::size_t byte = 0;
  std::size_t chr = 0;
  CharCursor origin_cursor(sql.text);
  for (const Replacement& r : replacements) {
    // A range may start where the last one ended, and may be empty, which makes it an insertion.
    if (r.start < byte || r.end < r.start || r.end > sql.text.size())
      internal_failure("replacements out of order or outside the text");
    chr += append_stretch(out, sql, byte, r.start, chr);
    // `mapped` wins over `text`. Its end origin is left out, because what follows brings its own.
    if (r.mapped != nullptr) {
      out.text += r.mapped->text;
      out.origins.insert(out.origins.end(), r.mapped->origins.begin(), r.mapped->origins.end() - 1);
    } else {
      // A cursor apart from chr is needed because origin_at may lie past r.start, as with the name
      // inside a reference call.
      std::size_t origin =
          r.origin_at == Replacement::kNoByte ? r.origin : sql.origins[origin_cursor.index_of(r.origin_at)];
      out.text += r.text;
      out.origins.insert(out.origins.end(), count_chars(r.text), origin);
    }
    // Replaced characters are not copied but still counted, so that chr stays the character index
    // of `byte`.
    chr += count_chars(std::string_view(sql.text).substr(r.start, r.end - r.start));
    byte = r.end;
  }
  append_stretch(out, sql, byte, sql.text.size(), chr);
  out.origins.push_back(sql.origins.back());
  return out;
}

}  // namespace vantrel::normalize
