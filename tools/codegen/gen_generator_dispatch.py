#!/usr/bin/env python3
"""Generates the central dispatch of the SQL generator.

Usage: gen_generator_dispatch.py NODES_DIR WRITERS_DIR OUT_DIR

NODES_DIR is the syntax tree description (sql/ast/nodes), read through
astgen's own loader. WRITERS_DIR (sql/generator/writers) holds the table of
writers, one TOML file per node family:

    [writers]
    Select = "generate_select"      # the kind, the writer's function name
    Abs = { single = "ABS" }        # a shared call form with its name
    Add = { operator = "+", code = 3 }

Shared forms (sql/generator/calls.h), each given the name written:
    single = NAME      NAME(this); a stored original name is ignored
    unary = NAME       NAME(this) under the stored original name if any
    call = NAME        NAME(this, expression)
    variadic = NAME    NAME(expressions...)
    aggregate = NAME   the aggregate call with its modifiers
    operator = TEXT, code = N   left TEXT right with precedence code N
`stored_name = true` (call, variadic) uses the record's original name when
present.

    [unsupported]                   # unsupported.toml only
    kinds = ["Join", ...]           # written as "unsupported expression"

A writer takes `(Generator&, const Record&)` for a kind holding a record or
an enumeration, `(Generator&)` for a kind without data and
`(Generator&, const Expression&)` for a kind holding one node. One function
may serve several kinds; when those hold different payload types it is an
overload per type. A kind in neither table has no writer yet: its arm fails
with the Generate error "no writer yet for KIND".

Outputs (under OUT_DIR/sql/generator/generated/):
    writers.h     the declaration of every writer named in the table
    dispatch_table.cpp  generate_expression: one switch arm per kind
    coverage.inc  the kinds with a writer (for the tests)

A kind named twice, an unknown kind or a malformed line stops the build.
"""
import os
import sys
import tomllib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'astgen'))
sys.path.insert(0, HERE)
import astgen  # noqa: E402
from codegen_util import write_if_changed  # noqa: E402


def fail(msg):
    sys.exit(f'gen_generator_dispatch: {msg}')


def load_table(writers_dir, kinds_by_name):
    writers = {}      # kind name -> function
    unsupported = set()
    where = {}
    for fn in sorted(os.listdir(writers_dir)):
        if not fn.endswith('.toml'):
            continue
        with open(os.path.join(writers_dir, fn), 'rb') as f:
            try:
                data = tomllib.load(f)
            except tomllib.TOMLDecodeError as e:
                fail(f'{fn}: {e}')
        unknown = set(data) - {'writers', 'unsupported'}
        if unknown:
            fail(f'{fn}: unknown tables {sorted(unknown)}')
        for kind, func in data.get('writers', {}).items():
            if kind not in kinds_by_name:
                fail(f'{fn}: unknown node kind {kind}')
            if isinstance(func, dict):
                func = form_call(fn, kind, func)
            elif not isinstance(func, str) or not func.isidentifier():
                fail(f'{fn}: {kind}: the writer must be a function name or a form')
            if kind in where:
                fail(f'{fn}: {kind} already has an arm in {where[kind]}')
            where[kind] = fn
            writers[kind] = func
        for kind in data.get('unsupported', {}).get('kinds', []):
            if kind not in kinds_by_name:
                fail(f'{fn}: unknown node kind {kind}')
            if kind in where:
                fail(f'{fn}: {kind} already has an arm in {where[kind]}')
            where[kind] = fn
            unsupported.add(kind)
    return writers, unsupported


FORMS = {
    'single': 'generate_single_argument_call(g, "{name}", node.this_)',
    'unary': 'generate_unary_func(g, "{name}", node)',
    'call': 'generate_named_function_call(g, {name_expr}, node.this_, node.expression)',
    'variadic': 'generate_variadic_function_call(g, {name_expr}, node.expressions)',
    'aggregate': 'generate_aggregate_function(g, "{name}", node)',
    'operator': 'generate_binary_operation(g, node, ExpressionKind::{kind}, "{name}", {code})',
}


def form_call(fn, kind, spec):
    """A form entry becomes an expression over `g` and `node` (marked with a
    leading '=' so that it is told apart from a function name)."""
    forms = [k for k in spec if k in FORMS]
    extra = set(spec) - set(FORMS) - {'code', 'stored_name'}
    if len(forms) != 1 or extra:
        fail(f'{fn}: {kind}: a form entry names exactly one of {sorted(FORMS)}')
    form = forms[0]
    name = spec[form]
    if not isinstance(name, str) or '"' in name or '\\' in name:
        fail(f'{fn}: {kind}: bad name {name!r}')
    if (form == 'operator') != ('code' in spec):
        fail(f'{fn}: {kind}: `code` goes with `operator` only')
    if spec.get('stored_name') and form not in ('call', 'variadic'):
        fail(f'{fn}: {kind}: `stored_name` goes with `call` and `variadic` only')
    name_expr = f'"{name}"'
    if spec.get('stored_name'):
        name_expr = f'stored_or(node.original_name, "{name}")'
    return '=' + FORMS[form].format(name=name, name_expr=name_expr, code=spec.get('code'), kind=kind)


def payload_expr(kind):
    if kind.payload_kind == 'empty':
        return None
    return f'*static_cast<const {kind.cpp_payload}*>(e.payload())'


def param_type(kind):
    if kind.payload_kind == 'empty':
        return None
    return f'const {kind.cpp_payload}&'


def main():
    if len(sys.argv) != 4:
        fail('usage: gen_generator_dispatch.py NODES_DIR WRITERS_DIR OUT_DIR')
    nodes_dir, writers_dir, out_root = sys.argv[1:]
    try:
        model = astgen.load(nodes_dir)
    except astgen.DescriptionError as e:
        fail(str(e))
    kinds_by_name = {k.name: k for k in model.kinds}
    writers, unsupported = load_table(writers_dir, kinds_by_name)

    # Declarations: one per (function, parameter type).
    decls = {}
    for kind in model.kinds:
        func = writers.get(kind.name)
        if func is None or func.startswith('='):
            continue
        p = param_type(kind)
        sig = f'GenStatus {func}(Generator& g)' if p is None else f'GenStatus {func}(Generator& g, {p} node)'
        decls.setdefault(sig, None)

    out_dir = os.path.join(out_root, 'sql', 'generator', 'generated')
    os.makedirs(out_dir, exist_ok=True)

    h = ['// Generated by tools/codegen/gen_generator_dispatch.py from sql/generator/writers/*.toml.',
         '// The writers of the central dispatch.',
         '#pragma once', '',
         '#include "sql/ast/generated/records_fwd.h"',
         '#include "sql/generator/generator.h"', '',
         'namespace varilex {', '']
    h += [s + ';' for s in sorted(decls)]
    h += ['', '}  // namespace varilex', '']
    write_if_changed(os.path.join(out_dir, 'writers.h'), '\n'.join(h))

    c = ['// Generated by tools/codegen/gen_generator_dispatch.py from sql/generator/writers/*.toml.',
         '#include "sql/generator/dispatch.h"', '',
         '#include "sql/ast/records.h"',
         '#include "sql/generator/calls.h"',
         '#include "sql/generator/generated/writers.h"', '',
         'namespace varilex {', '',
         'GenStatus generate_expression(Generator& g, const Expression& e) {',
         '  switch (e.kind()) {']
    pending = 0
    for kind in model.kinds:
        c.append(f'    case ExpressionKind::{kind.name}:')
        func = writers.get(kind.name)
        if func is not None and func.startswith('='):
            c.append(f'      {{ const auto& node = {payload_expr(kind)};')
            c.append(f'        return {func[1:]}; }}')
        elif func is not None:
            arg = payload_expr(kind)
            c.append(f'      return {func}(g);' if arg is None else f'      return {func}(g, {arg});')
        elif kind.name in unsupported:
            c.append('      return generate_unsupported_expression(g);')
        else:
            pending += 1
            c.append(f'      return no_writer_yet(g, ExpressionKind::{kind.name});')
    c += ['  }',
          '  return no_writer_yet(g, e.kind());',
          '}', '',
          f'// {len(writers)} kinds have a writer, {len(unsupported)} are unsupported, {pending} have no writer yet.',
          f'const std::size_t kKindsWithWriter = {len(writers)};',
          f'const std::size_t kKindsWithoutWriterYet = {pending};', '',
          '}  // namespace varilex', '']
    write_if_changed(os.path.join(out_dir, 'dispatch_table.cpp'), '\n'.join(c))

    inc = ['// Generated: the kinds that have a writer, one X(Kind) a line.']
    inc += [f'X({k.name})' for k in model.kinds if k.name in writers or k.name in unsupported]
    write_if_changed(os.path.join(out_dir, 'coverage.inc'), '\n'.join(inc) + '\n')


if __name__ == '__main__':
    main()
