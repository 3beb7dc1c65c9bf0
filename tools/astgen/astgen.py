#!/usr/bin/env python3
"""Generates the syntax tree node type of varilex from its description.

Usage: astgen.py DESCRIPTION_DIR OUT_DIR

DESCRIPTION_DIR (sql/ast/nodes) holds `kinds.toml` and one TOML file per
family of records. OUT_DIR receives the generated C++ (see "Outputs"). Files
are rewritten only when their content changes. Any inconsistency in the
description, or a count that drifts from the expected totals, stops the build
with a message naming the offending entry.

Description format
------------------

kinds.toml
    kinds = [ "Literal: enum", "Boolean: BooleanLiteral", "Null: empty", ... ]
    One string per kind, in kind order (the position is the kind number).
    "Name"           the kind holds the record of its own name
    "Name: Record"   the kind holds the record `Record` (shared or renamed)
    "Name: enum"     the kind holds the enumeration of its own name
    "Name: empty"    the kind carries no data
    "Name: node"     the kind holds one child node and nothing else
    The key of a kind is derived from its name (see `kind_key`).

<family>.toml (any other file)
    [record.Name]
    fields = [ "name: type", "name: type if RULE", ... ]   # declaration order
    equality_ignores = ["span"]     # optional: fields left out of equality
    rare = ["field", ...]           # optional: optional fields usually absent,
                                    # held behind a pointer (see "Storage")
    release = "left_chain"          # optional: set-operation chain release
    no_slot = ["field", ...]        # optional, for the slot walker: fields
                                    # holding nodes that are not child slots
    slot_order = ["field", ...]     # optional, for the slot walker: visiting
                                    # order when it differs from declaration

    [enum.Name]
    variants = [ "Variant", "Variant = json_text", "Variant(type)",
                 "Variant { field: type; field: type if RULE }", ... ]
    tag = "data_type"               # optional: tagged JSON form with this key
    storage = "in_place"            # optional: the variant record is held in
                                    # the value itself (one allocation less per
                                    # value); only for variants of scalars,
                                    # texts, nodes and tuples of them
    storage = "scalars_in_place"    # optional: a variant of plain scalars
                                    # (flags, integers, unit enumerations and
                                    # optionals of them) that fits in 16 bytes
                                    # is held in the value, so that making,
                                    # copying and dropping it allocates
                                    # nothing; the other variants are on the
                                    # heap. Needs a variant without data (what
                                    # a moved-from value holds).

    Types:  node | text | bool | char | u8 u16 u32 u64 i8 i16 i32 i64 | Span
            | RecordName | EnumName | [T] (list) | T? (optional)
            | (T1, T2[, T3]) (pair or triple). `T??` is an optional optional.
    RULE (when the field is written to JSON; default: always):
            present (optional value present) | nonempty (list not empty)
            | true (flag true) | false (flag false) | never (held in the
            tree and compared, but no part of its JSON form)
    Storage: a list of texts whose field name ends in `comments` is a
    CommentList (one pointer, no allocation while empty). An optional field
    named in `rare` is an OptionalBox: one pointer while absent, its value on
    the heap when present. Everything else is held in place, `inferred_type`
    among them: annotation sets it on most nodes of an analysed query, and a
    type is a few scalars, so a block of its own would cost more than it
    saves.
    Enumerations without a `tag` are externally tagged: a unit variant is the
    string of its JSON text (its name unless `= text` is given), a variant with
    one value is {"Variant": value}, a variant with fields {"Variant": {...}}.
    Tagged enumerations write {tag: text, fields...}; a variant holding one
    node writes the node's kind key and payload after the tag.

In-memory model (what `slots.generate(model, out_dir)` receives)
----------------------------------------------------------------

    model.kinds     list[Kind], index == kind number
        Kind.index, .name, .key, .payload_kind ('record' | 'enum' | 'empty'
        | 'node'), .payload (Record | Enum | None), .cpp_payload (C++ type
        name of the payload, e.g. "::varilex::ast::BinaryOp"; "Expression"
        for 'node'; None for 'empty'), .storage ('boxed' | 'inline' | 'empty')
    model.records   dict name -> Record (kind-held and field-only records)
        Record.name, .family, .fields (list[Field]), .kinds (list[Kind]
        holding it), .cpp_name (qualified C++ name), .equality_ignores,
        .release, .no_slot (set), .slot_order (list or None), .rare (set)
    model.enums     dict name -> Enum
        Enum.name, .family, .tag (None = externally tagged), .variants
        (list[Variant]), .is_unit (all variants unit), .kinds
        Variant.name, .index, .json_text, .value (Type or None: a single held
        value, C++ field `value`), .fields (list[Field] or None), .struct
        (Record describing the C++ struct `Enum::Variant`, or None for unit
        variants). In C++ a data enumeration is a class with `tag()` and
        `get_if<Enum::Variant>()`; a unit enumeration is an `enum class`.
    Field.name (JSON key), .cpp_name (C++ member; keywords get a trailing
        underscore: `this_`, `not_`, `default_`), .type (Type), .rule
        ('always' | 'present' | 'nonempty' | 'true' | 'false' | 'never'), .boxed_refs,
        .rare (an OptionalBox), .comment_list (a CommentList)
    Type.op: 'node' | 'text' | 'bool' | 'char' | 'int' | 'span' | 'record'
        | 'enum' | 'list' | 'opt' | 'tuple'; .name (record/enum/int width
        such as 'u32'); .args (element types for list/opt/tuple).
        Type.contains_node() tells whether a node can be reached through it
        (also through nested records and enumerations).
        model.cpp_type(type, field) gives the C++ spelling.

If tools/astgen/slots.py exists it is imported and `slots.generate(model,
out_dir)` is called after the node type is generated; `slots.output_names(
desc_dir)`, if defined, returns the paths (relative to OUT_DIR) it writes, so
that the build lists them as outputs and compiles the .cpp files among them.

Outputs
-------
    sql/ast/generated/kinds.h        ExpressionKind, storage table, names
    sql/ast/generated/kinds.cpp      kind names and keys
    sql/ast/generated/records_fwd.h  every record and data enumeration declared,
                                     the enumerations of unit variants defined
    sql/ast/generated/records_<family>.h     the family's records and
                                     enumerations, complete together with the
                                     records of other families they hold: what
                                     code includes
    sql/ast/generated/records_<family>_defs.h  the family's definitions alone,
                                     after those of the families whose records
                                     they hold by value
    sql/ast/generated/records.h      every family (the umbrella)
    sql/ast/generated/records_<family>.cpp   equality, JSON and debug forms
    sql/ast/generated/dispatch_<n>.cpp       per-kind copy/release/equality/
                                             JSON/debug, by kind range
    sql/ast/generated/dispatch.cpp   range dispatcher
    sql/ast/generated/fields.h, fields.cpp   accessors of fields shared by
                                             many records
    sql/ast/generated/samples.cpp, samples_<n>.cpp   tests only: a fully set
                                             node of every kind (samples.py)
(all under OUT_DIR, which the build puts in the include path as the build
tree root's `sql/ast/generated`.)

A family's header includes the definitions of the families whose records it
holds by value (directly, optional or in a pair) before its own; records held
in lists or behind Box<> may be defined later. So the families must not hold
each other's records by value in a circle: the generator stops and names the
fields that close one.
"""
import os
import re
import sys
import tomllib
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'codegen'))
from codegen_util import write_if_changed  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import samples  # noqa: E402

# Totals the description must reproduce.
EXPECTED = {
    'kinds': 926,
    'kind_records': 700,
    'own_name_kinds': 618,
    'other_name_kinds': 293,
    'enum_kinds': 4,
    'empty_kinds': 9,
    'node_kinds': 2,
    'shared_records': 24,
    'families': 36,
}
EXPECTED_EMPTY = ['Null', 'CurrentDate', 'RowNumber', 'Random', 'Pi', 'SessionUser',
                  'AutoIncrementColumnConstraint', 'CommentColumnConstraint', 'JSONPathRoot']
EXPECTED_NODE = ['BracedWildcard', 'ReturnStmt']
EXPECTED_ENUM_KINDS = ['Literal', 'DataType', 'ColumnConstraint', 'ColumnPosition']
# Kinds whose payload the node holds in place when it fits the node's word.
IN_PLACE_CANDIDATES = ['Boolean', 'Identifier', 'Star', 'Pseudocolumn', 'DataType', 'CurrentTime',
                       'CurrentTimestamp', 'CurrentTimestampLTZ', 'Rank', 'DenseRank', 'PercentRank',
                       'CumeDist', 'Placeholder', 'Raw']
DISPATCH_CHUNKS = 8
# The room a `scalars_in_place` enumeration keeps for a variant held in it.
IN_VALUE_BYTES = 16

CPP_KEYWORDS = {
    'alignas', 'alignof', 'and', 'and_eq', 'asm', 'auto', 'bitand', 'bitor', 'bool', 'break', 'case',
    'catch', 'char', 'class', 'compl', 'concept', 'const', 'consteval', 'constexpr', 'constinit',
    'const_cast', 'continue', 'co_await', 'co_return', 'co_yield', 'decltype', 'default', 'delete', 'do',
    'double', 'dynamic_cast', 'else', 'enum', 'explicit', 'export', 'extern', 'false', 'float', 'for',
    'friend', 'goto', 'if', 'inline', 'int', 'long', 'mutable', 'namespace', 'new', 'noexcept', 'not',
    'not_eq', 'nullptr', 'operator', 'or', 'or_eq', 'private', 'protected', 'public', 'register',
    'reinterpret_cast', 'requires', 'return', 'short', 'signed', 'sizeof', 'static', 'static_assert',
    'static_cast', 'struct', 'switch', 'template', 'this', 'thread_local', 'throw', 'true', 'try',
    'typedef', 'typeid', 'typename', 'union', 'unsigned', 'using', 'virtual', 'void', 'volatile',
    'wchar_t', 'while', 'xor', 'xor_eq', 'errno', 'assert', 'NULL', 'EOF', 'unix', 'linux', 'major',
    'minor', 'stdin', 'stdout', 'stderr',
}
INT_TYPES = {'u8': 'std::uint8_t', 'u16': 'std::uint16_t', 'u32': 'std::uint32_t', 'u64': 'std::uint64_t',
             'i8': 'std::int8_t', 'i16': 'std::int16_t', 'i32': 'std::int32_t', 'i64': 'std::int64_t'}
INT_SIZES = {'u8': 1, 'u16': 2, 'u32': 4, 'u64': 8, 'i8': 1, 'i16': 2, 'i32': 4, 'i64': 8}
RULES = {'always', 'present', 'nonempty', 'true', 'false', 'never'}
NS = '::varilex::ast::'


class DescriptionError(Exception):
    pass


def fail(msg):
    sys.exit(f"astgen: {msg}")


def kind_key(name):
    """CamelCase name -> snake_case key: an underscore before every upper-case
    letter but the first, everything lower-cased; digits never start a word."""
    out = []
    for i, ch in enumerate(name):
        if ch.isupper() and i > 0:
            out.append('_')
        out.append(ch.lower())
    return ''.join(out)


def cpp_ident(name):
    return name + '_' if name in CPP_KEYWORDS else name


# ---------------------------------------------------------------------------
# Model


class Type:
    def __init__(self, op, name=None, args=()):
        self.op, self.name, self.args = op, name, list(args)
        self.model = None

    def __repr__(self):
        if self.op == 'list':
            return f'[{self.args[0]!r}]'
        if self.op == 'opt':
            return f'{self.args[0]!r}?'
        if self.op == 'tuple':
            return '(' + ', '.join(repr(a) for a in self.args) + ')'
        if self.op in ('record', 'enum', 'int'):
            return self.name
        return self.op

    def walk(self):
        yield self
        for a in self.args:
            yield from a.walk()

    def contains_node(self, model=None, _seen=None):
        model = model or self.model
        seen = _seen if _seen is not None else set()
        for t in self.walk():
            if t.op == 'node':
                return True
            if t.op in ('record', 'enum') and t.name not in seen:
                seen.add(t.name)
                if t.op == 'record':
                    for f in model.records[t.name].fields:
                        if f.type.contains_node(model, seen):
                            return True
                else:
                    for v in model.enums[t.name].variants:
                        for f in v.struct.fields if v.struct else []:
                            if f.type.contains_node(model, seen):
                                return True
        return False


class Field:
    def __init__(self, name, type_, rule, owner):
        self.name, self.type, self.rule, self.owner = name, type_, rule, owner
        self.cpp_name = cpp_ident(name)
        self.boxed_refs = set()  # record names referenced through Box<> to break cycles
        self.rare = False  # an optional held behind a pointer (its record's `rare`)

    @property
    def comment_list(self):
        """A list of texts holding comments: one pointer while empty."""
        t = self.type
        return t.op == 'list' and t.args[0].op == 'text' and self.name.endswith('comments')

    def __repr__(self):
        return f'{self.name}: {self.type!r}' + ('' if self.rule == 'always' else f' if {self.rule}')


class Record:
    def __init__(self, name, family, cpp_name=None):
        self.name, self.family = name, family
        self.cpp_name = cpp_name or NS + name
        self.fields = []
        self.kinds = []
        self.equality_ignores = set()
        self.rare = set()
        self.release = None
        self.no_slot = set()
        self.slot_order = None
        self.variant_of = None  # (Enum, Variant) for variant structs


class Variant:
    def __init__(self, name, index, json_text):
        self.name, self.index, self.json_text = name, index, json_text
        self.value = None
        self.fields = None
        self.struct = None
        # Held in the value of a `scalars_in_place` enumeration.
        self.in_value = False


class Enum:
    def __init__(self, name, family):
        self.name, self.family = name, family
        self.cpp_name = NS + name
        self.tag = None
        self.variants = []
        self.kinds = []
        self.in_place = False
        # Variants of plain scalars held in the value, the others boxed.
        self.scalars_in_place = False

    @property
    def is_unit(self):
        return all(v.struct is None for v in self.variants)


class Kind:
    def __init__(self, index, name, payload_kind, payload_name):
        self.index, self.name, self.key = index, name, kind_key(name)
        self.payload_kind, self.payload_name = payload_kind, payload_name
        self.payload = None
        self.storage = 'boxed'

    @property
    def cpp_payload(self):
        if self.payload_kind == 'empty':
            return None
        if self.payload_kind == 'node':
            return '::varilex::Expression'
        return self.payload.cpp_name


class Model:
    @staticmethod
    def family_header(family):
        """The header that code reading the records of `family` includes."""
        return f'sql/ast/generated/records_{family}.h'

    def __init__(self):
        self.kinds = []
        self.records = {}
        self.enums = {}
        self.families = []

    def cpp_type(self, t, field=None):
        boxed = field.boxed_refs if field else set()
        if field is not None and t is field.type:
            if field.rare:
                return f'::varilex::ast::OptionalBox<{self.cpp_type(t.args[0], field)}>'
            if field.comment_list:
                return '::vantrel::CommentList'
        if t.op == 'node':
            return '::varilex::Expression'
        if t.op == 'text':
            return 'std::string'
        if t.op == 'bool':
            return 'bool'
        if t.op == 'char':
            return 'char'
        if t.op == 'int':
            return INT_TYPES[t.name]
        if t.op == 'span':
            return '::varilex::Span'
        if t.op == 'record':
            c = self.records[t.name].cpp_name
            return f'::varilex::ast::Box<{c}>' if t.name in boxed else c
        if t.op == 'enum':
            return self.enums[t.name].cpp_name
        if t.op == 'list':
            return f'std::vector<{self.cpp_type(t.args[0], field)}>'
        if t.op == 'opt':
            return f'std::optional<{self.cpp_type(t.args[0], field)}>'
        if t.op == 'tuple':
            inner = ', '.join(self.cpp_type(a, field) for a in t.args)
            return f'std::pair<{inner}>' if len(t.args) == 2 else f'std::tuple<{inner}>'
        raise AssertionError(t.op)


# ---------------------------------------------------------------------------
# Parsing the description


class TypeParser:
    TOKEN = re.compile(r'\s*(\w+|[\[\]()?,])')

    def __init__(self, text, where):
        self.toks = []
        pos = 0
        text = text.strip()
        while pos < len(text):
            m = self.TOKEN.match(text, pos)
            if not m:
                raise DescriptionError(f'{where}: bad type {text!r}')
            self.toks.append(m[1])
            pos = m.end()
        self.i = 0
        self.where = where
        self.text = text

    def peek(self):
        return self.toks[self.i] if self.i < len(self.toks) else None

    def take(self, expect=None):
        t = self.peek()
        if t is None or (expect and t != expect):
            raise DescriptionError(f'{self.where}: bad type {self.text!r}')
        self.i += 1
        return t

    def parse_named(self, model):
        t = self.parse()
        for x in t.walk():
            if x.op == 'named':
                x.op = 'record' if x.name in model.records else 'enum'
        return t

    def parse(self):
        t = self.parse_one()
        if self.peek() is not None:
            raise DescriptionError(f'{self.where}: trailing text in type {self.text!r}')
        return t

    def parse_one(self):
        tok = self.take()
        if tok == '[':
            t = Type('list', args=[self.parse_one()])
            self.take(']')
        elif tok == '(':
            args = [self.parse_one()]
            while self.peek() == ',':
                self.take()
                args.append(self.parse_one())
            self.take(')')
            if len(args) not in (2, 3):
                raise DescriptionError(f'{self.where}: tuples have two or three members')
            t = Type('tuple', args=args)
        elif tok in ('node', 'text', 'bool', 'char'):
            t = Type(tok)
        elif tok in INT_TYPES:
            t = Type('int', tok)
        elif tok == 'Span':
            t = Type('span')
        elif re.fullmatch(r'[A-Z]\w*', tok):
            t = Type('named', tok)
        else:
            raise DescriptionError(f'{self.where}: unknown type word {tok!r}')
        while self.peek() == '?':
            self.take()
            t = Type('opt', args=[t])
        return t


FIELD_RE = re.compile(r'^\s*(\w+)\s*:\s*(.+?)(?:\s+if\s+(\w+))?\s*$')


def parse_field(text, owner, where):
    m = FIELD_RE.match(text)
    if not m:
        raise DescriptionError(f'{where}: bad field {text!r}')
    name, ty, rule = m[1], m[2], m[3] or 'always'
    if rule not in RULES:
        raise DescriptionError(f'{where}: unknown JSON rule {rule!r}')
    return Field(name, TypeParser(ty, f'{where}.{name}').parse(), rule, owner)


VARIANT_RE = re.compile(r'^\s*([A-Z]\w*)\s*(?:=\s*([\w.\-]+))?\s*(?:\((.*)\)|\{(.*)\})?\s*$')


def load(desc_dir):
    model = Model()
    path = os.path.join(desc_dir, 'kinds.toml')
    with open(path, 'rb') as f:
        kinds = tomllib.load(f)['kinds']
    for i, entry in enumerate(kinds):
        name, _, payload = (p.strip() for p in entry.partition(':'))
        if not re.fullmatch(r'[A-Z]\w*', name):
            raise DescriptionError(f'kinds.toml: bad kind name {entry!r}')
        if payload in ('enum', 'empty', 'node'):
            model.kinds.append(Kind(i, name, payload, name if payload == 'enum' else None))
        else:
            model.kinds.append(Kind(i, name, 'record', payload or name))
    for fn in sorted(os.listdir(desc_dir)):
        if not fn.endswith('.toml') or fn == 'kinds.toml':
            continue
        family = fn[:-5]
        model.families.append(family)
        with open(os.path.join(desc_dir, fn), 'rb') as f:
            data = tomllib.load(f)
        unknown = set(data) - {'record', 'enum'}
        if unknown:
            raise DescriptionError(f'{fn}: unknown top-level tables {sorted(unknown)}')
        for name, body in data.get('record', {}).items():
            where = f'{fn}: record {name}'
            if name in model.records or name in model.enums:
                raise DescriptionError(f'{where}: defined twice')
            rec = Record(name, family)
            unknown = set(body) - {'fields', 'equality_ignores', 'release', 'no_slot', 'slot_order', 'rare'}
            if unknown:
                raise DescriptionError(f'{where}: unknown keys {sorted(unknown)}')
            rec.fields = [parse_field(s, rec, where) for s in body.get('fields', [])]
            rec.equality_ignores = set(body.get('equality_ignores', []))
            rec.rare = set(body.get('rare', []))
            for f in rec.fields:
                f.rare = f.name in rec.rare
            rec.release = body.get('release')
            rec.no_slot = set(body.get('no_slot', []))
            for f in rec.fields:
                if f.name.startswith('ast_'):
                    raise DescriptionError(f'{where}: field names starting with ast_ are reserved')
            rec.slot_order = body.get('slot_order')
            model.records[name] = rec
        for name, body in data.get('enum', {}).items():
            where = f'{fn}: enum {name}'
            if name in model.records or name in model.enums:
                raise DescriptionError(f'{where}: defined twice')
            en = Enum(name, family)
            unknown = set(body) - {'variants', 'tag', 'storage'}
            if unknown:
                raise DescriptionError(f'{where}: unknown keys {sorted(unknown)}')
            en.tag = body.get('tag')
            if body.get('storage', 'boxed') not in ('boxed', 'in_place', 'scalars_in_place'):
                raise DescriptionError(f'{where}: unknown storage {body["storage"]!r}')
            en.in_place = body.get('storage') == 'in_place'
            en.scalars_in_place = body.get('storage') == 'scalars_in_place'
            for i, vs in enumerate(body.get('variants', [])):
                m = VARIANT_RE.match(vs)
                if not m:
                    raise DescriptionError(f'{where}: bad variant {vs!r}')
                v = Variant(m[1], i, m[2] or m[1])
                vwhere = f'{where}.{v.name}'
                if m[3] is not None or m[4] is not None:
                    st = Record(f'{name}::{v.name}', family, cpp_name=f'{NS}{name}::{v.name}')
                    st.variant_of = (en, v)
                    if m[3] is not None:
                        v.value = TypeParser(m[3], vwhere).parse()
                        st.fields = [Field('value', v.value, 'always', st)]
                    else:
                        parts = [p for p in m[4].split(';') if p.strip()]
                        st.fields = [parse_field(p, st, vwhere) for p in parts]
                        v.fields = st.fields
                    if st.fields:
                        v.struct = st
                en.variants.append(v)
            if not en.variants:
                raise DescriptionError(f'{where}: no variants')
            model.enums[name] = en
    resolve(model)
    return model


def structs(model):
    """Records and variant structs: everything with fields."""
    out = list(model.records.values())
    for en in model.enums.values():
        out += [v.struct for v in en.variants if v.struct]
    return out


def resolve(model):
    def fix(t, where):
        t.model = model
        if t.op == 'named':
            if t.name in model.records:
                t.op = 'record'
            elif t.name in model.enums:
                t.op = 'enum'
            else:
                raise DescriptionError(f'{where}: unknown type {t.name}')
        for a in t.args:
            fix(a, where)

    for st in structs(model):
        names = set()
        for f in st.fields:
            where = f'{st.name}.{f.name}'
            if f.name in names:
                raise DescriptionError(f'{where}: field defined twice')
            names.add(f.name)
            fix(f.type, where)
            t = f.type
            if f.rule == 'present' and t.op != 'opt':
                raise DescriptionError(f'{where}: "if present" needs an optional type')
            if f.rule == 'nonempty' and not (t.op == 'list' or (t.op == 'opt' and t.args[0].op == 'list')):
                raise DescriptionError(f'{where}: "if nonempty" needs a list type')
            if f.rule in ('true', 'false') and t.op != 'bool':
                raise DescriptionError(f'{where}: "if {f.rule}" needs a flag')
        for n in st.equality_ignores | st.no_slot | set(st.slot_order or []) | st.rare:
            if n not in names:
                raise DescriptionError(f'{st.name}: names unknown field {n}')
        for f in st.fields:
            if f.rare and f.type.op != 'opt':
                raise DescriptionError(f'{st.name}.{f.name}: only an optional field can be rare')
        if st.slot_order is not None and sorted(st.slot_order) != sorted(
                f.name for f in st.fields if f.type.contains_node(model) and f.name not in st.no_slot):
            raise DescriptionError(f'{st.name}: slot_order must list every slot field once')
        if st.release not in (None, 'left_chain'):
            raise DescriptionError(f'{st.name}: unknown release {st.release!r}')
        if st.release == 'left_chain' and [f.name for f in st.fields[:2]] != ['left', 'right']:
            raise DescriptionError(f'{st.name}: left_chain release needs `left` and `right` first')
    for en in model.enums.values():
        seen = set()
        for v in en.variants:
            if v.name in seen or v.name in ('Tag', 'Held'):
                raise DescriptionError(f'enum {en.name}: bad or repeated variant {v.name}')
            seen.add(v.name)
        if en.in_place:
            for v in en.variants:
                for f in (v.struct.fields if v.struct else []):
                    if not self_contained(model, f.type):
                        raise DescriptionError(f'enum {en.name}.{v.name}: a variant held in place holds only '
                                               'scalars, texts, nodes and tuples of them')
        if en.scalars_in_place:
            if all(v.struct for v in en.variants):
                raise DescriptionError(f'enum {en.name}: scalars_in_place needs a variant without data')
            for v in en.variants:
                l = record_layout(model, v.struct) if v.struct else None
                v.in_value = l is not None and l[0] <= IN_VALUE_BYTES
        if en.tag is not None:
            for v in en.variants:
                if v.value is not None and v.value.op not in ('node', 'record'):
                    raise DescriptionError(f'enum {en.name}.{v.name}: a tagged variant holds fields, a record or a node')
    for k in model.kinds:
        if k.payload_kind == 'record':
            if k.payload_name not in model.records:
                raise DescriptionError(f'kind {k.name}: unknown record {k.payload_name}')
            k.payload = model.records[k.payload_name]
            k.payload.kinds.append(k)
        elif k.payload_kind == 'enum':
            if k.payload_name not in model.enums:
                raise DescriptionError(f'kind {k.name}: unknown enumeration {k.payload_name}')
            k.payload = model.enums[k.payload_name]
            k.payload.kinds.append(k)
    break_cycles(model)
    family_graph(model)
    assign_storage(model)


def self_contained(model, t):
    """Whether a member of type t is complete without any record or data
    enumeration: what a variant held inside its enumeration may hold."""
    if t.op in ('bool', 'char', 'int', 'text', 'span', 'node'):
        return True
    if t.op == 'enum':
        return model.enums[t.name].is_unit
    if t.op in ('opt', 'tuple'):
        return all(self_contained(model, a) for a in t.args)
    return False


def strong_refs(t):
    """Record names whose complete type a member of type t needs."""
    if t.op == 'record':
        return {t.name}
    if t.op in ('opt', 'tuple'):
        out = set()
        for a in t.args:
            out |= strong_refs(a)
        return out
    return set()  # lists, enums (classes of their own), scalars


def break_cycles(model):
    """Orders the structs so that each is defined after the records it holds
    by value; a reference that closes a cycle is held through Box<>."""
    by_name = {st.name: st for st in structs(model)}
    order, state = [], {}

    def visit(st):
        state[st.name] = 1
        for f in st.fields:
            for r in sorted(strong_refs(f.type)):
                s = state.get(r)
                if s == 1:
                    f.boxed_refs.add(r)
                elif s is None:
                    visit(by_name[r])
        state[st.name] = 2
        order.append(st)

    for st in structs(model):
        if st.name not in state:
            visit(st)
    model.struct_order = order


def type_family(model, t):
    """The family whose header defines the record or data enumeration t, or
    None for everything the forward header or the standard library gives."""
    if t.op == 'record':
        return model.records[t.name].family
    if t.op == 'enum' and not model.enums[t.name].is_unit:
        return model.enums[t.name].family
    return None


def held_by_value(t):
    """Types a member of type t holds by value: itself, through optionals and
    tuples, but not through lists (a vector takes an incomplete element)."""
    yield t
    if t.op in ('opt', 'tuple'):
        for a in t.args:
            yield from held_by_value(a)


def family_graph(model):
    """Which families each family's header needs defined first (`needs`: it
    holds their records or data enumerations by value) and which it names
    at all (`refs`). The `needs` graph must have no cycle: each family header
    includes the definitions it needs before its own."""
    needs = {fam: {} for fam in model.families}
    refs = {fam: set() for fam in model.families}
    for st in structs(model):
        for f in st.fields:
            for t in f.type.walk():
                fam = type_family(model, t)
                if fam is not None and fam != st.family:
                    refs[st.family].add(fam)
            for t in held_by_value(f.type):
                fam = type_family(model, t)
                if fam is not None and fam != st.family and t.name not in f.boxed_refs:
                    needs[st.family].setdefault(fam, []).append(f'{st.name}.{f.name}')
    state = {}

    def visit(fam, path):
        state[fam] = 1
        for dep in sorted(needs[fam]):
            if state.get(dep) == 1:
                cycle = path[path.index(dep):] + [fam, dep]
                links = [f'{a} -> {b} ({", ".join(needs[a][b][:3])})' for a, b in zip(cycle, cycle[1:])]
                raise DescriptionError('families hold each other\'s records by value; move a record or hold '
                                       'it through a list:\n    ' + '\n    '.join(links))
            if dep not in state:
                visit(dep, path + [fam])
        state[fam] = 2

    for fam in model.families:
        if fam not in state:
            visit(fam, [])
    model.family_needs = {fam: sorted(deps) for fam, deps in needs.items()}
    model.family_refs = {fam: sorted(deps) for fam, deps in refs.items()}


def layout(model, t):
    """(size, align) of a trivially copyable type, or None."""
    if t.op == 'bool' or t.op == 'char':
        return (1, 1)
    if t.op == 'int':
        n = INT_SIZES[t.name]
        return (n, n)
    if t.op == 'enum' and model.enums[t.name].is_unit:
        return (1, 1)
    if t.op == 'opt':
        inner = layout(model, t.args[0])
        if inner is None:
            return None
        size, align = inner
        return (-(-(size + 1) // align) * align, align)
    return None


def record_layout(model, rec):
    size, align = 0, 1
    for f in rec.fields:
        l = layout(model, f.type)
        if l is None:
            return None
        s, a = l
        size = -(-size // a) * a + s
        align = max(align, a)
    return (-(-max(size, 1) // align) * align, align)


def assign_storage(model):
    for k in model.kinds:
        if k.payload_kind == 'empty':
            k.storage = 'empty'
        elif k.payload_kind == 'record' and k.name in IN_PLACE_CANDIDATES:
            l = record_layout(model, k.payload)
            k.storage = 'inline' if l and l[0] <= 8 else 'boxed'
        elif k.payload_kind == 'enum' and k.payload.is_unit:
            k.storage = 'inline'
        else:
            k.storage = 'boxed'
    ids = {}
    for k in model.kinds:
        if k.payload_kind == 'empty':
            k.payload_id = 0
        elif k.payload_kind == 'node':
            k.payload_id = 1
        else:
            k.payload_id = ids.setdefault(k.payload.name, len(ids) + 2)
    # Expression::unchecked_as finds a payload from its type alone: every kind
    # holding a record or enumeration keeps it alike.
    held = {}
    for k in model.kinds:
        if k.payload_kind in ('record', 'enum'):
            held.setdefault(k.payload.name, set()).add(k.storage)
    for name, st in held.items():
        if len(st) > 1:
            raise DescriptionError(f'{name}: held in place by some kinds only')


def check_counts(model):
    got = {
        'kinds': len(model.kinds),
        'kind_records': len({k.payload_name for k in model.kinds if k.payload_kind == 'record'}),
        'own_name_kinds': sum(1 for k in model.kinds if k.payload_kind == 'record' and k.payload_name == k.name),
        'other_name_kinds': sum(1 for k in model.kinds if k.payload_kind == 'record' and k.payload_name != k.name),
        'enum_kinds': sum(1 for k in model.kinds if k.payload_kind == 'enum'),
        'empty_kinds': sum(1 for k in model.kinds if k.payload_kind == 'empty'),
        'node_kinds': sum(1 for k in model.kinds if k.payload_kind == 'node'),
        'families': len(model.families),
        'shared_records': sum(1 for r in model.records.values()
                              if len(r.kinds) > 1 or (len(r.kinds) == 1 and r.kinds[0].name != r.name and False)),
    }
    # A shared record is held by at least two kinds of other names (`Cast`
    # also by its own kind).
    got['shared_records'] = sum(1 for r in model.records.values()
                                if sum(1 for k in r.kinds if k.name != r.name) >= 2)
    errors = [f'{k}: expected {v}, the description has {got[k]}' for k, v in EXPECTED.items() if got[k] != v]
    for want, kind in ((EXPECTED_EMPTY, 'empty'), (EXPECTED_NODE, 'node'), (EXPECTED_ENUM_KINDS, 'enum')):
        have = [k.name for k in model.kinds if k.payload_kind == kind]
        if sorted(have) != sorted(want):
            errors.append(f'{kind} kinds: expected {want}, got {have}')
    keys = {}
    for k in model.kinds:
        if k.key in keys:
            errors.append(f'kinds {keys[k.key]} and {k.name} share the key {k.key}')
        keys[k.key] = k.name
    names = [k.name for k in model.kinds]
    missing = [n for n in IN_PLACE_CANDIDATES if n not in names]
    if len(IN_PLACE_CANDIDATES) != 14 or missing:
        errors.append(f'kinds with small in-place payloads: 14 expected, unknown {missing}')
    if len(set(names)) != len(names):
        errors.append('a kind is listed twice')
    unused = [r.name for r in model.records.values() if not r.kinds and not referenced(model, r.name)]
    if unused:
        errors.append(f'records neither held by a kind nor used by a field: {unused}')
    if errors:
        raise DescriptionError('the description drifted:\n  ' + '\n  '.join(errors))
    return got


def referenced(model, name):
    for st in structs(model):
        for f in st.fields:
            for t in f.type.walk():
                if t.op == 'record' and t.name == name:
                    return True
    return False


# ---------------------------------------------------------------------------
# Emission helpers




def c_str(s):
    if not all(0x20 <= ord(c) < 0x7F for c in s):
        fail(f'non-ASCII text {s!r}')
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


HEADER = '// Generated by tools/astgen/astgen.py from sql/ast/nodes/*.toml. Do not edit.\n'


def qual_kind(k):
    return f'::varilex::ExpressionKind::{k.name}'


def default_init(model, f):
    # Every scalar member gets one: Expression::make_default builds records
    # default-initialised, with no zero fill before the member initialisers.
    t = f.type
    if t.op in ('bool', 'char', 'int') or (t.op == 'enum' and model.enums[t.name].is_unit):
        return '{}'
    return ''


def emit_kinds_h(model):
    n = len(model.kinds)
    out = [HEADER, '#pragma once', '', '#include <cstddef>', '#include <cstdint>', '#include <string>',
           '#include <string_view>', '', 'namespace vantrel::json {', 'class Writer;', '}', '',
           'namespace varilex {', '',
           '// The kinds of syntax tree nodes, in declaration order; the number of a',
           '// kind is its position and every per-kind table follows this order.',
           'enum class ExpressionKind : std::uint16_t {']
    out += [f'  {k.name} = {k.index},' for k in model.kinds]
    out += ['};', '', f'inline constexpr std::size_t kExpressionKindCount = {n};', '',
            '// Where a node keeps its payload: behind its owning pointer, inside the',
            '// node itself (small trivially copyable payloads), or nowhere (kinds',
            '// without data).',
            'enum class PayloadStorage : std::uint8_t { Boxed, InPlace, Empty };', '',
            'namespace ast_detail {',
            f'inline constexpr PayloadStorage kPayloadStorage[{n}] = {{']
    code = {'boxed': 'PayloadStorage::Boxed', 'inline': 'PayloadStorage::InPlace', 'empty': 'PayloadStorage::Empty'}
    for i in range(0, n, 4):
        out.append('    ' + ' '.join(code[k.storage] + ',' for k in model.kinds[i:i + 4]))
    out += ['};', '',
            '// The payload type of each kind, numbered (0: none, 1: a single node).',
            f'inline constexpr std::uint16_t kPayloadId[{n}] = {{']
    for i in range(0, n, 16):
        out.append('    ' + ' '.join(f'{k.payload_id},' for k in model.kinds[i:i + 16]))
    out += ['};',
            'constexpr std::uint16_t payload_id(ExpressionKind kind) noexcept {',
            '  return kPayloadId[static_cast<std::size_t>(kind)];', '}', '',
            '// Per-kind operations on a payload, generated and split by kind range.',
            'void* copy_payload(ExpressionKind kind, const void* payload);',
            '// The release of a payload held behind a pointer, one entry per kind: the',
            '// payload type\'s delete, which checks the stack first when the payload can',
            '// hold a node (every nested release comes back through it).',
            'using DestroyPayloadFn = void (*)(ExpressionKind kind, void* payload) noexcept;',
            f'extern const DestroyPayloadFn kDestroyPayload[{n}];',
            'inline void destroy_payload(ExpressionKind kind, void* payload) noexcept {',
            '  kDestroyPayload[static_cast<std::size_t>(kind)](kind, payload);', '}',
            'bool equal_payload(ExpressionKind kind, const void* a, const void* b);',
            'void json_payload(ExpressionKind kind, const void* payload, vantrel::json::Writer& w);',
            'void debug_payload(ExpressionKind kind, const void* payload, std::string& out);',
            '}  // namespace ast_detail', '',
            'constexpr PayloadStorage payload_storage(ExpressionKind kind) noexcept {',
            '  return ast_detail::kPayloadStorage[static_cast<std::size_t>(kind)];', '}', '',
            '// The CamelCase name and the snake_case key of a kind (static texts).',
            'std::string_view kind_name(ExpressionKind kind) noexcept;',
            'std::string_view kind_key(ExpressionKind kind) noexcept;',
            '// The key as a JSON member name with the comma before it: `,"key":`.',
            'std::string_view kind_json_key(ExpressionKind kind) noexcept;', '',
            '}  // namespace varilex', '']
    return '\n'.join(out)


def emit_kinds_cpp(model):
    out = [HEADER, '#include "sql/ast/generated/kinds.h"', '', 'namespace varilex {', 'namespace {',
           f'constexpr std::string_view kNames[{len(model.kinds)}] = {{']
    out += [f'    {c_str(k.name)},' for k in model.kinds]
    out += ['};', f'constexpr std::string_view kKeys[{len(model.kinds)}] = {{']
    out += [f'    {c_str(k.key)},' for k in model.kinds]
    for k in model.kinds:
        if not PLAIN_MEMBER_RE.fullmatch(k.key):
            fail(f'kind {k.name}: its key {k.key!r} is written as a ready JSON text and needs a plain name')
    out += ['};', f'constexpr std::string_view kJsonKeys[{len(model.kinds)}] = {{']
    out += ['    ' + c_str(',"' + k.key + '":') + ',' for k in model.kinds]
    out += ['};', '}  // namespace', '',
            'std::string_view kind_name(ExpressionKind kind) noexcept {',
            '  auto i = static_cast<std::size_t>(kind);',
            '  return i < kExpressionKindCount ? kNames[i] : std::string_view("?");', '}', '',
            'std::string_view kind_key(ExpressionKind kind) noexcept {',
            '  auto i = static_cast<std::size_t>(kind);',
            '  return i < kExpressionKindCount ? kKeys[i] : std::string_view("?");', '}', '',
            'std::string_view kind_json_key(ExpressionKind kind) noexcept {',
            '  auto i = static_cast<std::size_t>(kind);',
            '  return i < kExpressionKindCount ? kJsonKeys[i] : std::string_view(",\\"?\\":");', '}', '',
            '}  // namespace varilex', '']
    return '\n'.join(out)


def struct_decl(model, st):
    """Members of a record or variant struct."""
    lines = []
    for f in st.fields:
        lines.append(f'  {model.cpp_type(f.type, f)} {f.cpp_name}{default_init(model, f)};')
    return lines


GEN = 'sql/ast/generated/'


family_header = Model.family_header


def family_defs_header(family):
    return f'{GEN}records_{family}_defs.h'


def emit_records_fwd_h(model):
    out = [HEADER, '// Every record and enumeration of the syntax tree, declared: enough to name',
           '// them in declarations. Enumerations of plain variants are complete here (one',
           '// byte each); the records and the enumerations with data are defined in the',
           '// header of their family, "sql/ast/generated/records_<family>.h".',
           '#pragma once', '', '#include <cstdint>', '#include <string>', '#include <string_view>', '',
           'namespace vantrel::json {', 'class Writer;', '}', '', 'namespace varilex::ast {', '',
           '// ---- Enumerations of unit variants']
    for en in model.enums.values():
        if not en.is_unit:
            continue
        out.append(f'enum class {en.name} : std::uint8_t {{ ' + ', '.join(v.name for v in en.variants) + ' };')
        out.append(f'std::string_view variant_name({en.name} v) noexcept;')
        out.append(f'std::string_view json_text({en.name} v) noexcept;')
        out.append(f'void write_json(vantrel::json::Writer& w, {en.name} v);')
        out.append(f'void write_debug(std::string& out, {en.name} v);')
    out += ['', '// ---- Enumerations with data']
    out += [f'class {en.name};' for en in model.enums.values() if not en.is_unit]
    out += ['', '// ---- Records']
    out += [f'struct {r.name};' for r in model.records.values()]
    out += ['', '}  // namespace varilex::ast', '']
    return '\n'.join(out)


def data_enum_class_head(en):
    """The opening of a data enumeration's class: its tags, the variant
    records declared, and its constructors."""
    n = en.name
    out = [f'class {n} {{', ' public:',
           f'  enum class Tag : std::uint8_t {{ ' + ', '.join(v.name for v in en.variants) + ' };']
    for v in en.variants:
        if v.struct:
            out.append(f'  struct {v.name};')
    out.append(f'  {n}();')
    out.append('  // A variant without data.')
    out.append(f'  explicit {n}(Tag unit_variant);')
    for v in en.variants:
        if v.struct:
            out.append(f'  {n}({v.name} v);')
    return out


def data_enum_class_services(n):
    """The members every data enumeration held in its value declares: the
    raw record, equality and the JSON and debug writers."""
    return ['  // Internal: the raw variant record (null for variants without data).',
            '  const void* raw() const noexcept;',
            f'  static bool ast_equal(const {n}& a, const {n}& b);',
            f'  static void ast_write_json(vantrel::json::Writer& w, const {n}& v);',
            f'  static void ast_write_debug(std::string& out, const {n}& v);',
            f'  friend bool operator==(const {n}& a, const {n}& b) {{ return ast_equal(a, b); }}']


def emit_data_enum_class(model, en):
    if en.in_place:
        return emit_in_place_enum_class(model, en)
    if en.scalars_in_place:
        return emit_scalars_in_place_enum_class(model, en)
    n = en.name
    out = data_enum_class_head(en)
    unit = next((v.name for v in en.variants if v.struct is None), None)
    # A moved-from value holds the first variant without data when there is
    # one; otherwise it keeps its tag without a record (get_if is null).
    reset = f' o.tag_ = Tag::{unit};' if unit else ''
    # Most values end moved from or without data (no record): their end and
    # their being assigned over call nothing.
    out += [f'  {n}(const {n}& o);', f'  {n}({n}&& o) noexcept : tag_(o.tag_), p_(o.p_) {{ o.p_ = nullptr;{reset} }}',
            f'  {n}& operator=(const {n}& o);', f'  {n}& operator=({n}&& o) noexcept {{',
            # o is taken and reset before the old record goes: o may live
            # inside that record (t = std::move(t.get_if<V>()->inner)).
            '    if (this != &o) {', '      const Tag tag = o.tag_;', '      void* p = o.p_;',
            f'      o.p_ = nullptr;{reset}', '      if (p_ != nullptr) release();', '      tag_ = tag;', '      p_ = p;',
            '    }', '    return *this;', '  }',
            f'  ~{n}() {{', '    if (p_ != nullptr) release();', '  }', '',
            '  Tag tag() const noexcept { return tag_; }',
            '  // The variant record when the value is that variant, else null.',
            '  template <class V>', '  V* get_if() noexcept { return tag_ == V::kTag ? static_cast<V*>(p_) : nullptr; }',
            '  template <class V>',
            '  const V* get_if() const noexcept { return tag_ == V::kTag ? static_cast<const V*>(p_) : nullptr; }',
            '  // Internal: the raw variant record (null for variants without data).',
            '  const void* raw() const noexcept { return p_; }',
            f'  static bool ast_equal(const {n}& a, const {n}& b);',
            f'  static void ast_write_json(vantrel::json::Writer& w, const {n}& v);',
            f'  static void ast_write_debug(std::string& out, const {n}& v);',
            f'  friend bool operator==(const {n}& a, const {n}& b) {{ return ast_equal(a, b); }}',
            ' private:', '  void release() noexcept;', '  Tag tag_;', '  void* p_ = nullptr;', '};',
            f'std::string_view variant_name({n}::Tag t) noexcept;', '']
    return out


def emit_scalars_in_place_enum_class(model, en):
    """A data enumeration whose variants of plain scalars are held in the
    value (`held_.bytes`) and whose other variants are on the heap
    (`held_.p`, with `boxed_` set)."""
    n = en.name
    out = data_enum_class_head(en)
    unit = next(v.name for v in en.variants if v.struct is None)
    # A moved-from value holds the first variant without data.
    reset = f'o.held_.p = nullptr; o.tag_ = Tag::{unit}; o.boxed_ = false;'
    # A variant held in the value is copied with its bytes: only a record on
    # the heap is copied (copy_boxed) or released.
    out += [f'  {n}(const {n}& o) : held_(o.held_), tag_(o.tag_), boxed_(o.boxed_) {{',
            '    if (boxed_) copy_boxed(o);', '  }',
            f'  {n}({n}&& o) noexcept : held_(o.held_), tag_(o.tag_), boxed_(o.boxed_) {{ {reset} }}',
            f'  {n}& operator=(const {n}& o);', f'  {n}& operator=({n}&& o) noexcept {{',
            # o is taken and reset before the old record goes: o may live
            # inside that record.
            '    if (this != &o) {', '      const auto held = o.held_;', '      const Tag tag = o.tag_;',
            '      const bool boxed = o.boxed_;', f'      {reset}', '      if (boxed_) release();', '      held_ = held;',
            '      tag_ = tag;', '      boxed_ = boxed;', '    }', '    return *this;', '  }',
            f'  ~{n}() {{', '    if (boxed_) release();', '  }', '',
            '  Tag tag() const noexcept { return tag_; }',
            '  // The variant record when the value is that variant, else null.',
            '  template <class V>', '  V* get_if() noexcept {', '    if (tag_ != V::kTag) return nullptr;',
            '    if constexpr (V::kInValue) return std::launder(reinterpret_cast<V*>(held_.bytes));',
            '    else return static_cast<V*>(held_.p);', '  }',
            '  template <class V>', '  const V* get_if() const noexcept {', '    if (tag_ != V::kTag) return nullptr;',
            '    if constexpr (V::kInValue) return std::launder(reinterpret_cast<const V*>(held_.bytes));',
            '    else return static_cast<const V*>(held_.p);', '  }',
            *data_enum_class_services(n),
            ' private:', f'  void copy_boxed(const {n}& o);', '  void release() noexcept;',
            '  // A record on the heap, or the bytes of one held here.',
            f'  union Held {{', '    void* p;', f'    alignas(8) unsigned char bytes[{IN_VALUE_BYTES}];', '  };',
            '  Held held_{nullptr};', '  Tag tag_;', '  // Whether `held_.p` owns a record on the heap.',
            '  bool boxed_ = false;', '};',
            f'std::string_view variant_name({n}::Tag t) noexcept;', '']
    return out


def emit_in_place_enum_class(model, en):
    """A data enumeration whose variant record lives inside the value: its
    variant structs are defined in the class, held in a union."""
    n = en.name
    data = [v for v in en.variants if v.struct]
    out = [f'class {n} {{', ' public:',
           f'  enum class Tag : std::uint8_t {{ ' + ', '.join(v.name for v in en.variants) + ' };']
    for v in data:
        out += ['  ' + line if line else line for line in emit_struct(model, v.struct, nested=True)]
    out.append(f'  {n}();')
    out.append('  // A variant without data.')
    out.append(f'  explicit {n}(Tag unit_variant);')
    for v in data:
        out.append(f'  {n}({v.name} v);')
    # The variant record built in the value from its fields: no record apart
    # to move in (a short string's move copies its characters again).
    out += ['  template <class V, class... F>',
            f'  explicit {n}(std::in_place_type_t<V>, F&&... fields) : tag_(V::kTag) {{',
            '    ::new (static_cast<void*>(&held_)) V{std::forward<F>(fields)...};', '  }']
    out += [f'  {n}(const {n}& o);', f'  {n}({n}&& o) noexcept;',
            f'  {n}& operator=(const {n}& o);', f'  {n}& operator=({n}&& o) noexcept;', f'  ~{n}();', '',
            '  Tag tag() const noexcept { return tag_; }',
            '  // The variant record when the value is that variant, else null.',
            '  template <class V>',
            '  V* get_if() noexcept { return tag_ == V::kTag ? static_cast<V*>(static_cast<void*>(&held_)) : nullptr; }',
            '  template <class V>', '  const V* get_if() const noexcept {',
            '    return tag_ == V::kTag ? static_cast<const V*>(static_cast<const void*>(&held_)) : nullptr;', '  }',
            *data_enum_class_services(n),
            ' private:',
            '  // Builds the held record of `o`\'s variant, copied or moved, into empty',
            '  // storage: the caller has released the record held before.',
            f'  void construct_from(const {n}& o);', f'  void construct_from({n}&& o) noexcept;',
            '  void release() noexcept;',
            '  // The record of the variant `tag_` names (none for variants without data).',
            '  union Held {', '    Held() noexcept {}', '    ~Held() {}']
    out += [f'    {v.name} {v.name.lower()}_;' for v in data]
    out += ['  };', '  Tag tag_;', '  Held held_;', '};',
            f'std::string_view variant_name({n}::Tag t) noexcept;', '']
    return out


def emit_struct(model, st, nested=False):
    if nested:
        en, v = st.variant_of
        out = [f'struct {v.name} {{', f'  static constexpr Tag kTag = Tag::{v.name};']
    elif st.variant_of:
        en, v = st.variant_of
        out = [f'struct {en.name}::{v.name} {{', f'  static constexpr {en.name}::Tag kTag = {en.name}::Tag::{v.name};']
        if en.scalars_in_place:
            out.append(f'  static constexpr bool kInValue = {"true" if v.in_value else "false"};')
    else:
        out = [f'struct {st.name} {{']
    out += struct_decl(model, st)
    c = st.cpp_name
    # Static members rather than free overloads: lookup of a free name shared
    # by hundreds of records costs every including file dearly.
    out += [f'  static bool ast_equal(const {c}& a, const {c}& b);',
            f'  static void ast_write_json(vantrel::json::Writer& w, const {c}& r);',
            f'  static void ast_write_json_fields(vantrel::json::Writer& w, const {c}& r);',
            f'  static void ast_write_debug(std::string& out, const {c}& r);',
            f'  friend bool operator==(const {c}& a, const {c}& b) {{ return ast_equal(a, b); }}',
            '};']
    if st.release == 'left_chain':
        out.append('// Detaches the left chain of the same kind before the record is released.')
        out.append(f'void release_left_chain(ExpressionKind kind, {st.name}& r) noexcept;')
    out.append('')
    return out


def emit_payload_traits(model, family):
    payloads = {}
    for k in model.kinds:
        if k.payload_kind in ('record', 'enum') and k.payload.family == family:
            payloads.setdefault(k.payload.cpp_name, []).append(k)
    out = []
    for cpp, ks in payloads.items():
        inplace = ks[0].storage == 'inline'
        out += ['template <>', f'struct PayloadTraits<{cpp}> {{',
                f'  static constexpr bool kInPlace = {"true" if inplace else "false"};',
                f'  static constexpr bool kOneKind = {"true" if len(ks) == 1 else "false"};',
                f'  static constexpr ExpressionKind kKind = {qual_kind(ks[0])};',
                f'  static constexpr std::uint16_t kPayloadId = {ks[0].payload_id};',
                '  static constexpr bool holds(ExpressionKind k) noexcept {',
                '    return ::varilex::ast_detail::payload_id(k) == kPayloadId;', '  }', '};']
        if inplace:
            out.append(f'static_assert(sizeof({cpp}) <= 8 && std::is_trivially_copyable_v<{cpp}>);')
    return out


def emit_family_defs_h(model, family):
    out = [HEADER, f'// The records and enumerations of sql/ast/nodes/{family}.toml. Include',
           f'// "{family_header(family)}" instead: it also completes the records',
           '// these hold in lists.', '#pragma once', '',
           '#include <cstdint>']
    # Records held in an enumeration's own bytes are built there by placement
    # new and reached through std::launder.
    if any(en.family == family and (en.scalars_in_place or en.in_place) for en in model.enums.values()):
        out.append('#include <new>')
    out += ['#include <optional>', '#include <string>', '#include <string_view>',
            '#include <tuple>', '#include <type_traits>', '#include <utility>', '#include <vector>', '',
            '#include "sql/ast/box.h"', '#include "sql/ast/expression.h"', '#include "sql/core/span.h"',
            f'#include "{GEN}records_fwd.h"', '#include "sql/support/comment_list.h"']
    # Families whose records these hold by value are defined first.
    out += [f'#include "{family_defs_header(dep)}"' for dep in model.family_needs[family]]
    out += ['', 'namespace varilex::ast {', '']
    for en in model.enums.values():
        if en.family == family and not en.is_unit:
            out += emit_data_enum_class(model, en)
    for st in model.struct_order:
        if st.family == family and not (st.variant_of and st.variant_of[0].in_place):
            out += emit_struct(model, st)
    out += emit_payload_traits(model, family)
    out += ['', '}  // namespace varilex::ast', '']
    return '\n'.join(out)


def emit_family_h(model, family):
    out = [HEADER, f'// The records and enumerations of sql/ast/nodes/{family}.toml, complete together',
           '// with the records of other families they hold.', '#pragma once', '',
           f'#include "{family_defs_header(family)}"']
    out += [f'#include "{family_header(ref)}"' for ref in model.family_refs[family]]
    out.append('')
    return '\n'.join(out)


def emit_records_h(model):
    out = [HEADER, '// Every family of records and enumerations of the syntax tree.', '#pragma once', '']
    out += [f'#include "{family_header(fam)}"' for fam in model.families]
    out.append('')
    return '\n'.join(out)


# A member name written straight into a ready text: it must read as itself
# inside JSON quotes, which a plain ASCII identifier always does.
PLAIN_MEMBER_RE = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')


def ready_member(st, f, value):
    """The text `"name":value` of a member written in one append."""
    if not PLAIN_MEMBER_RE.fullmatch(f.name):
        fail(f'{st.name}.{f.name}: a member written as one ready text needs a plain name (no JSON escaping)')
    return c_str(f'"{f.name}":{value}')


def json_field_lines(model, st, var='r'):
    lines = []
    for f in st.fields:
        if f.rule == 'never':
            continue
        acc = f'{var}.{f.cpp_name}'
        put = [f'w.key<{c_str(f.name)}>();', f'io::json_value(w, {acc});']
        # The commonest members go in as one ready text: a flag with its
        # value, an empty comment list, an absent optional value.
        if f.type.op == 'bool':
            put = [f'w.raw({acc} ? {ready_member(st, f, "true")} : {ready_member(st, f, "false")});']
        elif f.comment_list or (f.type.op == 'opt' and f.rule == 'always'):
            none, text = (f'{acc}.empty()', '[]') if f.comment_list else (f'!{acc}', 'null')
            put = [f'if ({none}) {{', f'  w.raw({ready_member(st, f, text)});', '} else {'] + \
                  ['  ' + s for s in put] + ['}']
        if f.rule == 'always':
            lines += ['  ' + s for s in put]
        else:
            cond = {'present': f'{acc}.has_value()', 'nonempty': f'io::is_nonempty({acc})',
                    'true': acc, 'false': f'!{acc}'}[f.rule]
            lines.append(f'  if ({cond}) {{')
            lines += ['    ' + s for s in put]
            lines.append('  }')
    return lines


def debug_field_lines(st, var='r'):
    lines = []
    for i, f in enumerate(st.fields):
        sep = ', ' if i else ' '
        lines.append(f'  out += {c_str(sep + f.name + ": ")};')
        lines.append(f'  io::debug_value(out, {var}.{f.cpp_name});')
    return lines


def eq_expr(st):
    # Positions compare by their four numbers only.
    parts = [f'io::same_span(a.{f.cpp_name}, b.{f.cpp_name})' if repr(f.type) in ('span', 'span?')
             else f'a.{f.cpp_name} == b.{f.cpp_name}' for f in st.fields if f.name not in st.equality_ignores]
    return ' &&\n         '.join(parts) if parts else 'true'


def emit_family_cpp(model, family):
    out = [HEADER, f'#include "{family_header(family)}"', '#include "sql/ast/value_io.h"', '', '#include <new>', '',
           '#include "sql/support/internal_failure.h"', '#include "sql/support/json/writer.h"', '',
           'namespace varilex::ast {', '', 'using vantrel::json::Writer;', '']
    for st in model.struct_order:
        if st.family != family:
            continue
        c = st.cpp_name
        out.append(f'bool {c}::ast_equal(const {c}& a, const {c}& b) {{')
        if not [f for f in st.fields if f.name not in st.equality_ignores]:
            out.append('  (void)a;\n  (void)b;')
        out.append(f'  return {eq_expr(st)};')
        out.append('}')
        out.append('')
        out.append(f'void {c}::ast_write_json_fields(Writer& w, const {c}& r) {{')
        if not st.fields:
            out.append('  (void)w;\n  (void)r;')
        out += json_field_lines(model, st)
        out.append('}')
        out.append('')
        short = st.variant_of[1].name if st.variant_of else st.name
        out.append(f'void {c}::ast_write_debug(std::string& out, const {c}& r) {{')
        out.append(f'  out += {c_str(short + " {")};')
        out += debug_field_lines(st)
        out.append('  out += " }";')
        out.append('}')
        out.append('')
        out += [f'void {c}::ast_write_json(Writer& w, const {c}& r) {{', '  w.begin_object();',
                '  ast_write_json_fields(w, r);', '  w.end_object();', '}', '']
    for en in model.enums.values():
        if en.family != family:
            continue
        out += emit_enum_cpp(model, en)
    out += ['}  // namespace varilex::ast', '']
    return '\n'.join(out)


def emit_enum_cpp(model, en):
    n = en.name
    out = []
    if en.is_unit:
        out.append(f'std::string_view variant_name({n} v) noexcept {{')
        out.append('  switch (v) {')
        for v in en.variants:
            out.append(f'    case {n}::{v.name}: return {c_str(v.name)};')
        out += ['  }', '  return "?";', '}', '']
        out.append(f'std::string_view json_text({n} v) noexcept {{')
        out.append('  switch (v) {')
        for v in en.variants:
            out.append(f'    case {n}::{v.name}: return {c_str(v.json_text)};')
        out += ['  }', '  return "?";', '}', '']
        out.append(f'void write_json(Writer& w, {n} v) {{ w.string(json_text(v)); }}')
        out.append(f'void write_debug(std::string& out, {n} v) {{ out += variant_name(v); }}')
        out.append('')
        return out
    if en.in_place:
        out += emit_in_place_lifetime(en)
    elif en.scalars_in_place:
        out += emit_scalars_in_place_lifetime(en)
    else:
        out += emit_enum_lifetime(en)
    out.append(f'bool {n}::ast_equal(const {n}& a, const {n}& b) {{')
    out.append('  if (a.tag() != b.tag()) return false;')
    out.append('  switch (a.tag()) {')
    for v in en.variants:
        if v.struct:
            out.append(f'    case {n}::Tag::{v.name}: return io::variant_equal<{n}::{v.name}>(a, b);')
    out += ['    default: return true;', '  }', '}', '']
    out.append(f'std::string_view variant_name({n}::Tag t) noexcept {{')
    out.append('  switch (t) {')
    for v in en.variants:
        out.append(f'    case {n}::Tag::{v.name}: return {c_str(v.name)};')
    out += ['  }', '  return "?";', '}', '']
    # JSON
    out.append(f'void {n}::ast_write_json(Writer& w, const {n}& v) {{')
    out.append('  switch (v.tag()) {')
    for var in en.variants:
        out.append(f'    case {n}::Tag::{var.name}: {{')
        ref = f'io::variant_ref<{n}::{var.name}>(v)'
        if en.tag is not None:
            out += ['      w.begin_object();', f'      w.key<{c_str(en.tag)}>();', f'      w.string({c_str(var.json_text)});']
            if var.value is not None and var.value.op == 'node':
                out.append(f'      io::json_node_member(w, {ref}.value);')
            elif var.value is not None:
                rec = model.records[var.value.name].cpp_name
                out.append(f'      {rec}::ast_write_json_fields(w, {ref}.value);')
            elif var.struct:
                out.append(f'      {n}::{var.name}::ast_write_json_fields(w, {ref});')
            out.append('      w.end_object();')
        else:
            if var.struct is None:
                out.append(f'      w.string({c_str(var.json_text)});')
            elif var.value is not None:
                out += ['      w.begin_object();', f'      w.key<{c_str(var.json_text)}>();',
                        f'      io::json_value(w, {ref}.value);', '      w.end_object();']
            else:
                out += ['      w.begin_object();', f'      w.key<{c_str(var.json_text)}>();', '      w.begin_object();',
                        f'      {n}::{var.name}::ast_write_json_fields(w, {ref});', '      w.end_object();',
                        '      w.end_object();']
        out.append('      return;')
        out.append('    }')
    out += ['  }', '}', '']
    out.append(f'void {n}::ast_write_debug(std::string& out, const {n}& v) {{')
    out.append('  switch (v.tag()) {')
    for var in en.variants:
        if var.value is not None:
            out.append(f'    case {n}::Tag::{var.name}:')
            out.append(f'      out += {c_str(var.name + "(")};')
            out.append(f'      io::debug_value(out, io::variant_ref<{n}::{var.name}>(v).value);')
            out.append('      out += ")";')
            out.append('      return;')
        elif var.struct:
            out.append(f'    case {n}::Tag::{var.name}: {n}::{var.name}::ast_write_debug(out, io::variant_ref<{n}::{var.name}>(v)); return;')
        else:
            out.append(f'    case {n}::Tag::{var.name}: out += {c_str(var.name)}; return;')
    out += ['  }', '}', '']
    return out


def emit_unit_variant_constructor(en):
    """The constructor from a variant without data; a variant with data
    named there is an internal failure."""
    n = en.name
    out = [f'{n}::{n}(Tag unit_variant) : tag_(unit_variant) {{', '  switch (unit_variant) {']
    out += [f'    case Tag::{v.name}:' for v in en.variants if v.struct]
    if any(v.struct for v in en.variants):
        out.append(f'      vantrel::internal_failure("{n}: variant with data built without its data");')
    return out + ['    default:', '      break;', '  }', '}']


def emit_copy_assignment(en):
    n = en.name
    return [f'{n}& {n}::operator=(const {n}& o) {{', '  if (this != &o) {', f'    {n} copy(o);',
            '    *this = std::move(copy);', '  }', '  return *this;', '}']


def emit_enum_lifetime(en):
    """Constructors, assignment and release of a data enumeration whose
    variant record is on the heap."""
    n = en.name
    out = []
    first = en.variants[0]
    out.append(f'{n}::{n}() : tag_(Tag::{first.name}) {{')
    if first.struct:
        out.append(f'  p_ = new {first.name}();')
    out.append('}')
    out += emit_unit_variant_constructor(en)
    for v in en.variants:
        if v.struct:
            out.append(f'{n}::{n}({v.name} v) : tag_(Tag::{v.name}), p_(new {v.name}(std::move(v))) {{}}')
    out.append(f'{n}::{n}(const {n}& o) : tag_(o.tag_) {{')
    out.append('  if (o.p_ == nullptr) return;')
    out.append('  switch (tag_) {')
    for v in en.variants:
        if v.struct:
            out.append(f'    case Tag::{v.name}: p_ = new {v.name}(*static_cast<const {v.name}*>(o.p_)); break;')
    out += ['    default: break;', '  }', '}']
    out.append(f'void {n}::release() noexcept {{')
    out.append('  if (p_ == nullptr) return;')
    out.append('  switch (tag_) {')
    for v in en.variants:
        if v.struct:
            out.append(f'    case Tag::{v.name}: delete static_cast<{v.name}*>(p_); break;')
    out += ['    default: break;', '  }', '  p_ = nullptr;', '}']
    out += emit_copy_assignment(en)
    return out + ['']


def emit_scalars_in_place_lifetime(en):
    """Constructors, assignment and release of a data enumeration whose
    variants of plain scalars are held in the value, the others on the heap."""
    n = en.name
    out = []
    first = en.variants[0]
    out.append(f'{n}::{n}() : tag_(Tag::{first.name}) {{')
    if first.struct and first.in_value:
        out.append(f'  new (held_.bytes) {first.name}();')
    elif first.struct:
        out += [f'  held_.p = new {first.name}();', '  boxed_ = true;']
    out.append('}')
    out += emit_unit_variant_constructor(en)
    for v in en.variants:
        if not v.struct:
            continue
        if v.in_value:
            out.append(f'static_assert(std::is_trivially_copyable_v<{n}::{v.name}> && sizeof({n}::{v.name}) <= '
                       f'{IN_VALUE_BYTES} && alignof({n}::{v.name}) <= 8);')
            out.append(f'{n}::{n}({v.name} v) : tag_(Tag::{v.name}) {{ new (held_.bytes) {v.name}(v); }}')
        else:
            out.append(f'{n}::{n}({v.name} v) : held_{{new {v.name}(std::move(v))}}, tag_(Tag::{v.name}), '
                       'boxed_(true) {}')
    out.append(f'void {n}::copy_boxed(const {n}& o) {{')
    out.append('  switch (tag_) {')
    for v in en.variants:
        if v.struct and not v.in_value:
            out.append(f'    case Tag::{v.name}: held_.p = new {v.name}(*static_cast<const {v.name}*>(o.held_.p)); '
                       'break;')
    out += ['    default: break;', '  }', '}']
    out.append(f'void {n}::release() noexcept {{')
    out.append('  switch (tag_) {')
    for v in en.variants:
        if v.struct and not v.in_value:
            out.append(f'    case Tag::{v.name}: delete static_cast<{v.name}*>(held_.p); break;')
    out += ['    default: break;', '  }', '  held_.p = nullptr;', '  boxed_ = false;', '}']
    out += [f'const void* {n}::raw() const noexcept {{', '  if (boxed_) return held_.p;', '  switch (tag_) {']
    out += [f'    case Tag::{v.name}:' for v in en.variants if v.in_value]
    out += ['      return held_.bytes;', '    default:', '      return nullptr;', '  }', '}']
    out += emit_copy_assignment(en)
    return out + ['']


def emit_in_place_lifetime(en):
    """Constructors, assignment and release of a data enumeration whose
    variant record is held in the value (the union `held_`)."""
    n = en.name
    data = [v for v in en.variants if v.struct]

    def each(fmt):
        return [f'    case Tag::{v.name}: ' + fmt.format(V=v.name, m=f'{v.name.lower()}_') for v in data]

    first = en.variants[0]
    out = [f'{n}::{n}() : tag_(Tag::{first.name}) {{']
    if first.struct:
        out.append(f'  new (&held_.{first.name.lower()}_) {first.name}();')
    out.append('}')
    out += emit_unit_variant_constructor(en)
    for v in data:
        out.append(f'{n}::{n}({v.name} v) : tag_(Tag::{v.name}) {{ new (&held_.{v.name.lower()}_) {v.name}(std::move(v)); }}')
    out += [f'void {n}::construct_from(const {n}& o) {{', '  tag_ = o.tag_;', '  switch (tag_) {']
    out += each('new (&held_.{m}) {V}(o.held_.{m}); break;')
    out += ['    default: break;', '  }', '}']
    # The moves are noexcept: a variant whose move could throw would end the process.
    out += [f'static_assert(std::is_nothrow_move_constructible_v<{n}::{v.name}>);' for v in data]
    out += [f'void {n}::construct_from({n}&& o) noexcept {{', '  tag_ = o.tag_;', '  switch (tag_) {']
    out += each('new (&held_.{m}) {V}(std::move(o.held_.{m})); break;')
    out += ['    default: break;', '  }', '}']
    out += [f'void {n}::release() noexcept {{', '  switch (tag_) {']
    out += each('held_.{m}.~{V}(); break;')
    out += ['    default: break;', '  }', '}']
    out += [f'const void* {n}::raw() const noexcept {{', '  switch (tag_) {']
    out += [f'    case Tag::{v.name}:' for v in data]
    out += ['      return &held_;', '    default:', '      return nullptr;', '  }', '}']
    out += [f'{n}::{n}(const {n}& o) {{ construct_from(o); }}',
            f'{n}::{n}({n}&& o) noexcept {{ construct_from(std::move(o)); }}']
    out += [f'{n}::~{n}() {{ release(); }}'] + emit_copy_assignment(en)
    # o is moved out before the old value goes: o may live inside it.
    out += [f'{n}& {n}::operator=({n}&& o) noexcept {{', '  if (this != &o) {', f'    {n} taken(std::move(o));',
            '    release();', '    construct_from(std::move(taken));', '  }', '  return *this;', '}', '']
    return out


def chunks(model):
    n = len(model.kinds)
    size = -(-n // DISPATCH_CHUNKS)
    return [(i, min(i + size, n)) for i in range(0, n, size)]


def group_cases(kinds):
    groups = {}
    for k in kinds:
        groups.setdefault(k.cpp_payload, []).append(k)
    return groups


def payload_holds_node(model, k):
    """Whether a payload of kind `k` can hold a node (so its release can
    nest): a record or enumeration through any field, a node always."""
    if k.payload_kind in ('record', 'enum'):
        return Type(k.payload_kind, k.payload_name).contains_node(model)
    return True


def destroy_functions(idx, boxed):
    """The release function of each payload type held behind a pointer in a
    chunk: (name, C++ type, kinds)."""
    return [(f'destroy_payload_{idx}_{j}', cpp, group) for j, (cpp, group) in enumerate(group_cases(boxed).items())]


def emit_dispatch_chunk(model, idx, lo, hi):
    ks = [k for k in model.kinds[lo:hi] if k.payload_kind != 'empty']
    boxed = [k for k in ks if k.storage == 'boxed']
    families = sorted({k.payload.family for k in ks if k.payload_kind in ('record', 'enum')})
    out = [HEADER] + [f'#include "{family_header(fam)}"' for fam in families]
    out += ['#include "sql/ast/value_io.h"', '',
            '#include "sql/support/internal_failure.h"', '#include "sql/support/json/writer.h"',
            '#include "sql/support/stack_growth.h"', '',
            'namespace varilex::ast_detail {', '', 'using namespace ::varilex::ast;', '',
            '// The release of a node on a fresh stack segment (expression.cpp).',
            'void release_on_fresh_segment(ExpressionKind kind, void* p) noexcept;', '',
            'namespace {',
            '// A plain delete without its test for null: a node\'s payload never is.',
            'template <class T>',
            'inline void delete_payload(void* p) noexcept {',
            '  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);',
            '  static_cast<T*>(p)->~T();',
            '  ::operator delete(p, sizeof(T));',
            '}',
            '}  // namespace', '']

    def cases(ks_):
        for cpp, group in group_cases(ks_).items():
            yield cpp, group, '\n'.join(f'    case {qual_kind(k)}:' for k in group)

    out.append(f'void* copy_payload_{idx}(ExpressionKind kind, const void* p) {{')
    out.append('  switch (kind) {')
    for cpp, group, labels in cases(boxed):
        out.append(labels)
        out.append(f'      return new {cpp}(*static_cast<const {cpp}*>(p));')
    out += ['    default:', '      vantrel::internal_failure("copy of a payload not held behind a pointer");',
            '  }', '}', '']
    for fn, cpp, group in destroy_functions(idx, boxed):
        rec = group[0].payload if group[0].payload_kind == 'record' else None
        nests = payload_holds_node(model, group[0])
        left_chain = rec is not None and rec.release == 'left_chain'
        out.append(f'void {fn}(ExpressionKind{" kind" if nests or left_chain else ""}, void* p) noexcept {{')
        if nests:
            out.append('  if (vantrel::stack_runs_low()) [[unlikely]]')
            out.append('    return release_on_fresh_segment(kind, p);')
        if left_chain:
            out.append(f'  release_left_chain(kind, *static_cast<{cpp}*>(p));')
        out.append(f'  delete_payload<{cpp}>(p);')
        out.append('}')
    out.append('')
    out.append(f'bool equal_payload_{idx}(ExpressionKind kind, const void* a, const void* b) {{')
    out.append('  switch (kind) {')
    for cpp, group, labels in cases(ks):
        out.append(labels)
        out.append(f'      return *static_cast<const {cpp}*>(a) == *static_cast<const {cpp}*>(b);')
    out += ['    default:', '      return true;', '  }', '}', '']
    out.append(f'void json_payload_{idx}(ExpressionKind kind, const void* p, vantrel::json::Writer& w) {{')
    out.append('  switch (kind) {')
    for cpp, group, labels in cases(ks):
        out.append(labels)
        out.append(f'      io::json_value(w, *static_cast<const {cpp}*>(p));')
        out.append('      return;')
    out += ['    default:', '      w.null();', '      return;', '  }', '}', '']
    out.append(f'void debug_payload_{idx}(ExpressionKind kind, const void* p, std::string& out) {{')
    out.append('  switch (kind) {')
    for cpp, group, labels in cases(ks):
        out.append(labels)
        out.append(f'      io::debug_value(out, *static_cast<const {cpp}*>(p));')
        out.append('      return;')
    out += ['    default:', '      out += kind_name(kind);', '      return;', '  }', '}', '',
            '}  // namespace varilex::ast_detail', '']
    return '\n'.join(out)


def emit_dispatch(model):
    ch = chunks(model)
    out = [HEADER, '#include "sql/ast/generated/kinds.h"', '', '#include "sql/support/stack_growth.h"', '',
           'namespace varilex::ast_detail {', '']
    sigs = {
        'copy': ('void*', 'const void* p', 'p'),
        'equal': ('bool', 'const void* a, const void* b', 'a, b'),
        'json': ('void', 'const void* p, vantrel::json::Writer& w', 'p, w'),
        'debug': ('void', 'const void* p, std::string& out', 'p, out'),
    }
    for name, (ret, params, args) in sigs.items():
        for i, _ in enumerate(ch):
            out.append(f'{ret} {name}_payload_{i}(ExpressionKind kind, {params});')
    out.append('')
    # The release goes through one table entry per kind: a direct call of the
    # payload type's delete, with no dispatch on the kind's range first.
    release_of = {}
    for i, (lo, hi) in enumerate(ch):
        boxed = [k for k in model.kinds[lo:hi] if k.storage == 'boxed']
        for fn, _, group in destroy_functions(i, boxed):
            out.append(f'void {fn}(ExpressionKind kind, void* p) noexcept;')
            for k in group:
                release_of[k.index] = fn
    out += ['', 'namespace {',
            '// Kinds not held behind a pointer: their node owns no block.',
            'void destroy_nothing(ExpressionKind, void*) noexcept {}', '}  // namespace', '',
            f'constinit const DestroyPayloadFn kDestroyPayload[{len(model.kinds)}] = {{']
    out += [f'    {release_of.get(k.index, "destroy_nothing")},' for k in model.kinds]
    out += ['};', '']
    out.append('namespace {')
    out.append('inline unsigned chunk_of(ExpressionKind kind) noexcept {')
    out.append('  auto i = static_cast<unsigned>(kind);')
    for i, (lo, hi) in enumerate(ch[:-1]):
        out.append(f'  if (i < {hi}) return {i};')
    out.append(f'  return {len(ch) - 1};')
    out.append('}')
    out.append('}  // namespace')
    out.append('')
    for name, (ret, params, args) in sigs.items():
        out.append(f'{ret} {name}_payload(ExpressionKind kind, {params}) {{')
        out.append('  // Every recursion over a tree passes through here once per node.')
        out.append('  return vantrel::with_stack_growth([&]() -> ' + ret + ' {')
        out.append('    switch (chunk_of(kind)) {')
        for i, _ in enumerate(ch):
            out.append(f'      case {i}: return {name}_payload_{i}(kind, {args});')
        out.append(f'      default: return {name}_payload_0(kind, {args});')
        out.append('    }')
        out.append('  });')
        out.append('}')
        out.append('')
    out.append('}  // namespace varilex::ast_detail')
    out.append('')
    return '\n'.join(out)


# Fields that many records share with one type; node operations reach them
# through one generated accessor per field instead of a switch of their own.
COMMON_FIELDS = {'inferred_type': 'DataType?', 'trailing_comments': '[text]'}


def common_field_holders(model, name, ty):
    holders = []
    for k in model.kinds:
        if k.payload_kind != 'record':
            continue
        f = next((f for f in k.payload.fields if f.name == name), None)
        if f is None:
            continue
        if repr(f.type) != ty:
            fail(f'{k.payload.name}.{name}: expected type {ty}, found {f.type!r}')
        holders.append(k)
    return holders


def common_field_cpp(model, name, ty):
    field = Field(name, TypeParser(ty, name).parse_named(model), 'always', None)
    return model.cpp_type(field.type, field)


def emit_fields_h(model):
    out = [HEADER, '#pragma once', '', '#include <optional>', '#include <string>', '#include <vector>', '',
           '#include "sql/ast/box.h"', '#include "sql/ast/generated/kinds.h"', f'#include "{GEN}records_fwd.h"',
           '#include "sql/support/comment_list.h"', '',
           'namespace varilex::ast_detail {',
           '// The field of that name in the payload of a node of `kind`, or null when',
           '// the kind\'s record has none.']
    for name, ty in COMMON_FIELDS.items():
        cpp = common_field_cpp(model, name, ty)
        out.append(f'{cpp}* field_{name}(ExpressionKind kind, void* payload) noexcept;')
    out += ['}  // namespace varilex::ast_detail', '']
    return '\n'.join(out)


def emit_fields_cpp(model):
    holders = {name: common_field_holders(model, name, ty) for name, ty in COMMON_FIELDS.items()}
    families = sorted({k.payload.family for ks in holders.values() for k in ks})
    out = [HEADER, f'#include "{GEN}fields.h"', '']
    out += [f'#include "{family_header(fam)}"' for fam in families]
    out += ['', 'namespace varilex::ast_detail {', '']
    for name, ty in COMMON_FIELDS.items():
        cpp = common_field_cpp(model, name, ty)
        out.append(f'{cpp}* field_{name}(ExpressionKind kind, void* payload) noexcept {{')
        out.append('  switch (kind) {')
        for cpp_payload, group in group_cases(holders[name]).items():
            out += [f'    case {qual_kind(k)}:' for k in group]
            out.append(f'      return &static_cast<{cpp_payload}*>(payload)->{cpp_ident(name)};')
        out += ['    default:', '      return nullptr;', '  }', '}', '']
    out += ['}  // namespace varilex::ast_detail', '']
    return '\n'.join(out)


def generate(model, out_dir):
    gdir = os.path.join(out_dir, 'sql', 'ast', 'generated')
    os.makedirs(gdir, exist_ok=True)
    files = {
        'kinds.h': emit_kinds_h(model),
        'kinds.cpp': emit_kinds_cpp(model),
        'records_fwd.h': emit_records_fwd_h(model),
        'records.h': emit_records_h(model),
        'dispatch.cpp': emit_dispatch(model),
        'fields.h': emit_fields_h(model),
        'fields.cpp': emit_fields_cpp(model),
    }
    files.update(samples.generate(model))
    for fam in model.families:
        files[f'records_{fam}_defs.h'] = emit_family_defs_h(model, fam)
        files[f'records_{fam}.h'] = emit_family_h(model, fam)
        files[f'records_{fam}.cpp'] = emit_family_cpp(model, fam)
    for i, (lo, hi) in enumerate(chunks(model)):
        files[f'dispatch_{i}.cpp'] = emit_dispatch_chunk(model, i, lo, hi)
    for name, text in files.items():
        write_if_changed(os.path.join(gdir, name), text)
    return sorted(files)


def output_names(desc_dir):
    """The generated files, relative to OUT_DIR (for the build's OUTPUT list).
    A slots module may add its own through `slots.output_names(desc_dir)`."""
    fams = sorted(fn[:-5] for fn in os.listdir(desc_dir) if fn.endswith('.toml') and fn != 'kinds.toml')
    names = (['kinds.h', 'kinds.cpp', 'records_fwd.h', 'records.h', 'dispatch.cpp', 'fields.h', 'fields.cpp']
             + [f'records_{f}{suffix}' for f in fams for suffix in ('_defs.h', '.h', '.cpp')]
             + [f'dispatch_{i}.cpp' for i in range(DISPATCH_CHUNKS)] + samples.output_names())
    out = ['sql/ast/generated/' + n for n in names]
    slots = load_slots()
    if slots is not None and hasattr(slots, 'output_names'):
        out += list(slots.output_names(desc_dir))
    return out


def load_slots():
    here = os.path.dirname(os.path.abspath(__file__))
    if not os.path.exists(os.path.join(here, 'slots.py')):
        return None
    sys.path.insert(0, here)
    import slots
    return slots


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--list-outputs':
        print(';'.join(output_names(sys.argv[2])))
        return
    if len(sys.argv) != 3:
        fail('usage: astgen.py DESCRIPTION_DIR OUT_DIR')
    try:
        model = load(sys.argv[1])
        check_counts(model)
    except DescriptionError as e:
        fail(str(e))
    generate(model, sys.argv[2])
    slots = load_slots()
    if slots is not None:
        slots.generate(model, sys.argv[2])


if __name__ == '__main__':
    main()
