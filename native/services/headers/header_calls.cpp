// Typed calls inside a header (hooks, inline SQL, relation calls) and the
// hook lists of `pre_hooks` and `post_hooks`.
#include "native/services/headers/header_parser_internal.h"

#include "sql/support/utf8.h"

namespace vantrel::headers {

// Reads hook calls, relation calls and hook lists at the shared parser cursor, giving a
// HeaderValue or an error message. When parse_hook_call or parse_relation_call starts, the caller
// has matched the name and consumed "("; the callee consumes the closing ")". Hook argument values
// go back through parse_header_value, so calls and ordinary values can nest. References to tokens
// are held across advance(), which relies on the token stream reserving enough room up front that
// its tokens never move.
bool is_hook_call_name(std::string_view name) { return name == "sql" || name == "python" || name == "inline_sql"; }

// The match is exact: a bare name such as ref before "(" goes to parse_named_group instead and
// becomes a mapping.
bool is_relation_call_name(std::string_view name) {
  return name == "__ref" || name == "__seed" || name == "__source";
}

namespace {

// False for empty text and for text of nothing but white space. decode_at moves pos past the
// character it reads, which is what ends the loop.
bool has_visible_char(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size())
    if (!is_header_white_space(utf8::decode_at(text, pos))) return true;
  return false;
}

// A name written between double quotes: the backslash escapes, so both the
// quote and the backslash itself are escaped, or a name ending in "\" would
// swallow the closing quote.
std::string escape_double_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    // For example, a"b becomes a\"b, and a lone backslash becomes two.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// sql('name', arg: value, ...) and python(...): every argument follows a
// comma and its name is followed by a colon, unlike the entries of a header.
Result<HeaderValue, HeaderError> parse_hook_arguments(HeaderParser& p, std::string_view name) {
  std::string call(name);
  const HeaderToken& hook = p.current();
  if (hook.kind != HeaderTokenKind::QuotedToken) return make_err(call + "(...) requires a quoted hook name");
  p.advance();
  if (!has_visible_char(hook.text)) return make_err(call + "(...) requires a non-empty hook name");
  // parse_hook_call has already sent inline_sql elsewhere, so a name other than sql means python
  // here.
  HeaderValue v(name == "sql" ? HeaderValueKind::SqlHookValue : HeaderValueKind::PythonHookValue, hook.text);
  NameSet names;
  while (true) {
    if (p.at_punct(')')) {
      p.advance();
      return v;
    }
    if (!p.at_punct(',')) return make_err(expected_punct_error(')', p.current()));
    p.advance();
    // One trailing comma is accepted, as in sql('audit', level: 2,), but a second comma in a row
    // reaches expect_header_key and fails with "expected key".
    if (p.at_punct(')')) {
      p.advance();
      return v;
    }
    VANTREL_ASSIGN_OR_RETURN(const HeaderToken* arg, expect_header_key(p));
    if (!names.insert(arg->text)) return make_err("duplicate hook argument '" + arg->text + "'");
    if (!p.at_punct(':')) return make_err(expected_punct_error(':', p.current()));
    p.advance();
    VANTREL_ASSIGN_OR_RETURN(HeaderValue value, parse_header_value(p, ValueFlags{}));
    // The argument name is copied, not moved, because `names` still holds a view of the token's
    // text.
    v.entries.push_back(HeaderEntry{arg->text, std::move(value)});
  }
}

Result<HeaderValue, HeaderError> parse_inline_sql(HeaderParser& p) {
  const HeaderToken& sql = p.current();
  if (sql.kind != HeaderTokenKind::QuotedToken) return make_err(HeaderError("inline_sql(...) requires a quoted SQL string"));
  p.advance();
  // Tested before ")" so that a further argument gets its own message; a trailing comma is refused
  // as well.
  if (p.at_punct(',')) return make_err(HeaderError("inline_sql(...) does not accept additional arguments"));
  if (!p.at_punct(')')) return make_err(expected_punct_error(')', p.current()));
  p.advance();
  return HeaderValue(HeaderValueKind::InlineSqlValue, sql.text);
}

std::string typed_hook_error(std::string_view key) {
  return std::string(key) + " entries must use typed inline_sql(...), sql(...), or python(...) hook syntax";
}

}  // namespace

Result<HeaderValue, HeaderError> parse_hook_call(HeaderParser& p, std::string_view name) {
  if (name == "inline_sql") return parse_inline_sql(p);
  return parse_hook_arguments(p, name);
}

// Rebuilds the call as text in one spelling: __ref('orders') and __ref("orders") both give
// __ref("orders"). The lexer has already removed the escapes from the token's text, so they are
// put back here.
Result<HeaderValue, HeaderError> parse_relation_call(HeaderParser& p, std::string_view name) {
  const HeaderToken& relation = p.current();
  // The token does not record its quote, so a single-quoted name is accepted too.
  if (relation.kind != HeaderTokenKind::QuotedToken)
    return make_err(std::string(name) + "(...) requires a double-quoted relation name");
  p.advance();
  if (!p.at_punct(')')) return make_err(expected_punct_error(')', p.current()));
  p.advance();
  std::string text(name);
  text += "(\"";
  text += escape_double_quoted(relation.text);
  text += "\")";
  return HeaderValue(HeaderValueKind::TextValue, std::move(text));
}

Result<HeaderValue, HeaderError> parse_hook_list(HeaderParser& p, std::string_view key) {
  if (!p.at_punct('[')) {
    return make_err(header_error_at(
        std::string(key) + " must be a list of typed inline_sql(...), sql(...), or python(...) hook entries",
        p.current().position));
  }
  p.advance();
  HeaderValue list(HeaderValueKind::ListValue);
  while (true) {
    const HeaderToken& t = p.current();
    if (p.at_punct(',')) {
      p.advance();
      continue;
    }
    if (p.at_punct(']')) {
      p.advance();
      return list;
    }
    if (t.kind == HeaderTokenKind::BareToken) {
      p.advance();
      // The cursor has moved on to what should be "(", while t still refers to the name before it.
      if (!p.at_punct('(') || !is_hook_call_name(t.text)) return make_err(typed_hook_error(key));
      p.advance();
      VANTREL_ASSIGN_OR_RETURN(HeaderValue hook, parse_hook_call(p, t.text));
      list.items.push_back(std::move(hook));
    } else if (t.kind == HeaderTokenKind::QuotedToken) {
      p.advance();
      // A plain quoted string is kept as a text entry, not as one of the hook kinds.
      list.items.push_back(HeaderValue(HeaderValueKind::TextValue, t.text));
    } else {
      // The end token lands here too, so an unclosed list fails instead of looping.
      return make_err(typed_hook_error(key));
    }
    if (p.at_punct(',')) p.advance();
  }
}

}  // namespace vantrel::headers
