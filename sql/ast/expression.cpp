// Node-wide operations: copy, equality, release, JSON and debug forms. The
// per-kind work is in the generated dispatch tables; every recursive step
// passes through them, and they grow the stack when it runs low; so do the
// generated deletes of payloads that can hold a node, on the release.
#include "sql/ast/expression.h"

#include <charconv>
#include <cstring>

#include "sql/ast/generated/records_literals.h"
#include "sql/ast/generated/records_operators.h"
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

namespace ast_detail {

// The release of a node when the stack runs low: on a fresh segment.
[[gnu::noinline, gnu::cold]] void release_on_fresh_segment(ExpressionKind k, void* p) noexcept {
  auto step = [k, p] { destroy_payload(k, p); };
  vantrel::run_on_new_stack_segment(step);
}

}  // namespace ast_detail

// Only the destructor calls it: the node is not read again, so it is not
// reset. The per-kind table calls the payload type's delete directly,
// leaves and inner nodes alike; the deletes of payloads that can hold a
// node check the stack first (every nested release comes back through
// here), those of the others (literals, identifiers) need no check.
void Expression::release() noexcept { ast_detail::destroy_payload(kind_, ptr_); }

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
