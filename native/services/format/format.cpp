// One format request: parse, let the generator write every statement in its
// pretty form, carry the authored tokens and comments over onto that
// whitespace, then check that only layout changed and that a second layout
// changes nothing. Anything unsafe answers the SQL unchanged with a reason.
#include "native/services/format/format.h"

#include <algorithm>

#include "native/services/format/format_internal.h"
#include "native/services/format/printed_layout.h"
#include "native/services/format/syntax_masking.h"
#include "sql/core/error.h"
#include "sql/core/guard.h"
#include "sql/core/tokenize.h"
#include "sql/dialects/dialect_type.h"
#include "sql/generator/entries.h"
#include "sql/parser/core/entries.h"
#include "sql/parser/core/kept_text_entry.h"
#include "sql/support/json/record.h"
#include "sql/support/json/writer.h"
#include "sql/support/worker_pool.h"

namespace vantrel::format {

namespace {

// The library's default limits for every request; only the call nesting is
// the caller's, and unchecked when the request leaves it out.
varilex::ComplexityGuardOptions format_guard_options(const FormatRequest& request) {
  varilex::ComplexityGuardOptions o;
  o.max_function_call_depth = request.max_function_call_depth;
  return o;
}

// A parse error about a masked text, told about the authored SQL: its
// position is the authored token's and no placeholder name shows.
std::string authored_error(varilex::SqlError error, const MaskedSql& masked, Tokens tokens) {
  if (error.line != 0 && !tokens.empty()) {
    std::uint64_t at = masked.authored_offset(error.start, false);
    auto it = std::partition_point(tokens.begin(), tokens.end(),
                                   [&](const OwnedToken& t) { return t.span.start() < at; });
    const OwnedToken& t = it == tokens.end() ? tokens.back() : *it;
    error.line = t.span.line();
    error.column = t.span.column();
    error.start = t.span.start();
    error.end = t.span.end();
  }
  error.message = masked.unmask(std::move(error.message));
  return varilex::to_string(error);
}

// The authored start of the masked string literal a parse error stands on,
// if it stands on one.
std::optional<std::uint64_t> masked_string_at(const varilex::SqlError& error, const MaskedSql& masked, Tokens tokens) {
  if (error.line == 0) return std::nullopt;
  auto after = std::partition_point(masked.spans.begin(), masked.spans.end(),
                                    [&](const MaskedSpan& s) { return s.masked_start <= error.start; });
  if (after == masked.spans.begin()) return std::nullopt;
  const MaskedSpan& s = *std::prev(after);
  if (error.start >= s.masked_end) return std::nullopt;
  auto t = std::partition_point(tokens.begin(), tokens.end(), [&](const OwnedToken& o) { return o.span.start() < s.start; });
  if (t == tokens.end() || t->span.start() != s.start || t->span.end() != s.end) return std::nullopt;
  if (t->token_type != varilex::TokenType::String && t->token_type != varilex::TokenType::DollarString)
    return std::nullopt;
  return s.start;
}

constexpr std::size_t kMaxStringsKept = 8;

// The candidate without the comments the generator wrote back (those of the
// executable comments the parse saw, some respelled): the layout takes its
// whitespace from the candidate and its comments from the authored text,
// which keeps them where and as the author wrote them.
Result<std::string, std::string> without_comments(const std::string& candidate, const varilex::Dialect& dialect) {
  auto tokens = varilex::tokenize_sql(dialect, candidate);
  if (!tokens.ok()) return make_err("native formatter tokenization failed: " + varilex::to_string(tokens.error()));
  Chars text = to_chars(candidate);
  Chars out;
  std::uint64_t cursor = 0;
  for (const SourceComment& c : collect_gap_comments(text, tokens.value())) {
    auto blank = [](char32_t ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
    std::uint64_t start = c.start, end = c.end;
    while (start > cursor && blank(text[start - 1])) --start;
    while (end < text.size() && blank(text[end])) ++end;
    // The whitespace before it goes with it, unless it opened a line that
    // goes on after the comment: then the whitespace after it goes.
    bool line_opened = std::find(text.begin() + static_cast<std::ptrdiff_t>(start),
                                 text.begin() + static_cast<std::ptrdiff_t>(c.start), U'\n') !=
                       text.begin() + static_cast<std::ptrdiff_t>(c.start);
    bool goes_on = end < text.size() && text[end] != ';' && text[end] != ',' && text[end] != ')';
    if (line_opened && goes_on) {
      start = c.start;
    } else {
      end = c.end;
    }
    out.append(text, cursor, start - cursor);
    cursor = end;
  }
  out.append(text, cursor, text.size() - cursor);
  return to_utf8(out);
}

// The authored token ranges (first, last) of the stretches the parser kept
// as written text: formatted, they stay as the author wrote them.
KeptRanges kept_token_ranges(const MaskedSql& masked, std::vector<std::pair<std::uint64_t, std::uint64_t>> kept,
                             Tokens tokens) {
  for (auto& [start, end] : kept) {
    start = masked.authored_offset(start, false);
    end = masked.authored_offset(end, true);
  }
  std::sort(kept.begin(), kept.end());
  KeptRanges out;
  for (std::size_t k = 0; k < kept.size();) {
    // Overlapping and nested stretches as one.
    std::uint64_t start = kept[k].first, end = kept[k].second;
    for (++k; k < kept.size() && kept[k].first < end; ++k) end = std::max(end, kept[k].second);
    auto first = std::partition_point(tokens.begin(), tokens.end(),
                                      [&](const OwnedToken& t) { return t.span.start() < start; });
    auto past = std::partition_point(first, tokens.end(), [&](const OwnedToken& t) { return t.span.end() <= end; });
    if (past - first >= 2) {
      auto at = [&](auto it) { return static_cast<std::size_t>(it - tokens.begin()); };
      out.push_back({at(first), at(past) - 1});
    }
  }
  return out;
}

Result<std::string, std::string> generate_statements(const varilex::Statements& trees,
                                                     const varilex::Dialect& dialect) {
  std::string out;
  for (std::size_t i = 0; i < trees.size(); ++i) {
    auto text = varilex::generate_sql_pretty(dialect, trees[i]);
    if (!text.ok()) return make_err(varilex::to_string(text.error()));
    if (i > 0) out += ";\n";
    out += text.value();
  }
  return out;
}

// The token layout, then the printed layout on its text. The width map counts
// only when a line width is given.
Result<LaidOut, std::string> layout_sql(const varilex::Dialect& dialect, const FormatRequest& request,
                                        const Chars& text, Tokens tokens, const std::vector<SourceComment>& comments,
                                        std::string_view candidate, const KeptRanges& kept) {
  auto laid = layout_authored_tokens(text, tokens, comments, candidate, dialect, kept);
  if (!laid.ok()) return make_err(std::move(laid.error()));
  const WidthMap* widths = request.line_width ? &request.token_widths : nullptr;
  auto printed = print_layout(laid.value().text, dialect, widths, request.line_width, kept);
  if (!printed.ok()) return make_err(std::move(printed.error()));
  laid.value().text = std::move(printed.value());
  return laid;
}

Result<FormatResponse, std::string> format_sql(const FormatRequest& request) {
  if (request.version != 1)
    return make_err("unsupported native format request version " + std::to_string(request.version) +
                    "; expected 1");
  auto dialect_type = varilex::parse_dialect_type(request.dialect);
  if (!dialect_type.ok()) return make_err(varilex::to_string(dialect_type.error()));
  varilex::Dialect dialect = varilex::dialect_from_type(dialect_type.value());
  varilex::ComplexityGuardOptions guard = format_guard_options(request);
  // The input limit first: the tokens, the characters and the layouts of a
  // huge text would take many times its size before the parse refused it.
  if (auto size = varilex::check_input_size(request.sql, guard); !size.ok())
    return make_err(varilex::to_string(size.error()));

  auto tokens = varilex::tokenize_sql(dialect, request.sql);
  if (!tokens.ok()) return make_err("native formatter tokenization failed: " + varilex::to_string(tokens.error()));
  FormatResponse response;
  response.formatted = true;
  if (tokens.value().empty()) {
    response.sql = request.sql;
    return response;
  }
  Chars authored = to_chars(request.sql);
  std::vector<SourceComment> comments = collect_gap_comments(authored, tokens.value());
  // TiDB's executable comments (/*T! SHARD_ROW_ID_BITS = 4 */) are SQL its
  // parser reads: they stay for the parse (and are laid out as written).
  std::vector<SourceComment> blanked_comments;
  for (const SourceComment& c : comments)
    if (dialect_type.value() != varilex::DialectType::TiDB || !c.text.starts_with("/*T!"))
      blanked_comments.push_back(c);
  Chars blanked = blank_comments(authored, blanked_comments);

  // The first parse only checks the SQL as written (CTE macros aside).
  auto first_mask = mask_formatter_syntax(blanked, tokens.value(), {}, false);
  if (!first_mask.ok()) return make_err(std::move(first_mask.error()));
  if (auto check = varilex::parse_sql_with_options(dialect, first_mask.value().text, guard); !check.ok())
    return make_err("native formatter could not parse SQL: " +
                    authored_error(std::move(check.error()), first_mask.value(), tokens.value()));
  std::vector<OwnedToken> kept_tokens = drop_separator_tokens(tokens.value());
  for (const OwnedToken& t : kept_tokens)
    if (t.span.start() > t.span.end() || t.span.end() > blanked.size())
      return make_err(std::string("native formatter could not safely restore literal or cast spelling"));
  // A string the parser checks by its value (TTL_ENABLE = 'OFF') cannot
  // stand behind a placeholder: the parse is tried again with it as written.
  // A few such strings at most; past them the text is refused (safe).
  std::set<std::uint64_t> strings_kept;
  std::vector<std::pair<std::size_t, std::size_t>> cast_types = cast_type_ranges(kept_tokens, blanked);
  std::optional<MaskedSql> masked;
  std::optional<varilex::Statements> trees;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> kept_text;
  while (!trees) {
    auto mask = mask_formatter_syntax(blanked, kept_tokens, cast_types, true, strings_kept);
    if (!mask.ok()) return make_err(std::move(mask.error()));
    masked = std::move(mask.value());
    kept_text.clear();
    auto parsed = varilex::parse_sql_noting_kept_text(dialect, masked->text, guard, kept_text);
    if (parsed.ok()) {
      trees = std::move(parsed.value());
      break;
    }
    std::optional<std::uint64_t> value = masked_string_at(parsed.error(), *masked, kept_tokens);
    if (!value || strings_kept.size() >= kMaxStringsKept || !strings_kept.insert(*value).second)
      return make_err(authored_error(std::move(parsed.error()), *masked, tokens.value()));
  }
  auto generated = generate_statements(*trees, dialect);
  if (!generated.ok()) return make_err(masked->unmask(std::move(generated.error())));
  KeptRanges kept = kept_token_ranges(*masked, std::move(kept_text), tokens.value());
  auto restored = restore_formatter_syntax(*masked, generated.value(), dialect);
  if (!restored.ok()) return make_err(std::move(restored.error()));
  auto candidate = place_cte_macro_lines(std::move(restored.value()), dialect);
  if (!candidate.ok()) return make_err(std::move(candidate.error()));

  if (blanked_comments.size() != comments.size()) {
    auto without = without_comments(candidate.value(), dialect);
    if (!without.ok()) return make_err(std::move(without.error()));
    candidate.value() = std::move(without.value());
  }

  auto laid = layout_sql(dialect, request, authored, tokens.value(), comments, candidate.value(), kept);
  if (!laid.ok()) return make_err(std::move(laid.error()));
  std::string& output = laid.value().text;
  auto preserved = verify_format_preserves_tokens(request.sql, output, dialect, laid.value().case_changes);
  if (!preserved.ok()) return make_err(std::move(preserved.error()));

  auto out_tokens = varilex::tokenize_sql(dialect, output);
  if (!out_tokens.ok())
    return make_err("native formatter tokenization failed: " + varilex::to_string(out_tokens.error()));
  if (!out_tokens.value().empty()) {
    Chars out_chars = to_chars(output);
    auto again = layout_sql(dialect, request, out_chars, out_tokens.value(),
                            collect_gap_comments(out_chars, out_tokens.value()), candidate.value(), kept);
    if (!again.ok()) return make_err(std::move(again.error()));
    if (again.value().text != output) return make_err(std::string("native formatter output is not idempotent"));
  }
  response.changed = output != request.sql;
  response.sql = std::move(output);
  return response;
}

}  // namespace

FormatResponse format_request(const FormatRequest& request) {
  auto result = format_sql(request);
  if (result.ok()) return std::move(result.value());
  FormatResponse refused;
  refused.sql = request.sql;
  refused.reason = std::move(result.error());
  return refused;
}

Result<std::string, std::string> format_sql_json_impl(std::string_view request_json) {
  auto request = read_format_request(request_json);
  if (!request.ok()) return make_err(std::move(request.error()));
  return format_response_json(format_request(request.value()));
}

Result<std::string, std::string> format_sql_batch_json_impl(std::string_view request_json) {
  auto requests = json::read_record<std::vector<FormatRequest>>(request_json);
  if (!requests.ok()) return make_err(std::move(requests.error()));
  const std::vector<FormatRequest>& items = requests.value();
  if (items.empty()) return std::string("[]");
  // Every element answers for itself: a refusal is that element's response.
  auto answers = parallel_map<std::string, std::string>(
      items.size(), [&](std::size_t i) -> Result<std::string, std::string> {
        return format_response_json(format_request(items[i]));
      });
  if (!answers.ok()) return make_err(std::move(answers.error()));
  return json::join_json_array(answers.value());
}

}  // namespace vantrel::format
