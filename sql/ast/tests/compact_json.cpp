#include "sql/ast/tests/compact_json.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "sql/support/json/reader.h"
#include "sql/support/stack_growth.h"
#include "sql/support/json/writer.h"

namespace varilex::testing {

// The field types of every record and kind, generated from the tree's
// description (tools/astgen/json_forms.py).
std::string_view tree_json_forms();

namespace {

using vantrel::json::Member;
using vantrel::json::Object;
using vantrel::json::Value;
using vantrel::json::Writer;

[[noreturn]] void unknown(std::string_view what, std::string_view name) {
  throw std::logic_error("compact JSON: unknown " + std::string(what) + " '" + std::string(name) + "'");
}

struct Forms {
  Value doc;
  const Object* kinds = nullptr;
  const Object* enums = nullptr;
  // Record name -> field name -> type.
  std::unordered_map<std::string, std::unordered_map<std::string, const Value*>> records;

  Forms() {
    auto parsed = vantrel::json::parse(tree_json_forms());
    if (!parsed.ok()) throw std::logic_error("compact JSON: unreadable forms: " + parsed.error());
    doc = std::move(parsed).value();
    kinds = &doc.find("kinds")->as_object();
    enums = &doc.find("enums")->as_object();
    for (const Member& r : doc.find("records")->as_object()) {
      auto& fields = records[r.key];
      for (const Value& f : r.value.as_array()) fields[f[0].as_string()] = &f[1];
    }
  }

  static const Forms& get() {
    static const Forms forms;
    return forms;
  }
};

// A type is a word ("node", "bool", ...) or a one-member object ({"opt": T}).
bool is_word(const Value& type, std::string_view word) { return type.is_string() && type.as_string() == word; }
const Value* wrapped(const Value& type, std::string_view op) { return type.is_object() ? type.find(op) : nullptr; }

// Walks the JSON text of a tree (as the tree's writer makes it: no blanks)
// once, copying what stays. Deep trees nest deeper than any reader of JSON
// values allows, so this reads the text itself, growing the stack as needed.
class Compactor {
 public:
  Compactor(std::string_view text, std::string& out, Spans spans)
      : forms_(Forms::get()), spans_(spans), p_(text.data()), end_(text.data() + text.size()), w_(out) {}

  void node() {
    vantrel::with_stack_growth([&] {
      expect('{');
      w_.begin_object();
      node_member(read_key());
      w_.end_object();
      expect('}');
    });
  }

  // A value of the record or enumeration `type`.
  void typed(const std::string& type) {
    vantrel::with_stack_growth([&] {
      if (forms_.records.count(type))
        record(type);
      else
        enumeration(type);
    });
  }

  bool at_end() const { return p_ == end_; }

 private:
  [[noreturn]] void broken(std::string_view what) const {
    throw std::logic_error("compact JSON: " + std::string(what) + " at \"" +
                           std::string(p_, std::min<std::size_t>(40, static_cast<std::size_t>(end_ - p_))) + "\"");
  }
  bool peek(char c) const { return p_ != end_ && *p_ == c; }
  bool peek_text(std::string_view t) const {
    return static_cast<std::size_t>(end_ - p_) >= t.size() && std::string_view(p_, t.size()) == t;
  }
  void expect(char c) {
    if (!peek(c)) broken(std::string("expected '") + c + "'");
    ++p_;
  }
  // A string without escapes (keys and variant texts), without its quotes.
  std::string_view read_plain_string() {
    expect('"');
    const char* b = p_;
    while (p_ != end_ && *p_ != '"') {
      if (*p_ == '\\') broken("escape in a key");
      ++p_;
    }
    std::string_view s(b, static_cast<std::size_t>(p_ - b));
    expect('"');
    return s;
  }
  std::string_view read_key() {
    std::string_view k = read_plain_string();
    expect(':');
    return k;
  }
  // One whole value, as written.
  std::string_view skip_value() {
    const char* b = p_;
    if (p_ == end_) broken("missing value");
    if (*p_ != '"' && *p_ != '{' && *p_ != '[') {
      while (p_ != end_ && *p_ != ',' && *p_ != '}' && *p_ != ']') ++p_;
      return std::string_view(b, static_cast<std::size_t>(p_ - b));
    }
    int depth = 0;
    bool in_string = false;
    do {
      const char c = *p_++;
      if (in_string) {
        if (c == '\\' && p_ != end_)
          ++p_;
        else if (c == '"')
          in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        --depth;
      }
    } while (p_ != end_ && (in_string || depth > 0));
    if (in_string || depth > 0) broken("unterminated value");
    return std::string_view(b, static_cast<std::size_t>(p_ - b));
  }
  void copy_value() { w_.raw(skip_value()); }

  void node_member(std::string_view key) {
    const Value* kind = forms_.kinds->find(key);
    if (!kind) unknown("kind", key);
    w_.key(key);
    if (is_word(*kind, "empty")) {
      if (!peek_text("null")) broken("data in a kind without data");
      copy_value();
    } else if (is_word(*kind, "node")) {
      node();
    } else if (const Value* r = kind->find("record")) {
      record(r->as_string());
    } else {
      enumeration(kind->find("enum")->as_string());
    }
  }

  void record(const std::string& name) {
    expect('{');
    w_.begin_object();
    fields(name);
    w_.end_object();
    expect('}');
  }

  // Members up to the closing brace (not consumed) as the fields of `name`;
  // `first` is false when members were read before.
  void fields(const std::string& name, bool first = true) {
    auto rec = forms_.records.find(name);
    if (rec == forms_.records.end()) unknown("record", name);
    while (!peek('}')) {
      if (!first) expect(',');
      first = false;
      const std::string_view key = read_key();
      auto f = rec->second.find(std::string(key));
      if (f == rec->second.end()) unknown("field of " + name, key);
      if (left_out(*f->second)) {
        skip_value();
        continue;
      }
      w_.key(key);
      value(*f->second);
    }
  }

  // A plain default says nothing the absence of the key does not; a present
  // optional value does, even when it is false, empty or itself absent.
  bool left_out(const Value& type) const {
    const Value* inner = wrapped(type, "opt");
    const Value& bare = inner ? *inner : type;
    if (is_word(bare, "span")) return spans_ == Spans::Drop || peek_text("null");
    if (inner) return peek_text("null") && !wrapped(*inner, "opt");
    if (is_word(type, "bool")) return peek_text("false");
    if (wrapped(type, "list")) return peek_text("[]");
    return false;
  }

  void value(const Value& type) {
    if (is_word(type, "node")) return node();
    if (type.is_string()) return copy_value();
    if (const Value* inner = type.find("opt")) {
      if (peek_text("null"))
        copy_value();
      else
        value(*inner);
    } else if (const Value* elem = type.find("list")) {
      sequence([&](std::size_t) -> const Value& { return *elem; });
    } else if (const Value* parts = type.find("tuple")) {
      sequence([&](std::size_t i) -> const Value& { return (*parts)[i]; });
    } else if (const Value* r = type.find("record")) {
      record(r->as_string());
    } else {
      enumeration(type.find("enum")->as_string());
    }
  }

  template <class TypeAt>
  void sequence(TypeAt&& type_at) {
    expect('[');
    w_.begin_array();
    for (std::size_t i = 0; !peek(']'); ++i) {
      if (i) expect(',');
      value(type_at(i));
    }
    w_.end_array();
    expect(']');
  }

  // Unit variants of untagged enumerations are strings; tagged ones write
  // the tag first and then the variant's node, record or fields beside it;
  // untagged ones with data are {variant: data}.
  void enumeration(const std::string& name) {
    const Value* en = forms_.enums->find(name);
    if (!en) unknown("enumeration", name);
    if (peek('"')) return copy_value();
    expect('{');
    const Value& tag = *en->find("tag");
    const std::string_view first_key = read_key();
    const std::string_view text = tag.is_null() ? first_key : read_plain_string();
    const Value* variant = en->find("variants")->find(text);
    if (!variant) unknown("variant of " + name, text);
    const Value& held = *variant->find("value");
    const Value& own = *variant->find("fields");
    w_.begin_object();
    w_.key(first_key);
    if (tag.is_null()) {
      if (!held.is_null())
        value(held);
      else
        record(own.as_string());
    } else {
      w_.string(text);
      if (is_word(held, "node")) {
        if (peek(',')) {
          expect(',');
          node_member(read_key());
        }
      } else if (!held.is_null()) {
        fields(held.find("record")->as_string(), false);
      } else if (!own.is_null()) {
        fields(own.as_string(), false);
      }
    }
    w_.end_object();
    expect('}');
  }

  const Forms& forms_;
  Spans spans_;
  const char* p_;
  const char* end_;
  Writer w_;
};

}  // namespace

std::string compact_tree_json(const Expression& e, Spans spans) {
  const std::string full = expression_json(e);
  std::string out;
  Compactor c(full, out, spans);
  c.node();
  if (!c.at_end()) throw std::logic_error("compact JSON: text after the tree");
  return out;
}

std::string compact_value_json(std::string_view json, std::string_view type, Spans spans) {
  std::string out;
  Compactor c(json, out, spans);
  c.typed(std::string(type));
  if (!c.at_end()) throw std::logic_error("compact JSON: text after the value");
  return out;
}

}  // namespace varilex::testing
