"""Compares the type stub beside vantrel._native with the running module.

Used by tests/test_module.py and, as a script, by the check of the installed
wheel (tests/test_wheel.py), which runs it outside the checkout:
`python stub_check.py` prints each mismatch and exits 1 when there is one.
"""
import ast
import inspect
import pathlib
import sys


def stub_path(native):
    return pathlib.Path(native.__file__).with_name("_native.pyi")


# Bases of the classes that exist for type checkers only.
TYPE_ONLY_BASES = {"TypedDict", "Protocol"}


def type_only_names(tree):
    """The TypedDicts and Protocols of the stub: shapes of requests and answers
    that the module itself does not define."""
    names = set()
    for node in tree.body:
        if isinstance(node, ast.ClassDef) and {ast.unparse(b) for b in node.bases} & TYPE_ONLY_BASES:
            names.add(node.name)
        elif (isinstance(node, ast.Assign) and isinstance(node.value, ast.Call)
              and ast.unparse(node.value.func) == "TypedDict"):
            names.update(t.id for t in node.targets if isinstance(t, ast.Name))
    return names


def _stub_names(tree):
    """Public top-level names of the stub the module must have: name -> (kind,
    parameters), with parameters as [(name, default text or None)] for
    functions."""
    type_only = type_only_names(tree)
    names = {}
    for node in tree.body:
        if getattr(node, "name", None) in type_only:
            continue
        if isinstance(node, ast.FunctionDef):
            args = node.args
            defaults = [None] * (len(args.args) - len(args.defaults)) + [ast.unparse(d) for d in args.defaults]
            params = [(a.arg, d) for a, d in zip(args.args, defaults)]
            if args.posonlyargs or args.kwonlyargs or args.vararg or args.kwarg:
                params.append(("<other parameter kinds>", None))
            names[node.name] = ("function", params)
        elif isinstance(node, ast.ClassDef):
            names[node.name] = ("class", None)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name) and node.target.id not in type_only:
            ann = ast.unparse(node.annotation)
            if not ann.startswith("TypeAlias"):
                names[node.target.id] = ("value", None)
    return {k: v for k, v in names.items() if not k.startswith("_")}


def _stub_all(tree):
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(isinstance(t, ast.Name) and t.id == "__all__" for t in node.targets):
            return [ast.literal_eval(e) for e in node.value.elts]
    return None


def _module_parameters(fn):
    out = []
    for p in inspect.signature(fn).parameters.values():
        if p.kind is not inspect.Parameter.POSITIONAL_OR_KEYWORD:
            out.append(("<other parameter kinds>", None))
            continue
        out.append((p.name, None if p.default is inspect.Parameter.empty else repr(p.default)))
    return out


def problems(native):
    """Every difference between the stub and the module, as texts."""
    path = stub_path(native)
    if not path.is_file():
        return [f"no stub at {path}"]
    tree = ast.parse(path.read_text(encoding="utf-8"))
    found = []
    stub_all = _stub_all(tree)
    if stub_all != list(native.__all__):
        found.append(f"__all__ of the stub {stub_all} differs from the module's {list(native.__all__)}")
    names = _stub_names(tree)
    if set(names) != set(native.__all__):
        found.append(f"the stub declares {sorted(set(names) - set(native.__all__))} beyond the module and "
                     f"misses {sorted(set(native.__all__) - set(names))}")
    for name, (kind, params) in names.items():
        obj = getattr(native, name, None)
        if obj is None:
            continue
        if kind == "function":
            if not inspect.isbuiltin(obj):
                found.append(f"{name}: a function in the stub, {type(obj).__name__} in the module")
            elif params != _module_parameters(obj):
                found.append(f"{name}: stub parameters {params}, module parameters {_module_parameters(obj)}")
        elif kind == "class" and not isinstance(obj, type):
            found.append(f"{name}: a class in the stub, {type(obj).__name__} in the module")
    leaked = sorted(n for n in type_only_names(tree) if hasattr(native, n))
    if leaked:
        found.append(f"the stub's type-only names {leaked} are attributes of the module")
    if not path.with_name("py.typed").is_file():
        found.append("no py.typed marker beside the stub")
    return found


def main():
    import vantrel._native as native

    found = problems(native)
    for p in found:
        print(p)
    print(f"stub of {native.__file__}: {len(found)} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
