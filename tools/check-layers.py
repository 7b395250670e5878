#!/usr/bin/env python3
"""Checks the layers table of ARCHITECTURE.md (its fenced ```layers block) against the code.

  check-layers.py [ROOT]     ROOT: the repository (the one this script is in by default)

Three checks, each breach printed as FILE:LINE: what it breaks:
- every #include in src/, tools/, tests/ and bench/, resolved as the compiler would find it
  (the including file's folder, then each folder a CMake file puts on the include path, src/
  among them), names a file of its own layer or of a layer its row allows;
- every target_link_libraries links only libraries of the layers its sources may use;
- no file but a system file asks which system it is built for (#if _WIN32, Q_OS_...).

A row is "layer: other layers", and "layer(File.h Other.h)" allows only those files of it.
A layer is a folder: src/NAME, window (src/Tamrin_control.*), tools, tests/NAME, bench.
"""

import os
import re
import sys

CODE_ENDINGS = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp")
SCANNED = ("src", "tools", "tests", "bench")
# The files built for one system only, which alone may ask which system they are on.
SYSTEM_FILE = re.compile(r"(^src/(posix|win32)/|^tests/windows/|_(posix|win)\.[^/]*$)")
SYSTEM_TEST = re.compile(
    r"^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef)\b.*"
    r"(_WIN32|_WIN64|__linux__|__unix__|__APPLE__|_MSC_VER|__MINGW|__CYGWIN__|Q_OS_)")
INCLUDE = re.compile(r'^\s*#\s*include\b\s*(?:([<"])([^>"]+)[>"])?')
CMAKE_COMMAND = re.compile(
    r"\b(add_library|add_executable|qt_add_executable|target_sources|target_link_libraries|"
    r"target_include_directories|set|include)\s*\(", re.IGNORECASE)
CMAKE_KEYWORDS = {
    "STATIC", "SHARED", "MODULE", "INTERFACE", "OBJECT", "IMPORTED", "ALIAS", "GLOBAL",
    "EXCLUDE_FROM_ALL", "WIN32", "MACOSX_BUNDLE", "MANUAL_FINALIZATION", "PUBLIC", "PRIVATE",
    "SYSTEM", "BEFORE", "AFTER", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES",
}


def layer_of(path):
    """The layer of a file by its path from the root, or None outside every layer. A file
    straight in src/ or tests/ other than the window's belongs to none that the table has."""
    parts = path.split("/")
    if parts[0] == "src" and len(parts) == 2 and parts[1].startswith("Tamrin_control."):
        return "window"
    if parts[0] in ("src", "tests") and len(parts) > 2:
        return parts[1] if parts[0] == "src" else "tests/" + parts[1]
    return parts[0] if parts[0] in SCANNED and len(parts) > 1 else None


def name_in_layer(path, layer):
    """A file's name within its layer's folder, as a row's (File.h ...) names it."""
    folder = {"window": "src", "tools": "tools", "bench": "bench"}.get(layer)
    if folder is None:
        folder = layer if layer.startswith("tests/") else "src/" + layer
    return path[len(folder) + 1:]


class Table:
    """The layers block: for each layer, the layers it may use, each with None (all of it)
    or the set of its files that it may use."""

    def __init__(self, map_path):
        self.map = map_path
        self.rows = {}
        self.lines = {}  # the row's line in the map
        self.problems = []
        with open(map_path, encoding="utf-8") as text:
            lines = text.read().split("\n")
        inside = False
        for number, line in enumerate(lines, 1):
            if line.strip() == "```layers":
                inside = True
            elif inside and line.strip() == "```":
                inside = False
            elif inside and line.strip():
                self.read_row(number, line)
        for layer, uses in self.rows.items():
            for other in uses:
                if other not in self.rows:
                    self.problems.append(
                        (self.lines[layer], f"{layer} uses '{other}', which has no row"))

    def read_row(self, number, line):
        layer, colon, rest = line.partition(":")
        layer = layer.strip()
        if not colon or not layer or layer in self.rows:
            self.problems.append((number, f"not one new layer's 'layer: layers' row: {line}"))
            return
        self.lines[layer] = number
        uses = {}
        rest = rest.replace("(nothing)", "")
        for name, files in re.findall(r"([\w/.-]+)(?:\(([^)]*)\))?", rest):
            uses[name] = set(files.split()) if files else None
        self.rows[layer] = uses

    def may_use(self, layer, other, name=None):
        """Whether a file of `layer` may use `other` (its file `name`, or any of it)."""
        if other == layer:
            return True
        uses = self.rows.get(layer, {})
        if other not in uses:
            return False
        return uses[other] is None or name is None or name in uses[other]

    def files_allowed(self, layer, other):
        return self.rows.get(layer, {}).get(other)


class Tree:
    """The repository's files, and what its CMake files say: targets and include folders."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.files = []
        for top in SCANNED:
            for folder, dirs, files in os.walk(os.path.join(self.root, top)):
                dirs[:] = sorted(d for d in dirs if not d.startswith("."))
                self.files += [self.relative(os.path.join(folder, f)) for f in sorted(files)]
        self.code = [path for path in self.files if path.endswith(CODE_ENDINGS)]
        self.variables = {}
        self.targets = {}  # name -> {"sources": [paths], "links": [(file, line, item)]}
        self.include_folders = ["src"]
        cmake_files = self.cmake_files()
        for cmake, base in cmake_files:  # the variables first: a file may use another's
            self.read_cmake(cmake, base, {"set"})
        for cmake, base in cmake_files:
            self.read_cmake(cmake, base, {"add_library", "add_executable", "qt_add_executable",
                                          "target_sources", "target_link_libraries",
                                          "target_include_directories"})

    def relative(self, path):
        return os.path.relpath(path, self.root).replace(os.sep, "/")

    def exists(self, path):
        return os.path.isfile(os.path.join(self.root, path))

    def resolve(self, path):
        """A path from the root, its links followed; None when it leaves the repository."""
        real = os.path.realpath(os.path.join(self.root, path))
        if real != self.root and not real.startswith(self.root + os.sep):
            return None
        return self.relative(real)

    def cmake_files(self):
        """Every CMake file that defines targets, with the folder its relative paths start
        from: its own, or for an include()d one the includer's."""
        found = ["CMakeLists.txt"] if self.exists("CMakeLists.txt") else []
        found += [path for path in self.files if path.endswith(("CMakeLists.txt", ".cmake"))]
        base = {path: os.path.dirname(path) for path in found}
        for path in found:
            if path.endswith("CMakeLists.txt"):
                for _, args in self.commands(path, {"include"}):
                    included = os.path.normpath(os.path.join(base[path], args[0][1]))
                    if included in base:
                        base[included] = base[path]
        return [(path, base[path]) for path in found]

    def commands(self, path, wanted):
        """The commands named in `wanted` of a CMake file: (name, [(line, argument)])."""
        with open(os.path.join(self.root, path), encoding="utf-8") as text:
            source = text.read()
        # Comments out, lines kept: a '#' outside quotes to the end of its line.
        source = re.sub(r'"[^"]*"|#[^\n]*', lambda m: m.group(0) if m.group(0)[0] == '"' else "",
                        source)
        for match in CMAKE_COMMAND.finditer(source):
            name = match.group(1).lower()
            if name not in wanted:
                continue
            depth, end = 1, match.end()
            while end < len(source) and depth:
                depth += {"(": 1, ")": -1}.get(source[end], 0)
                end += 1
            line = source.count("\n", 0, match.end()) + 1
            args = []
            for word in re.finditer(r'"[^"]*"|[^\s()]+', source[match.end():end - 1]):
                args.append((line + source.count("\n", match.end(), match.end() + word.start()),
                             word.group(0).strip('"')))
            yield name, args

    def expand(self, word, base):
        """A CMake word as the paths or names it may stand for."""
        here = os.path.join(self.root, base)
        for name, value in (("CMAKE_CURRENT_SOURCE_DIR", here), ("CMAKE_CURRENT_LIST_DIR", here),
                            ("PROJECT_SOURCE_DIR", self.root), ("CMAKE_SOURCE_DIR", self.root)):
            word = word.replace("${" + name + "}", value)
        whole = re.fullmatch(r"\$\{(\w+)\}", word)
        if whole:
            return [w for value in self.variables.get(whole.group(1), []) for w in value]
        inner = re.search(r"\$\{(\w+)\}", word)
        if inner:
            return [word.replace(inner.group(0), value[0])
                    for value in self.variables.get(inner.group(1), []) if len(value) == 1]
        return [] if "$<" in word else [word]

    def read_cmake(self, path, base, wanted):
        for name, args in self.commands(path, wanted):
            if not args:
                continue
            words = [w for _, w in args[1:] if w not in CMAKE_KEYWORDS]
            if name == "set":
                self.variables.setdefault(args[0][1], []).append(
                    [x for w in words for x in self.expand(w, base)])
            elif name == "target_include_directories":
                for word in words:
                    for folder in self.expand(word, base):
                        folder = self.resolve(os.path.join(self.root, base, folder))
                        if folder and folder not in self.include_folders:
                            self.include_folders.append(folder)
            elif name == "target_link_libraries":
                target = self.targets.setdefault(args[0][1], {"sources": [], "links": []})
                target["links"] += [(path, line, item) for line, word in args[1:]
                                    if word not in CMAKE_KEYWORDS
                                    for item in self.expand(word, base)]
            else:
                target = self.targets.setdefault(args[0][1], {"sources": [], "links": []})
                target["sources"] += [
                    self.relative(os.path.normpath(os.path.join(self.root, base, source)))
                    for word in words for source in self.expand(word, base)]

    def find_include(self, including, quoted, name):
        """The repository's file an #include names, as the compiler finds it, or None (the
        standard library, Qt, the system)."""
        folders = ([os.path.dirname(including)] if quoted else []) + self.include_folders
        for folder in folders:
            candidate = os.path.join(self.root, folder, name)
            if os.path.isfile(candidate):
                return self.resolve(candidate)
        return None


def check_includes(tree, table, path, lines, breach):
    own = layer_of(path)
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        if not match.group(1):
            breach(f"{path}:{number}: an include the check cannot follow (a macro?)")
            continue
        found = tree.find_include(path, match.group(1) == '"', match.group(2))
        other = layer_of(found) if found else None
        if other and not table.may_use(own, other, name_in_layer(found, other)):
            breach(f"{path}:{number}: {own} may not include {found}")


def check_system_tests(path, lines, breach):
    if SYSTEM_FILE.search(path):
        return
    for number, line in enumerate(lines, 1):
        if SYSTEM_TEST.match(line):
            breach(f"{path}:{number}: a system test outside the system files")


def check_links(tree, table, breach):
    """A target is in the layers of its sources (a test may build another folder's helper
    too), and may link what any of them may use."""
    layers = {name: sorted({layer_of(s) for s in target["sources"]} - {None})
              for name, target in tree.targets.items()}
    for name, target in sorted(tree.targets.items()):
        for cmake, line, item in target["links"]:
            if item not in tree.targets or not layers[item]:
                continue  # not one of ours: Qt, GoogleTest, a found library
            if not layers[name]:
                breach(f"{cmake}:{line}: {name} links {item} but has no source in a layer")
                continue
            for other in layers[item]:
                if not any(links_allowed(table, own, other, tree.targets[item]["sources"])
                           for own in layers[name]):
                    breach(f"{cmake}:{line}: {name} ({' '.join(layers[name])}) may not link"
                           f" {item} ({other})")


def links_allowed(table, own, other, sources):
    """A layer may link a library of a layer it may use; where it may use only some of its
    files, only a library that holds one of them."""
    if not table.may_use(own, other):
        return False
    files = table.files_allowed(own, other) if own != other else None
    return files is None or any(name_in_layer(s, other) in files for s in sources)


def main(arguments):
    root = arguments[1] if len(arguments) > 1 else os.path.join(os.path.dirname(__file__), "..")
    map_path = os.path.join(root, "ARCHITECTURE.md")
    table = Table(map_path)
    if not table.rows:
        print(f"check-layers: no layers table in {map_path}", file=sys.stderr)
        return 1
    tree = Tree(root)
    breaches = []
    breach = breaches.append
    for number, problem in table.problems:
        breach(f"ARCHITECTURE.md:{number}: {problem}")
    for path in tree.code:
        own = layer_of(path)
        if own is None:
            continue
        with open(os.path.join(tree.root, path), encoding="utf-8", errors="replace") as text:
            lines = text.read().split("\n")
        if own not in table.rows:
            breach(f"{path}: layer '{own}' is not in the table")
        else:
            check_includes(tree, table, path, lines, breach)
        check_system_tests(path, lines, breach)
    check_links(tree, table, breach)
    for line in breaches:
        print(line)
    if breaches:
        print(f"check-layers: {len(breaches)} finding(s) against the layers in ARCHITECTURE.md")
        return 1
    print("check-layers: every include and link keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
