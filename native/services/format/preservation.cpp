// The last safety net: the formatted text must carry the authored tokens in
// order (keyword case aside), every comment beside the same token, and every
// line break between adjacent string literals.
#include "native/services/format/format_internal.h"
#include "native/services/text_scan/token_texts.h"
#include "sql/core/error.h"
#include "sql/core/tokenize.h"

namespace vantrel::format {

namespace {
// Tokenizes the authored and the formatted text afresh and compares them in step: token count,
// token texts, comments, then breaks between string literals. The first difference ends the check
// with an error, so the only value ever returned is true. Case changes recorded by the layout
// stage are not taken on trust but tested against what the formatted text really holds.
const char* const kTokensChanged = "native formatter would change authored SQL tokens, not only layout";
}

Result<bool, std::string> verify_format_preserves_tokens(std::string_view authored, std::string_view formatted,
                                                         const varilex::Dialect& dialect,
                                                         const KeywordCaseChanges& changes) {
  auto a_tokens = varilex::tokenize_sql(dialect, authored);
  if (!a_tokens.ok()) return make_err(varilex::to_string(a_tokens.error()));
  auto f_tokens = varilex::tokenize_sql(dialect, formatted);
  if (!f_tokens.ok()) return make_err(varilex::to_string(f_tokens.error()));
  Chars a_chars = to_chars(authored), f_chars = to_chars(formatted);
  auto a_norm = tokenize_with_token_context(a_chars, a_tokens.value(), dialect);
  if (!a_norm.ok()) return make_err(std::move(a_norm.error()));
  auto f_norm = tokenize_with_token_context(f_chars, f_tokens.value(), dialect);
  if (!f_norm.ok()) return make_err(std::move(f_norm.error()));
  // Must come before the loop, which uses the authored index on the formatted list.
  if (a_norm.value().size() != f_norm.value().size()) return make_err(std::string(kTokensChanged));
  // The normalized texts have their keywords upper-cased, so the exception below needs the
  // spelling as written.
  auto a_raw = text_scan::token_source_texts(a_chars, a_tokens.value());
  if (!a_raw.ok()) return make_err(std::move(a_raw.error()));
  auto f_raw = text_scan::token_source_texts(f_chars, f_tokens.value());
  if (!f_raw.ok()) return make_err(std::move(f_raw.error()));
  for (std::size_t l = 0; l < a_norm.value().size(); ++l) {
    if (a_norm.value()[l] == f_norm.value()[l]) continue;
    auto it = changes.find(l);
    const std::string& f = f_raw.value()[l];
    // Accepts authored "date" against "DATE" when the entry for this token index holds "DATE" and
    // is keyword-typed. "Date" would fail, as it is not fully upper-case.
    bool accepted = it != changes.end() && it->second.keyword_typed && f == it->second.text && f == ascii_upper(f) &&
                    iequals(a_raw.value()[l], f);
    if (!accepted) return make_err(std::string(kTokensChanged));
  }
  // Compares each comment's text and next-token index. A comment may move to another line but not
  // past a token.
  if (comments_with_next_token(a_chars, a_tokens.value()) != comments_with_next_token(f_chars, f_tokens.value()))
    return make_err(std::string("native formatter could not preserve comment token attachments"));
  std::set<std::size_t> f_breaks = adjacent_string_literal_breaks(f_chars, f_tokens.value());
  // Indexes are comparable here because the token counts were found equal above.
  for (std::size_t i : adjacent_string_literal_breaks(a_chars, a_tokens.value()))
    if (!f_breaks.contains(i))
      return make_err(std::string("native formatter would join adjacent string literals across a line break"));
  return true;
}

}  // namespace vantrel::format
