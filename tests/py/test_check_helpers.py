"""scripts/check-helpers over a scratch tree: each kind of copy of a helper that lives once,
planted in a file of the compile road, fails the check and is named by file and line; the
same text inside a comment does not."""

import shutil
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check-helpers"
# The helpers' homes, copied so that the scratch tree is one the check passes.
HOMES = [
    "src/core/schema/qualified_name.hpp",
    "src/core/schema/link_column.hpp",
    "src/core/ir/compiler/stmt/select_syntax.hpp",
    "src/core/ir/compiler/stmt/select_syntax.cpp",
    "src/core/parse/token.hpp",
    "src/common/text/ascii.hpp",
]
PLANTED = "src/core/ir/compiler/read/planted.cpp"

COPIES = {
    "qualified join by +": 'std::string name = module + "::" + type;',
    "qualified join by +=": 'out += "::";',
    "qualified join by append": 'out.append("::");',
    "qualified join by format": 'return fmt::format("{}::{}", module, name);',
    "qualified split by find": 'const auto at = text.find("::");',
    "qualified split by rfind": 'const auto at = text.rfind("::");',
    "qualified split by contains": 'if (text.contains("::")) return true;',
    "vector hits marker": 'if (tag.starts_with("__vs__")) return hits;',
    "text search hits marker": 'if (tag.starts_with("__fts__")) return hits;',
    "junction marker": 'if (type.ends_with("::__jt__")) return std::nullopt;',
    "link column by +": 'const std::string column = link + "_id";',
    "link column by format": 'const std::string column = fmt::format("{}_id", link);',
    "one-step name under a copy's name": (
        "const std::string* single_name(const parse::Expr& e) {\n"
        "    return nullptr;\n"
        "}"
    ),
    "syntax helper under its own name": (
        "const parse::Stmt* sub_stmt(const parse::Expr& e) {\n"
        "    return nullptr;\n"
        "}"
    ),
    "sub_stmt under another name": (
        "const parse::Stmt* sub_statement(const parse::Expr& e) {\n"
        "    return nullptr;\n"
        "}"
    ),
    "one-step name's body under another name": (
        "const std::string* name_of(const parse::Path& p) {\n"
        "    if (p.partial || p.steps.size() != 1) return nullptr;\n"
        "    const auto* n = std::get_if<parse::PathStep::Name>(&p.steps[0].node);\n"
        "    return n ? &n->name : nullptr;\n"
        "}"
    ),
    "sub_stmt's body under another name": (
        "const parse::Stmt* inner_statement(const parse::Expr& e) {\n"
        "    const auto* sub = e.get_if<parse::Expr::SubQuery>();\n"
        "    return sub ? sub->stmt.get() : nullptr;\n"
        "}"
    ),
    "statement keywords": (
        "bool opens_statement(TokenKind k) noexcept {\n"
        "    return k == TokenKind::Select;\n"
        "}"
    ),
    "SQL scanned by hand for quotes": (
        "std::size_t past_quotes(std::string_view sql, std::size_t i) {\n"
        "    for (; i < sql.size(); ++i) {\n"
        "        if (sql[i] == '\\'' || sql[i] == '\"') return i;\n"
        "    }\n"
        "    return i;\n"
        "}"
    ),
    "SQL scanned by hand for dollar quotes": (
        "std::size_t past_quotes(std::string_view sql, std::size_t i) {\n"
        "    while (i < sql.size()) {\n"
        "        switch (sql[i++]) {\n"
        "            case '$': return i;\n"
        "            case '\\'': i = sql.find('\\'', i); break;\n"
        "        }\n"
        "    }\n"
        "    return i;\n"
        "}"
    ),
    "decimal digit": "constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }",
    "trim": "std::string_view trim(const std::string& s) { return s; }",
}


def scratch(tmp_path, planted=None):
    for home in HOMES:
        (tmp_path / home).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(ROOT / home, tmp_path / home)
    target = tmp_path / PLANTED
    target.parent.mkdir(parents=True, exist_ok=True)
    body = "// A file of the compile road.\n#include <string>\n\nnamespace zorva::compiler {\n\n"
    if planted is not None:
        body += planted + "\n"
    target.write_text(body + "\n}  // namespace zorva::compiler\n")
    return tmp_path


def check(root):
    return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True, timeout=60)


def test_a_tree_without_copies_passes(tmp_path):
    got = check(scratch(tmp_path))
    assert got.returncode == 0, got.stderr


@pytest.mark.parametrize("copy", COPIES.values(), ids=COPIES.keys())
def test_a_planted_copy_fails(tmp_path, copy):
    got = check(scratch(tmp_path, copy))
    assert got.returncode != 0
    # Named at a line of the copy (the 6th of the file is its first).
    lines = range(6, 6 + copy.count("\n") + 1)
    assert any(f"{PLANTED}:{n}:" in got.stderr for n in lines), got.stderr


@pytest.mark.parametrize("copy", COPIES.values(), ids=COPIES.keys())
def test_a_copy_inside_a_comment_passes(tmp_path, copy):
    lines = copy.split("\n")
    block = "/* Once written as:\n" + copy + "\n   and no more. */\nint after_block;"
    inline = "\n".join("// " + line for line in lines)
    inside_code_line = "int x = 0; /* " + lines[0] + " */ int y = 0;" if len(lines) == 1 else ""
    for commented in (block, inline, inside_code_line):
        got = check(scratch(tmp_path, commented))
        assert got.returncode == 0, commented + "\n" + got.stderr
