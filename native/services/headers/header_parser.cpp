// Entries, values, lists and the keys that change how values are read.
#include "native/services/headers/header_parser.h"

#include "native/services/headers/header_parser_internal.h"
#include "sql/support/stack_growth.h"

namespace vantrel::headers {

// Turns the tokens of a header into entries and values by recursive descent over one shared
// cursor. parse_model_header checks the size, runs parse_tokens and then asks the token stream for
// a tokenizer error, which replaces the parser's result. parse_header_mapping reads keys and hands
// each to parse_entry_value, which picks a special reader or passes flags down through
// parse_header_value to the next mapping. Column spans are collected on the parser along the way
// and moved into the result at the end. Names and keys are held as views or references into the
// tokens, which must stay in place until parsing ends.
bool NameSet::insert(std::string_view name) {
  // A non-empty many_ marks that the switch has happened; from then on few_ stays empty and is not
  // consulted.
  if (!many_.empty()) return many_.insert(name).second;
  for (std::string_view seen : few_)
    if (seen == name) return false;
  few_.push_back(name);
  // The 17th distinct name triggers the move, so up to 16 are searched in place. Both containers
  // hold views, so the caller must keep the text alive and unchanged.
  if (few_.size() > kLinearLimit) {
    many_.insert(few_.begin(), few_.end());
    few_.clear();
  }
  return true;
}

// Gives, for example, "expected ')' at position 12", where the position is that of the token found
// instead.
std::string expected_punct_error(char expected, const HeaderToken& found) {
  return header_error_at(std::string("expected '") + expected + "'", found.position);
}

// Only a bare token can be a key; a quoted one is refused. The pointer stays valid after the
// advance because the stream reserves one slot per header byte plus one for the end token, so
// later tokens never cause a reallocation.
Result<const HeaderToken*, HeaderError> expect_header_key(HeaderParser& p) {
  const HeaderToken& t = p.current();
  if (t.kind != HeaderTokenKind::BareToken) return make_err(header_error_at("expected key", t.position));
  p.advance();
  return &t;
}

namespace {

bool is_hook_list_key(std::string_view key) { return key == "pre_hooks" || key == "post_hooks"; }

// `outside` inside a threshold level: a lower and an upper bound.
Result<HeaderValue, HeaderError> parse_outside_bounds(HeaderParser& p) {
  VANTREL_ASSIGN_OR_RETURN(HeaderValue lower, parse_header_value(p, ValueFlags{}));
  // Gives a missing upper bound its own message instead of "expected value". The bounds are
  // separated by blanks alone: "outside 1 5" gives the tuple 1, 5, while a comma between them is
  // not skipped and fails as a value.
  if (p.at_punct(')')) return make_err(HeaderError("outside threshold requires lower and upper values"));
  VANTREL_ASSIGN_OR_RETURN(HeaderValue upper, parse_header_value(p, ValueFlags{}));
  HeaderValue v(HeaderValueKind::TupleValue);
  v.items.push_back(std::move(lower));
  v.items.push_back(std::move(upper));
  return v;
}

// The `type` of a column: NAME(...) is gathered into one text whatever the
// blanks between its tokens; any other form is an ordinary value.
Result<HeaderValue, HeaderError> parse_sql_type(HeaderParser& p) {
  if (p.current().kind != HeaderTokenKind::BareToken || !HeaderParser::is_punct(p.next(), '('))
    return parse_header_value(p, ValueFlags{});
  const HeaderToken& name = p.current();
  std::string text = name.text + "(";
  p.advance();
  p.advance();
  // Counts the "(" already consumed. For decimal(10, 2) the loop appends "10", ",", "2" and ")",
  // reaches depth 0 and leaves "decimal(10,2)"; inner parentheses only raise and lower the depth.
  std::size_t depth = 1;
  while (depth > 0) {
    const HeaderToken& t = p.current();
    // Without this test the loop would never end on an unclosed type, since the cursor stays on
    // the end token. The error points at the type's name, not at the end of the header.
    if (t.kind == HeaderTokenKind::EndToken) return make_err(header_error_at("unterminated SQL type", name.position));
    if (t.kind == HeaderTokenKind::QuotedToken)
      return make_err(header_error_at("quoted SQL type parameters require the whole type to be quoted", t.position));
    if (HeaderParser::is_punct(t, '('))
      ++depth;
    else if (HeaderParser::is_punct(t, ')'))
      --depth;
    text += t.text;
    p.advance();
  }
  return HeaderValue(HeaderValueKind::TextValue, std::move(text));
}

// Chooses the reader from the key and the mapping it stands in. The flags are built afresh for
// each key, so a meaning reaches just the next mapping down. In "thresholds (warn (outside 1 5))",
// thresholds sets thresholds_group, which lets warn set threshold_level, which in turn makes
// outside read two bounds.
Result<HeaderValue, HeaderError> parse_entry_value(HeaderParser& p, const MappingContext& ctx, std::string_view key) {
  if (ctx.flags.threshold_level && key == "outside") return parse_outside_bounds(p);
  if (is_hook_list_key(key)) return parse_hook_list(p, key);
  if (ctx.flags.column_body && key == "type") return parse_sql_type(p);
  ValueFlags f;
  f.thresholds_group = key == "thresholds";
  f.threshold_level = ctx.flags.thresholds_group && (key == "warn" || key == "error");
  f.columns_group = key == "columns";
  // Nested `columns` keys still get columns_group, so their types are read the same way, but they
  // record no spans.
  f.top_level_columns = key == "columns" && !ctx.nested;
  // Inside a columns group each key is a column name, so the mapping below it is a column body,
  // where `type` is special.
  f.column_body = ctx.flags.columns_group;
  return parse_header_value(p, f);
}

// name(...) where name is no hook or relation call.
Result<HeaderValue, HeaderError> parse_named_group(HeaderParser& p, std::string_view name, const ValueFlags& flags) {
  // The entries sit directly in the constant value, and no flags are passed, so warn or outside
  // directly inside has no threshold meaning.
  if (name == "constant") {
    VANTREL_ASSIGN_OR_RETURN(auto entries, parse_header_mapping(p, MappingContext{true, ValueFlags{}}));
    HeaderValue v(HeaderValueKind::ConstantValue);
    v.entries = std::move(entries);
    return v;
  }
  // Only the threshold flags go through a named group; the column flags stop here. The result is a
  // mapping with one entry: foo(a 1) reads like (foo (a 1)).
  ValueFlags inner;
  inner.thresholds_group = flags.thresholds_group;
  inner.threshold_level = flags.threshold_level;
  VANTREL_ASSIGN_OR_RETURN(auto entries, parse_header_mapping(p, MappingContext{true, inner}));
  HeaderValue group(HeaderValueKind::MappingValue);
  group.entries = std::move(entries);
  HeaderValue v(HeaderValueKind::MappingValue);
  v.entries.push_back(HeaderEntry{std::string(name), std::move(group)});
  return v;
}

Result<HeaderValue, HeaderError> read_header_value(HeaderParser& p, const ValueFlags& flags) {
  const HeaderToken& t = p.current();
  switch (t.kind) {
    case HeaderTokenKind::BareToken:
      // Tested before the literals, so true(...) is a named group and not a boolean. The view of
      // the name outlives both advances because the token stays in the stream.
      if (HeaderParser::is_punct(p.next(), '(')) {
        std::string_view name = t.text;
        p.advance();
        p.advance();
        if (is_hook_call_name(name)) return parse_hook_call(p, name);
        if (is_relation_call_name(name)) return parse_relation_call(p, name);
        return parse_named_group(p, name, flags);
      }
      if (t.text == "true" || t.text == "false") {
        p.advance();
        return HeaderValue::boolean(t.text == "true");
      }
      if (t.text == "null") {
        p.advance();
        return HeaderValue(HeaderValueKind::NullValue);
      }
      // The text is moved out of the token, which is fine for a value but must not be done to a
      // key, since NameSet still views its text.
      return HeaderValue(HeaderValueKind::WordValue, p.take_text());
    case HeaderTokenKind::QuotedToken:
      return HeaderValue(HeaderValueKind::TextValue, p.take_text());
    case HeaderTokenKind::PunctToken:
      if (p.at_punct('(')) {
        p.advance();
        VANTREL_ASSIGN_OR_RETURN(auto entries, parse_header_mapping(p, MappingContext{true, flags}));
        HeaderValue v(HeaderValueKind::MappingValue);
        v.entries = std::move(entries);
        return v;
      }
      if (p.at_punct('[') || p.at_punct('{')) {
        bool list = p.at_punct('[');
        p.advance();
        VANTREL_ASSIGN_OR_RETURN(auto items, parse_header_list(p, list ? ']' : '}'));
        HeaderValue v(list ? HeaderValueKind::ListValue : HeaderValueKind::SetValue);
        v.items = std::move(items);
        return v;
      }
      break;
    case HeaderTokenKind::EndToken:
      break;
  }
  return make_err(header_error_at("expected value", t.position));
}

}  // namespace

Result<std::vector<HeaderEntry>, HeaderError> parse_header_mapping(HeaderParser& p, const MappingContext& ctx) {
  std::vector<HeaderEntry> entries;
  NameSet keys;
  while (true) {
    const HeaderToken& t = p.current();
    // A nested mapping consumes its own ")". If the header ends first, the end token reaches
    // expect_header_key and gives "expected key".
    if (ctx.nested ? HeaderParser::is_punct(t, ')') : t.kind == HeaderTokenKind::EndToken) {
      if (ctx.nested) p.advance();
      return entries;
    }
    // Commas are optional separators, so leading, repeated and trailing ones are all skipped.
    if (HeaderParser::is_punct(t, ',')) {
      p.advance();
      continue;
    }
    VANTREL_ASSIGN_OR_RETURN(const HeaderToken* key_token, expect_header_key(p));
    const std::string& key = key_token->text;
    if (!keys.insert(key)) return make_err("duplicate key '" + key + "'");
    if (p.at_punct(':')) {
      p.advance();
      return make_err("unexpected ':' after key '" + key + "'; use Vantrel syntax '" + key + " value'");
    }
    // Typical of an unquoted value with a blank: in "title my model", title takes my, then model
    // is read as a key with nothing after it.
    if ((ctx.nested && p.at_punct(')')) || p.current().kind == HeaderTokenKind::EndToken)
      return make_err("unexpected token '" + key + "' without a value; quote values with spaces");
    // Both flags hold just for the mapping that is the direct value of a top-level `columns` key,
    // so each key here is a column name. Position and length are in characters, not bytes.
    if (ctx.flags.top_level_columns && ctx.flags.columns_group)
      p.column_spans.push_back(ColumnSpan{key, key_token->position, count_chars(key)});
    VANTREL_ASSIGN_OR_RETURN(HeaderValue value, parse_entry_value(p, ctx, key));
    entries.push_back(HeaderEntry{key, std::move(value)});
    if (p.at_punct(',')) p.advance();
  }
}

// Every nesting level of a header passes through here, so this is where the
// recursion moves to a fresh stack segment when the current one runs low.
Result<HeaderValue, HeaderError> parse_header_value(HeaderParser& p, const ValueFlags& flags) {
  return with_stack_growth([&] { return read_header_value(p, flags); });
}

Result<std::vector<HeaderValue>, HeaderError> parse_header_list(HeaderParser& p, char closing) {
  std::vector<HeaderValue> items;
  while (true) {
    if (p.at_punct(closing)) {
      p.advance();
      return items;
    }
    if (p.at_punct(',')) {
      p.advance();
      continue;
    }
    // Items start with no flags, so a mapping inside a list does not inherit the meaning of the
    // key above it. A wrong closing bracket or the end token fails here with "expected value",
    // which also ends the loop.
    VANTREL_ASSIGN_OR_RETURN(HeaderValue v, parse_header_value(p, ValueFlags{}));
    items.push_back(std::move(v));
    if (p.at_punct(',')) p.advance();
  }
}

namespace {

Result<ModelHeader, std::string> parse_tokens(HeaderParser& p) {
  ModelHeader out;
  // A header with nothing but blanks and comments is valid and gives no entries.
  if (p.current().kind == HeaderTokenKind::EndToken) return out;
  VANTREL_ASSIGN_OR_RETURN(out.entries, parse_header_mapping(p, MappingContext{}));
  // The top level stops only at the end token; this guards that assumption.
  const HeaderToken& rest = p.current();
  if (rest.kind != HeaderTokenKind::EndToken)
    return make_err(header_error_at("unexpected token '" + rest.text + "'", rest.position));
  out.column_spans = std::move(p.column_spans);
  return out;
}

}  // namespace

Result<ModelHeader, std::string> parse_model_header(std::string_view header) {
  // Must come before the parser is built, because the token stream reserves room in proportion to
  // the header's size.
  if (auto too_large = check_header_size(header)) return make_err(std::move(*too_large));
  // The parser takes tokens as it goes and stops at its first error; a
  // tokenizer error anywhere in the header still comes first, as if the
  // whole header had been tokenized before parsing.
  HeaderParser p(header);
  Result<ModelHeader, std::string> parsed = parse_tokens(p);
  // Needed even when parsing succeeded: for "name x 'abc" the parser sees an end token after x and
  // returns one entry, yet the result is the unterminated string error at position 7.
  if (auto tokenizer_error = p.tokens.finish()) return make_err(std::move(*tokenizer_error));
  return parsed;
}

}  // namespace vantrel::headers
