#!/usr/bin/env python3
"""The docs against the tree: every velmctl example runs and prints what it shows,
and every link into the tree leads to a file that exists.

  docs_check.py links SOURCE
  docs_check.py exports SOURCE              (docs/exports.md against exports/VELM_WMI.def)
  docs_check.py examples SOURCE RUNNER...   (RUNNER: how to start velmctl, e.g.
                                             build/wine-run build/bin/velmctl_stepped.exe)

The docs are README.md, CONTRIBUTING.md and every docs/**/*.md, found at each
run, so a new file is checked without anyone listing it. CONTRIBUTING.md says
how an example is written ("Examples in the docs").
"""
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(\s*)(```+|~~~+)\s*([^\s`]*)")
EXIT_LINE = re.compile(r"^\[exit status (\d+)\]$")
ASSIGNMENT = re.compile(r"^[A-Z][A-Z0-9_]*=")
# A velmctl command on the simulated board, wherever it stands in a block.
SIMULATED_COMMAND = re.compile(r"^\s*(\$ )?([A-Z][A-Z0-9_]*=\S* )*velmctl\b.*--simulate")
LINK = re.compile(r"\]\(([^)\s]+)\)")
COMMAND_SECONDS = 120


def DocsFiles(source):
    files = [source / "README.md", source / "CONTRIBUTING.md"]
    files += sorted((source / "docs").rglob("*.md"))
    return [f for f in files if f.is_file()]


def Blocks(path):
    """(line number of its first line, info word, lines) of each fenced block."""
    lines = path.read_text(encoding="utf-8").splitlines()
    blocks, i = [], 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        i += 1
        if not opening:
            continue
        indent, fence, info = opening.groups()
        first, body = i + 1, []
        closing = re.compile(r"^\s*" + re.escape(fence[0]) + "{" + str(len(fence)) + r",}\s*$")
        while i < len(lines) and not closing.match(lines[i]):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i].lstrip())
            i += 1
        blocks.append((first, info, body))
        i += 1
    return blocks


def Examples(body):
    """The block's commands, each with the output lines shown under it."""
    examples = []
    for number, line in enumerate(body):
        if line.startswith("$ "):
            examples.append({"line": number, "command": line[2:], "shown": []})
        elif examples:
            examples[-1]["shown"].append(line)
    return examples


def ShownPattern(shown):
    """The regular expression of an example's output: "..." in a line stands
    for any text, a line of only "..." for any number of lines.  Blanks at
    the ends of lines are not compared (editors drop them)."""
    while shown and not shown[-1].strip():
        shown = shown[:-1]
    parts = []
    for line in shown:
        if line.strip() == "...":
            parts.append(r"(?:[^\n]*\n)*?")
        else:
            parts.append(".*?".join(re.escape(piece) for piece in line.rstrip().split("...")) + r"\n")
    return re.compile("".join(parts))


def Command(text):
    """Environment, arguments and output file of one example's command."""
    words = shlex.split(text, comments=True)
    environment = {}
    while words and ASSIGNMENT.match(words[0]):
        name, value = words.pop(0).split("=", 1)
        environment[name] = value
    if not words or words[0] != "velmctl":
        raise ValueError("an example runs velmctl: NAME=VALUE... velmctl ARGS [> FILE]")
    output_file = None
    if len(words) >= 3 and words[-2] == ">":
        output_file = words[-1]
        words = words[:-2]
    if any(word in (">", ">>", "<", "|", "&&", ";") for word in words):
        raise ValueError("an example is one velmctl command, at most with > FILE")
    return environment, words[1:], output_file


def RunExample(runner, folder, example):
    environment, arguments, output_file = Command(example["command"])
    shown = list(example["shown"])
    while shown and not shown[-1].strip():
        shown.pop()
    status = 0
    if shown and EXIT_LINE.match(shown[-1]):
        status = int(EXIT_LINE.match(shown[-1]).group(1))
        shown.pop()
    env = {k: v for k, v in os.environ.items() if not k.startswith("VELMSIM_")}
    env.update(environment)
    try:
        run = subprocess.run(runner + arguments, cwd=folder, env=env, capture_output=True,
                             timeout=COMMAND_SECONDS)
    except subprocess.TimeoutExpired:
        return f"did not end within {COMMAND_SECONDS} s (a monitor needs --count)"
    out = run.stdout.decode("utf-8", "replace").replace("\r", "")
    err = run.stderr.decode("utf-8", "replace").replace("\r", "")
    if output_file:
        (folder / output_file).write_text(out, encoding="utf-8")
        out = ""
    printed = "".join(line.rstrip() + "\n" for line in (out + err).rstrip().splitlines())
    problems = []
    if run.returncode != status:
        problems.append(f"exit status {run.returncode}, shown {status}")
    if not ShownPattern(shown).fullmatch(printed):
        problems.append("it printed:\n" + Indented(printed) + "\nshown:\n" + Indented("\n".join(shown)))
    return "; ".join(problems)


def Indented(text):
    return "\n".join("    " + line for line in text.rstrip("\n").split("\n"))


def CheckExamples(source, runner):
    failures, count = [], 0
    for path in DocsFiles(source):
        name = path.relative_to(source)
        for start, info, body in Blocks(path):
            if info != "console":
                for number, line in enumerate(body):
                    if SIMULATED_COMMAND.match(line):
                        failures.append(f"{name}:{start + number}: a velmctl example that is not run: "
                                        "write it as \"$ velmctl ...\" in a ```console block, with its output")
                continue
            folder = pathlib.Path(tempfile.mkdtemp(prefix="docs_example_"))
            try:
                # The block's folder looks like a kit's: the board profiles in sim/boards/.
                shutil.copytree(source / "sim" / "boards", folder / "sim" / "boards")
                for example in Examples(body):
                    count += 1
                    try:
                        problem = RunExample(runner, folder, example)
                    except ValueError as error:
                        problem = str(error)
                    if problem:
                        failures.append(f"{name}:{start + example['line']}: $ {example['command']}\n  {problem}")
            finally:
                shutil.rmtree(folder, ignore_errors=True)
    return failures, count


def CheckLinks(source):
    failures = []
    for path in DocsFiles(source):
        # Links are prose's: a block's text is left alone, its fences included.
        in_blocks = set()
        for first, _, body in Blocks(path):
            in_blocks.update(range(first - 1, first + len(body) + 1))
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if number in in_blocks:
                continue
            for target in LINK.findall(line):
                if re.match(r"^[a-z]+:", target) or target.startswith("#"):
                    continue
                if not (path.parent / target.split("#", 1)[0]).exists():
                    failures.append(f"{path.relative_to(source)}:{number}: links {target}, which does not exist")
    return failures


def CheckExports(source):
    """The table of docs/exports.md names every export of the .def, each at
    its ordinal with its byte count, and nothing else."""
    row = re.compile(r"^\| (\d+) \| `(\w+)` \| (\d+) \|", re.M)
    entry = re.compile(r"^\s+(\w+)@(\d+)\s+@(\d+)", re.M)
    documented = {(int(o), n, int(b)) for o, n, b in row.findall((source / "docs" / "exports.md").read_text())}
    exported = {(int(o), n, int(b)) for n, b, o in entry.findall((source / "exports" / "VELM_WMI.def").read_text())}
    failures = [f"docs/exports.md: no row for ordinal {o}, {n} ({b} bytes)" for o, n, b in sorted(exported - documented)]
    failures += [f"docs/exports.md: ordinal {o}, {n} ({b} bytes) is no export" for o, n, b in sorted(documented - exported)]
    return failures


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("links", "exports", "examples"):
        sys.exit(__doc__)
    source = pathlib.Path(sys.argv[2]).resolve()
    if sys.argv[1] == "links":
        failures, summary = CheckLinks(source), "links"
    elif sys.argv[1] == "exports":
        failures, summary = CheckExports(source), "the table of exports"
    else:
        failures, count = CheckExamples(source, sys.argv[3:])
        summary = f"{count} examples"
    for failure in failures:
        print(failure)
    print(f"docs: {summary}, {len(failures)} wrong")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
