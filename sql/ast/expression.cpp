// Node-wide operations: copy, equality, release, JSON and debug forms. The
// per-kind work is in the generated dispatch tables; every recursive step
// passes through them, and they grow the stack when it runs low. The release
// checks the stack itself, once a node that can hold others, and releases
// leaves without them.
#include "sql/ast/expression.h"

#include <charconv>
#include <cstring>

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
#include "sql/ast/leaf_kinds.h"
#include "sql/ast/value_io.h"
#include "sql/support/json/writer.h"
#include "sql/support/stack_growth.h"

namespace varilex {

Expression::Expression(const Expression& o) : kind_(o.kind_), bits_(0) {
  switch (payload_storage(kind_)) {
    case PayloadStorage::Boxed:
      ptr_ = ast_detail::copy_payload(kind_, o.ptr_);
      break;
    case PayloadStorage::InPlace:
      bits_ = o.bits_;
      break;
    case PayloadStorage::Empty:
      break;
  }
}

Expression& Expression::operator=(const Expression& o) {
  if (this != &o) *this = Expression(o);
  return *this;
}

namespace {

// The release of a node when the stack runs low: on a fresh segment.
[[gnu::noinline, gnu::cold]] void release_on_fresh_segment(ExpressionKind k, void* p) noexcept {
  auto step = [k, p] { ast_detail::destroy_payload(k, p); };
  vantrel::run_on_new_stack_segment(step);
}

// The deletes of the commonest records, each out of line: the dispatch
// that picks one tail-calls it and needs no frame of its own, so only the
// delete itself saves the registers it uses.
template <class R>
[[gnu::noinline]] void delete_record(void* p) noexcept {
  delete static_cast<R*>(p);
}

// A column holds a node only through its recorded type: without one
// nothing nests, so the stack needs no check. A typed column (every column
// of an analysed projection) is checked here.
[[gnu::noinline]] void delete_column(void* p) noexcept {
  auto* column = static_cast<ast::Column*>(p);
  if (column->inferred_type.has_value() && vantrel::stack_runs_low()) [[unlikely]] {
    release_on_fresh_segment(ExpressionKind::Column, p);
    return;
  }
  delete column;
}

// The release of a node through the per-kind release, which has no stack
// check of its own: this is the one check of a step, and every nested
// release comes back through here. Binary operators (the commonest nodes
// that hold others: comparisons, AND, OR, arithmetic) are deleted without
// the two levels of the per-kind dispatch.
[[gnu::noinline]] void release_checked(ExpressionKind k, void* p) noexcept {
  if (vantrel::stack_runs_low()) [[unlikely]]
    release_on_fresh_segment(k, p);
  else if (ast::PayloadTraits<ast::BinaryOp>::holds(k))
    delete_record<ast::BinaryOp>(p);
  else
    ast_detail::destroy_payload(k, p);
}

// The release of a leaf. Literals and identifiers hold no node, and a
// column holds one only through its recorded type (delete_column), so they
// skip the per-kind dispatch and the stack check.
inline void release_leaf(ExpressionKind k, void* p) noexcept {
  static_assert(ast::PayloadTraits<ast::Column>::holds(ExpressionKind::Column) &&
                ast::PayloadTraits<ast::Literal>::holds(ExpressionKind::Literal) &&
                ast::PayloadTraits<ast::Identifier>::holds(ExpressionKind::Identifier));
  switch (k) {
    case ExpressionKind::Column:
      return delete_column(p);
    case ExpressionKind::Literal:
      return delete_record<ast::Literal>(p);
    case ExpressionKind::Identifier:
      return delete_record<ast::Identifier>(p);
    default:
      return release_checked(k, p);
  }
}

}  // namespace

// Only the destructor calls it: the node is not read again, so it is not
// reset.
void Expression::release() noexcept {
  void* p = ptr_;
  ExpressionKind k = kind_;
  // Leaves (about half the nodes of a parsed query) skip the per-kind
  // dispatch. The other childless kinds are held in place or carry no data.
  static_assert(payload_storage(ExpressionKind::Boolean) != PayloadStorage::Boxed &&
                payload_storage(ExpressionKind::Null) != PayloadStorage::Boxed);
  if (ast::childless_kind(k))
    release_leaf(k, p);
  else
    release_checked(k, p);
}

bool operator==(const Expression& a, const Expression& b) {
  if (a.kind_ != b.kind_) {
    // Compared for meaning, a comment's wrapper is its expression.
    if (!vantrel::comments_compare_equal) return false;
    if (a.kind_ == ExpressionKind::Annotated) return a.as<ast::Annotated>().this_ == b;
    if (b.kind_ == ExpressionKind::Annotated) return a == b.as<ast::Annotated>().this_;
    return false;
  }
  if (payload_storage(a.kind_) == PayloadStorage::Empty) return true;
  if (&a == &b) return true;
  return ast_detail::equal_payload(a.kind_, a.payload(), b.payload());
}

namespace ast_detail {

void write_expression_json(vantrel::json::Writer& w, const Expression& e) {
  w.begin_object();
  json_node_member(w, e);
  w.end_object();
}

void json_node_member(vantrel::json::Writer& w, const Expression& e) {
  w.prepared_key(kind_json_key(e.kind()));
  if (payload_storage(e.kind()) == PayloadStorage::Empty) {
    w.null();
    return;
  }
  json_payload(e.kind(), e.payload(), w);
}

void write_expression_debug(std::string& out, const Expression& e) {
  out += kind_name(e.kind());
  out += '(';
  if (payload_storage(e.kind()) == PayloadStorage::Empty)
    out += kind_name(e.kind());
  else
    debug_payload(e.kind(), e.payload(), out);
  out += ')';
}

}  // namespace ast_detail

namespace ast::io {
void json_span(Writer& w, const Span& s) {
  // {"start":N,"end":N,"line":N,"column":N}: at most 20 digits a number.
  char buf[128];
  char* p = buf;
  const auto put = [&p](std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
  };
  const auto number = [&p](std::uint64_t v) { p = std::to_chars(p, p + 20, v).ptr; };
  put("{\"start\":");
  number(s.start());
  put(",\"end\":");
  number(s.end());
  put(",\"line\":");
  number(s.line());
  put(",\"column\":");
  number(s.column());
  put("}");
  w.raw(std::string_view(buf, static_cast<std::size_t>(p - buf)));
}

void debug_text(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}
}  // namespace ast::io

std::string expression_json(const Expression& e) {
  std::string out;
  vantrel::json::Writer w(out);
  ast_detail::write_expression_json(w, e);
  return out;
}

std::string expression_debug(const Expression& e) {
  std::string out;
  ast_detail::write_expression_debug(out, e);
  return out;
}

}  // namespace varilex
