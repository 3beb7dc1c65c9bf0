// String functions: TRIM, SPLIT, REPEAT, OVERLAY, REPLACE, POSITION, SUBSTRING,
// CHAR, CONCAT_WS, SPLIT_PART, TRANSLATE, encodings (base64, hex, ENCODE,
// ENCRYPT, DECRYPT, COMPRESS), similarity, number formatting, URL and IP
// parsing.
#include <string>
#include <string_view>

#include "sql/ast/records.h"
#include "sql/ast/wrappers.h"
#include "sql/generator/call_writer.h"
#include "sql/generator/calls.h"
#include "sql/generator/expression_routines.h"
#include "sql/generator/functions/functions.h"
#include "sql/generator/generated/writers.h"
#include "sql/generator/identifiers.h"
#include "sql/generator/items.h"
#include "sql/generator/output.h"
#include "sql/generator/strings.h"
#include "sql/generator/writer_support.h"
#include "sql/generator/writers_internal.h"
#include "sql/support/ascii.h"
#include "sql/support/utf8.h"

namespace varilex {

namespace {

using D = DialectType;

}  // namespace

// Chooses between three forms: LTRIM(s) or RTRIM(s), the standard TRIM(LEADING 'x' FROM s), and
// the comma form TRIM(s, 'x'). The choice depends on the syntax that was read, on the target, and
// on which of the side and the characters are given.
GenStatus generate_trim(Generator& g, const ast::TrimFunc& t) {
  using P = ast::TrimPosition;
  // A trim of one side with no characters has a function of its own, so TRIM(LEADING FROM s)
  // becomes LTRIM(s), whatever the target.
  if (!t.characters.has_value() && t.position_explicit && t.position != P::Both)
    return generate_single_argument_call(g, t.position == P::Leading ? "LTRIM" : "RTRIM", t.this_);
  write_keyword(g, "TRIM");
  g.write('(');
  // In Hive, Spark, ClickHouse and Databricks the characters to trim are named before FROM, so
  // their presence forces the standard form even if the source used commas.
  bool standard = t.sql_standard_syntax ||
                  (t.characters.has_value() && targets_any(g, {D::Hive, D::Spark, D::ClickHouse, D::Databricks}));
  // BOTH is what TRIM does by default, so TRIM(BOTH FROM s) is shortened to TRIM(s).
  if (!t.characters.has_value() && t.position_explicit && t.position == P::Both) standard = false;
  if (standard) {
    if (t.position_explicit) {
      // The table is indexed by the value of TrimPosition, so its order must follow the enum:
      // both, leading, trailing. Changing the order of either alone would trim the wrong side
      // without any error.
      static constexpr const char* kSides[] = {"BOTH ", "LEADING ", "TRAILING "};
      write_keyword(g, kSides[static_cast<std::size_t>(t.position)]);
    }
    // The characters come before the string in this form and after it in the comma form below:
    // TRIM('x' FROM s) against TRIM(s, 'x').
    if (t.characters.has_value()) {
      VANTREL_TRY(generate_subexpression(g, *t.characters));
      g.write(' ');
    }
    write_keyword(g, "FROM ");
    VANTREL_TRY(generate_subexpression(g, t.this_));
  } else {
    VANTREL_TRY(generate_subexpression(g, t.this_));
    if (t.characters.has_value()) {
      g.write(", ");
      VANTREL_TRY(generate_subexpression(g, *t.characters));
    }
    // A single side gets this far only with characters, as without them LTRIM or RTRIM has already
    // been returned. TRIM(s, 'x') trims both ends, so the side would be lost silently if it were
    // not reported.
    if (t.position_explicit && t.position != P::Both)
      VANTREL_TRY(report_unsupported(g, "TRIM(string, characters) cannot name the side that is trimmed"));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_split(Generator& g, const ast::SplitFunc& f) {
  return generate_named_function_call(g, "SPLIT", f.this_, f.delimiter);
}

GenStatus generate_repeat(Generator& g, const ast::RepeatFunc& f) {
  return generate_named_function_call(g, "REPEAT", f.this_, f.times);
}

GenStatus generate_replace(Generator& g, const ast::ReplaceFunc& f) {
  CallWriter call(g, "REPLACE");
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.old));
  VANTREL_TRY(call.arg(f.new_));
  return call.close();
}

// Keywords separate the parts: OVERLAY('abcdef' PLACING 'XY' FROM 2 FOR 3) replaces bcd and gives
// aXYef.
GenStatus generate_overlay(Generator& g, const ast::OverlayFunc& f) {
  write_keyword(g, "OVERLAY");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  write_keyword(g, " PLACING ");
  VANTREL_TRY(generate_subexpression(g, f.replacement));
  write_keyword(g, " FROM ");
  VANTREL_TRY(generate_subexpression(g, f.from));
  // Without FOR the replaced stretch is as long as the replacement: in the same example only bc
  // goes, which gives aXYdef. An absent length must therefore stay absent.
  if (f.length.has_value()) {
    write_keyword(g, " FOR ");
    VANTREL_TRY(generate_subexpression(g, *f.length));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_position(Generator& g, const ast::PositionFunc& f) {
  write_keyword(g, "POSITION");
  g.write('(');
  // ClickHouse takes the string first and then the part looked for, separated by a comma; the IN
  // form has them the other way round.
  if (g.targets(D::ClickHouse)) {
    VANTREL_TRY(generate_subexpression(g, f.string));
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, f.substring));
  } else {
    VANTREL_TRY(generate_subexpression(g, f.substring));
    write_keyword(g, " IN ");
    VANTREL_TRY(generate_subexpression(g, f.string));
  }
  // The start follows after a comma in both forms.
  if (f.start.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.start));
  }
  g.write(')');
  return gen_ok();
}

namespace {

// PostgreSQL's grammar and Redshift count a start below 1 as places before
// the first character; the others count a negative start from the end.
bool counts_negative_start_from_end(DialectType d) {
  // Asked of the dialect the query was read in, not of the target. A start of -3 in 'hello' means
  // 'llo' where counting is from the end; in PostgreSQL it lies before the text, and with no
  // length the whole of 'hello' comes back. A dialect that is not listed here is taken to count
  // from the end.
  return d != kNoDialect && d != D::PostgreSQL && d != D::Materialize && d != D::RisingWave &&
         d != D::CockroachDB && d != D::Redshift && d != D::TSQL && d != D::Fabric && d != D::Generic;
}

// The digits of a start written as a negative integer literal (-3).
const std::string* negative_start_digits(const Expression& start) {
  const Expression& e = ast::unwrap_annotated(start);
  // Only a negated literal qualifies. The sign of a column or a calculation is not known here, so
  // nullptr is returned and the caller writes the start unchanged.
  if (!e.is(ExpressionKind::Neg)) return nullptr;
  const std::string* digits = expr_detail::number_literal_text(e.as<ast::UnaryOp>().this_);
  // The digits are later written into an integer calculation, so a text such as 2.5 is turned
  // down.
  if (digits == nullptr || digits->empty() || digits->find_first_not_of("0123456789") != std::string::npos)
    return nullptr;
  // The text comes back without its sign: for -3 it is 3.
  return digits;
}

}  // namespace

GenStatus generate_substring(Generator& g, const ast::SubstringFunc& f) {
  // substringUTF8 takes its start and length in characters, where ClickHouse's substring takes
  // bytes. An absent length is passed as nullptr, which write_case_sensitive_call leaves out.
  if (clickhouse_characters(g))
    return write_case_sensitive_call(g, "substringUTF8", {&f.this_, &f.start, f.length ? &*f.length : nullptr});
  write_keyword(g, targets_any(g, {D::Trino, D::Presto, D::Oracle, D::Athena}) ? "SUBSTR" : "SUBSTRING");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  // The form that was read is kept unless the target settles the matter: the targets listed next
  // get commas, and PostgreSQL gets FROM and FOR.
  bool from_for = f.from_for_syntax;
  // SQLite reads no FROM ... FOR inside the call.
  if (targets_any(g, {D::Hive, D::Spark, D::TSQL, D::Databricks, D::Fabric, D::SQLite})) from_for = false;
  if (g.targets(D::PostgreSQL)) from_for = true;
  // The separator depends on the form: SUBSTRING(s FROM 2) against SUBSTRING(s, 2).
  g.write(from_for ? " " : ", ");
  if (from_for) write_keyword(g, "FROM ");
  const std::string* from_end = negative_start_digits(f.start);
  // The rewrite needs both sides to differ: a source that counts from the end and a target that
  // does not. A query read in PostgreSQL and written for it keeps its -3.
  if (from_end != nullptr && counts_negative_start_from_end(g.config().source_dialect) &&
      targets_any(g, {D::PostgreSQL, D::Materialize, D::RisingWave, D::CockroachDB, D::Redshift})) {
    // -n is the n-th character from the end: LENGTH(s) - n + 1, which
    // counts places before the first character as the source does when n
    // exceeds the length.
    write_function_name(g, "LENGTH");
    g.write('(');
    // The text is written a second time, inside LENGTH: SUBSTRING(s, -3) becomes SUBSTRING(s FROM
    // LENGTH(s) - 3 + 1), which for 'hello' starts at 5 - 3 + 1 = 3 and gives 'llo'.
    VANTREL_TRY(generate_subexpression(g, f.this_));
    g.write(") - ");
    g.write(*from_end);
    g.write(" + 1");
  } else {
    VANTREL_TRY(generate_subexpression(g, f.start));
  }
  if (f.length.has_value()) {
    // The length must follow the same form as the start, as FROM and a comma do not mix in one
    // call.
    if (from_for) {
      write_keyword(g, " FOR ");
    } else {
      g.write(", ");
    }
    VANTREL_TRY(generate_subexpression(g, *f.length));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_char_func(Generator& g, const ast::CharFunc& f) {
  // A stored name stands only while it is one word.
  std::string_view name = "CHAR";
  if (f.name.has_value() && is_plain_identifier(*f.name)) name = *f.name;
  CallWriter call(g, name);
  VANTREL_TRY(call.args(f.args));
  if (f.charset.has_value()) {
    // USING follows the last argument inside the parentheses and without a comma, as in CHAR(65
    // USING utf8mb4), so it is written straight to the output before the call is closed.
    write_keyword(g, " USING ");
    write_stored_name(g, *f.charset);
  }
  return call.close();
}

// The separator is the first argument, before the values it joins: CONCAT_WS('-', a, b).
GenStatus generate_concat_ws(Generator& g, const ast::ConcatWs& f) {
  CallWriter call(g, "CONCAT_WS");
  VANTREL_TRY(call.arg(f.separator));
  VANTREL_TRY(call.args(f.expressions));
  return call.close();
}

}  // namespace varilex

// ---- position of a substring -------------------------------------------------

namespace varilex {

namespace {

// An argument the target's function has no place for: the call is still
// written without it, and the loss is reported.
GenStatus report_dropped_argument(Generator& g, std::string_view function, std::string_view argument,
                                  const std::optional<Expression>& value) {
  // An absent value is no loss, so callers can make this call without testing first.
  if (!value.has_value()) return gen_ok();
  std::string message(function);
  message += ": the ";
  message += argument;
  message += " argument is not supported for this dialect";
  return report_unsupported(g, message);
}

}  // namespace

// The order of the arguments depends on the function: POSITION(sub IN s), LOCATE and CHARINDEX
// name the part looked for first, STRPOS and INSTR name the string first. Swapping them would
// still give valid SQL, but search for the wrong text.
GenStatus generate_str_position(Generator& g, const ast::StrPosition& p) {
  if (targets_any(g, {D::PostgreSQL, D::Redshift, D::Materialize, D::RisingWave})) {
    write_keyword(g, "POSITION(");
    if (p.substr.has_value()) {
      VANTREL_TRY(generate_subexpression(g, *p.substr));
      g.write(" IN ");
    }
    VANTREL_TRY(generate_subexpression(g, p.this_));
    g.write(')');
    // The reports come after the closing parenthesis, so the text is a whole call by the time a
    // loss is reported.
    VANTREL_TRY(report_dropped_argument(g, "POSITION", "start position", p.position));
    return report_dropped_argument(g, "POSITION", "occurrence", p.occurrence);
  }
  // Within this group only the name differs: LOCATE and CHARINDEX take the same three arguments in
  // the same order, and neither has a place for an occurrence.
  const bool locate = targets_any(g, {D::MySQL, D::Hive, D::Spark, D::Databricks, D::Doris, D::StarRocks, D::SingleStore});
  const bool charindex = targets_any(g, {D::Snowflake, D::TSQL, D::Fabric});
  if (locate || charindex) {
    const std::string_view name = locate ? "LOCATE" : "CHARINDEX";
    CallWriter call(g, name);
    VANTREL_TRY(call.arg(p.substr));
    VANTREL_TRY(call.arg(p.this_));
    VANTREL_TRY(call.arg(p.position));
    // The call is closed here and not in the return, since the report about the occurrence still
    // has to follow.
    VANTREL_TRY(call.close());
    return report_dropped_argument(g, name, "occurrence", p.occurrence);
  }
  // positionUTF8 counts characters: the a in 'éa' is at 2, where a count of bytes gives 3.
  if (clickhouse_characters(g) && p.substr.has_value() && !p.occurrence.has_value())
    return write_case_sensitive_call(g, "positionUTF8", {&p.this_, &*p.substr, p.position ? &*p.position : nullptr});
  const bool instr = targets_any(g, {D::BigQuery, D::SQLite, D::Oracle, D::Teradata});
  CallWriter call(g, instr ? "INSTR" : (g.targets(D::ClickHouse) ? "POSITION" : "STRPOS"));
  VANTREL_TRY(call.arg(p.this_));
  VANTREL_TRY(call.arg(p.substr));
  if (instr && p.occurrence.has_value() && !p.position.has_value()) {
    // INSTR has the start before the occurrence, so an occurrence alone needs the start filled in:
    // INSTR(s, 'a', 1, 2) finds the second a. Searching from 1 is the default, so nothing else
    // changes; without it the 2 would be read as the start.
    call.raw_arg("1");
  } else {
    VANTREL_TRY(call.arg(p.position));
  }
  VANTREL_TRY(call.arg(p.occurrence));
  return call.close();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// DECRYPT, COMPRESS, HEX_ENCODE, TO_BINARY and DECRYPT_RAW.

namespace varilex {

// The optional parts are listed in the order of the call and match those of generate_encrypt, so a
// pair of calls keeps its arguments in the same places.
GenStatus generate_decrypt(Generator& g, const ast::Decrypt& d) {
  CallWriter call(g, "DECRYPT");
  VANTREL_TRY(call.arg(d.this_));
  VANTREL_TRY(call.optional_args({&d.passphrase, &d.aad, &d.encryption_method}));
  return call.close();
}

// The raw form takes a key and an iv as two arguments where DECRYPT has one passphrase.
GenStatus generate_decrypt_raw(Generator& g, const ast::DecryptRaw& d) {
  CallWriter call(g, "DECRYPT_RAW");
  VANTREL_TRY(call.arg(d.this_));
  VANTREL_TRY(call.optional_args({&d.key, &d.iv, &d.aad, &d.encryption_method}));
  return call.close();
}

GenStatus generate_compress(Generator& g, const ast::Compress& c) {
  CallWriter call(g, "COMPRESS");
  VANTREL_TRY(call.arg(c.this_));
  // The method is held as text and not as an expression, so it goes out as a string argument.
  if (c.method.has_value()) call.string_arg(*c.method);
  return call.close();
}

GenStatus generate_hex_encode(Generator& g, const ast::HexEncode& h) {
  VANTREL_TRY(generate_single_argument_call(g, "HEX_ENCODE", h.this_));
  // The call is already complete here; the letter case is left out of it and the loss reported.
  if (h.case_.has_value()) return report_unsupported(g, "HEX_ENCODE: the letter case argument is not written");
  return gen_ok();
}

GenStatus generate_to_binary(Generator& g, const ast::ToBinary& t) {
  CallWriter call(g, "TO_BINARY");
  VANTREL_TRY(call.arg(t.this_));
  // As with the method of COMPRESS, the format is plain text on the node and becomes a string
  // argument.
  if (t.format.has_value()) call.string_arg(*t.format);
  return call.close();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Base64 encoding and decoding and DECOMPRESS.

namespace varilex {

namespace {

using expr_detail::generate_call;
using expr_detail::opt;

// One body serves both decompression records: a type used with it needs only this_ and a method.
// The method is not optional here, so the second argument is written in each call.
template <class R>
GenStatus write_decompress(Generator& g, const R& f) {
  write_keyword(g, "DECOMPRESS");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  write_string_literal(g, f.method);
  g.write(')');
  return gen_ok();
}

}  // namespace

GenStatus generate_base64_encode(Generator& g, const ast::Base64Encode& f) {
  // The line length comes before the alphabet; the decoding functions below have no line length
  // and take the alphabet as their second argument.
  return generate_call(g, "BASE64_ENCODE", {&f.this_, opt(f.max_line_length), opt(f.alphabet)});
}

GenStatus generate_base64_decode_binary(Generator& g, const ast::Base64DecodeBinary& f) {
  return generate_call(g, "BASE64_DECODE_BINARY", {&f.this_, opt(f.alphabet)});
}

GenStatus generate_base64_decode_string(Generator& g, const ast::Base64DecodeString& f) {
  return generate_call(g, "BASE64_DECODE_STRING", {&f.this_, opt(f.alphabet)});
}

// The TRY_ forms give NULL for input that can't be decoded, where the plain forms raise an error.
// The name must therefore be kept and not shortened.
GenStatus generate_try_base64_decode_binary(Generator& g, const ast::TryBase64DecodeBinary& f) {
  return generate_call(g, "TRY_BASE64_DECODE_BINARY", {&f.this_, opt(f.alphabet)});
}

GenStatus generate_try_base64_decode_string(Generator& g, const ast::TryBase64DecodeString& f) {
  return generate_call(g, "TRY_BASE64_DECODE_STRING", {&f.this_, opt(f.alphabet)});
}

GenStatus generate_decompress(Generator& g, const ast::DecompressBinary& f) { return write_decompress(g, f); }
GenStatus generate_decompress(Generator& g, const ast::DecompressString& f) { return write_decompress(g, f); }

GenStatus generate_parse_ip(Generator& g, const ast::ParseIp& p) {
  CallWriter call(g, "PARSE_IP");
  VANTREL_TRY(call.arg(p.this_));
  VANTREL_TRY(call.optional_args({&p.type_, &p.permissive}));
  return call.close();
}

GenStatus generate_parse_url(Generator& g, const ast::ParseUrl& p) {
  CallWriter call(g, "PARSE_URL");
  VANTREL_TRY(call.arg(p.this_));
  // The key picks one parameter out of a query string, so it comes after the part to extract:
  // PARSE_URL(u, 'QUERY', 'id').
  VANTREL_TRY(call.optional_args({&p.part_to_extract, &p.key, &p.permissive}));
  return call.close();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// Series generation (with the Trino week step), distances and similarity,
// fingerprints, compact arrays, STRING_TO_ARRAY, TRANSLATE ... USING and the
// approximate aggregates of this family.

namespace varilex {

namespace {

using K = ExpressionKind;
using expr_detail::generate_call;
using expr_detail::generate_call_with_list;
using expr_detail::opt;

}  // namespace

GenStatus generate_jarowinkler_similarity(Generator& g, const ast::JarowinklerSimilarity& f) {
  return generate_call(g, "JAROWINKLER_SIMILARITY", {&f.this_, &f.expression});
}

GenStatus generate_string_to_array(Generator& g, const ast::StringToArray& f) {
  // The third argument is the text to be read as NULL: in PostgreSQL STRING_TO_ARRAY('a,b', ',',
  // 'b') gives a and NULL.
  return generate_call(g, "STRING_TO_ARRAY", {&f.this_, opt(f.expression), opt(f.null)});
}

// This is the conversion between character sets, TRANSLATE(s USING name), and not the replacement
// of single characters that generate_translate writes under the same name.
GenStatus generate_translate_characters(Generator& g, const ast::TranslateCharacters& f) {
  write_keyword(g, "TRANSLATE");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  write_keyword(g, " USING ");
  VANTREL_TRY(generate_subexpression(g, f.expression));
  if (f.with_error.has_value()) write_keyword(g, " WITH ERROR");
  g.write(')');
  return gen_ok();
}

}  // namespace varilex

// ----------------------------------------------------------------------------
// OPERATOR(...), ||, the argument and sketch aggregates, BOOLAND/BOOLOR,
// GROUPING, lists, APPLY, COLUMNS, encryption and the optional-argument
// functions of that family.

namespace varilex {

namespace {

using K = ExpressionKind;

// ARG_MAX(x, y) gives the x of the row with the greatest y, so the value comes before the one it
// is ranked by. The count is the last argument and, in DuckDB for example, asks for that many
// values.
template <class R>
GenStatus write_arg_extreme(Generator& g, std::string_view name, const R& f) {
  CallWriter call(g, name);
  VANTREL_TRY(call.arg(f.this_));
  VANTREL_TRY(call.arg(f.expression));
  VANTREL_TRY(call.arg(f.count));
  return call.close();
}

// ((a) AND (b)): each operand keeps its own grouping.
template <class R>
GenStatus write_boolean_pair(Generator& g, std::string_view connective, const R& f) {
  // The outer parentheses keep the pair whole where it stands in a larger expression: NOT applied
  // to it gives NOT ((a) AND (b)) and not (NOT a) AND b.
  g.write("((");
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(") ");
  write_keyword(g, connective);
  g.write(" (");
  VANTREL_TRY(generate_subexpression(g, f.expression));
  g.write("))");
  return gen_ok();
}

}  // namespace

GenStatus generate_arg_max(Generator& g, const ast::ArgMax& f) { return write_arg_extreme(g, "ARG_MAX", f); }
GenStatus generate_arg_min(Generator& g, const ast::ArgMin& f) { return write_arg_extreme(g, "ARG_MIN", f); }
GenStatus generate_hash_agg(Generator& g, const ast::HashAgg& f) { return write_head_and_list(g, "HASH_AGG", f); }
GenStatus generate_minhash(Generator& g, const ast::Minhash& f) { return write_head_and_list(g, "MINHASH", f); }
GenStatus generate_hll(Generator& g, const ast::Hll& f) { return write_head_and_list(g, "HLL", f); }
GenStatus generate_elt(Generator& g, const ast::Elt& f) { return write_head_and_list(g, "ELT", f); }
// BOOLAND and BOOLOR are written as operators, so the target needs no functions of these names.
GenStatus generate_booland(Generator& g, const ast::Booland& f) { return write_boolean_pair(g, "AND", f); }
GenStatus generate_boolor(Generator& g, const ast::Boolor& f) { return write_boolean_pair(g, "OR", f); }

GenStatus generate_encode(Generator& g, const ast::Encode& e) {
  CallWriter call(g, "ENCODE");
  VANTREL_TRY(call.arg(e.this_));
  VANTREL_TRY(call.arg(e.charset));
  return call.close();
}

GenStatus generate_encrypt(Generator& g, const ast::Encrypt& e) {
  CallWriter call(g, "ENCRYPT");
  VANTREL_TRY(call.arg(e.this_));
  // The order is the one generate_decrypt uses; the two should change together.
  VANTREL_TRY(call.optional_args({&e.passphrase, &e.aad, &e.encryption_method}));
  return call.close();
}

GenStatus generate_encrypt_raw(Generator& g, const ast::EncryptRaw& e) {
  CallWriter call(g, "ENCRYPT_RAW");
  VANTREL_TRY(call.arg(e.this_));
  VANTREL_TRY(call.optional_args({&e.key, &e.iv, &e.aad, &e.encryption_method}));
  return call.close();
}

GenStatus generate_translate(Generator& g, const ast::Translate& f) {
  CallWriter call(g, "TRANSLATE");
  VANTREL_TRY(call.arg(f.this_));
  // The characters to replace come before their replacements: TRANSLATE('abc', 'ab', 'xy') gives
  // xyc.
  VANTREL_TRY(call.optional_args({&f.from_, &f.to}));
  return call.close();
}

GenStatus generate_search(Generator& g, const ast::Search& s) {
  CallWriter call(g, "SEARCH");
  VANTREL_TRY(call.arg(s.this_));
  VANTREL_TRY(call.arg(s.expression));
  // The options take no place of their own: each goes by its name.
  const std::pair<std::string_view, const std::optional<Expression>*> options[] = {
      {"json_scope", &s.json_scope},
      {"analyzer", &s.analyzer},
      {"analyzer_options", &s.analyzer_options},
      {"search_mode", &s.search_mode}};
  for (const auto& [name, value] : options) {
    // A missing option leaves nothing behind, and the later ones are still understood because each
    // carries its name.
    if (!value->has_value()) continue;
    std::string named(name);
    named += " => ";
    // raw_arg starts the argument with its name and arrow, and the value is then written straight
    // to the output so that it belongs to the same argument, as in SEARCH(t, 'x', analyzer =>
    // 'y').
    call.raw_arg(named);
    VANTREL_TRY(generate_subexpression(g, **value));
  }
  return call.close();
}

GenStatus generate_unhex(Generator& g, const ast::Unhex& u) {
  CallWriter call(g, "UNHEX");
  VANTREL_TRY(call.arg(u.this_));
  VANTREL_TRY(call.arg(u.expression));
  return call.close();
}

GenStatus generate_stuff(Generator& g, const ast::Stuff& s) {
  CallWriter call(g, "STUFF");
  VANTREL_TRY(call.arg(s.this_));
  VANTREL_TRY(call.arg(s.start));
  // The length is held as a number and not as an expression, so it is turned into digits here.
  // STUFF('abcdef', 2, 3, 'X') removes bcd and gives aXef.
  if (s.length.has_value()) call.raw_arg(std::to_string(*s.length));
  if (!s.start.has_value() && s.length.has_value())
    VANTREL_TRY(report_unsupported(g, "STUFF: an absent optional argument moves the later arguments up a place"));
  VANTREL_TRY(call.arg(s.expression));
  return call.close();
}

GenStatus generate_normalize(Generator& g, const ast::Normalize& n) {
  CallWriter call(g, n.is_casefold.has_value() ? "NORMALIZE_AND_CASEFOLD" : "NORMALIZE");
  VANTREL_TRY(call.arg(n.this_));
  VANTREL_TRY(call.arg(n.form));
  return call.close();
}

GenStatus generate_search_ip(Generator& g, const ast::SearchIp& s) {
  return generate_named_function_call(g, "SEARCH_IP", s.this_, s.expression);
}

GenStatus generate_split_part(Generator& g, const ast::SplitPart& s) {
  CallWriter call(g, "SPLIT_PART");
  VANTREL_TRY(call.arg(s.this_));
  // The delimiter comes before the index, which counts from 1: SPLIT_PART('a-b-c', '-', 2) gives
  // b.
  VANTREL_TRY(call.optional_args({&s.delimiter, &s.part_index}));
  return call.close();
}

GenStatus generate_str_to_map(Generator& g, const ast::StrToMap& s) {
  CallWriter call(g, "STR_TO_MAP");
  VANTREL_TRY(call.arg(s.this_));
  if (g.targets(D::Hive) || g.targets(D::Spark) || g.targets(D::Databricks)) {
    // Both delimiters stand, with the defaults written out.
    if (s.pair_delim.has_value()) {
      VANTREL_TRY(call.arg(*s.pair_delim));
    } else {
      // The raw text includes the SQL quotes, so the argument is a string holding one comma. It
      // also holds the second place: if only the key delimiter were given, that would otherwise be
      // read as the delimiter between pairs.
      call.raw_arg("','");
    }
    if (s.key_value_delim.has_value()) {
      VANTREL_TRY(call.arg(*s.key_value_delim));
    } else {
      // With neither delimiter given the call ends as STR_TO_MAP(s, ',', ':'), which splits
      // 'a:1,b:2' into a with 1 and b with 2.
      call.raw_arg("':'");
    }
  } else {
    VANTREL_TRY(call.optional_args({&s.pair_delim, &s.key_value_delim}));
  }
  // The callback has no place among the arguments written here, so its presence is reported and
  // the call goes out without it.
  if (s.duplicate_resolution_callback.has_value())
    VANTREL_TRY(report_unsupported(g, "STR_TO_MAP: the duplicate resolution callback is not written"));
  return call.close();
}

GenStatus generate_from_base(Generator& g, const ast::FromBase& f) {
  // The base comes second: FROM_BASE('ff', 16) gives 255.
  return generate_named_function_call(g, "FROM_BASE", f.this_, f.expression);
}

GenStatus generate_number_to_str(Generator& g, const ast::NumberToStr& f) {
  write_keyword(g, "FORMAT");
  g.write('(');
  VANTREL_TRY(generate_subexpression(g, f.this_));
  g.write(", ");
  // The format is held as text, so it is written as a string literal, while the culture is an
  // expression and is generated like one: FORMAT(x, 'N2', 'en-US').
  write_string_literal(g, f.format);
  if (f.culture.has_value()) {
    g.write(", ");
    VANTREL_TRY(generate_subexpression(g, *f.culture));
  }
  g.write(')');
  return gen_ok();
}

GenStatus generate_substring_index(Generator& g, const ast::SubstringIndex& f) {
  // The count says how many delimiters to go past: SUBSTRING_INDEX('a.b.c', '.', 2) gives a.b, and
  // -2 counts from the right and gives b.c.
  return generate_call(g, "SUBSTRING_INDEX", {&f.this_, opt(f.delimiter), opt(f.count)});
}

}  // namespace varilex
