#!/usr/bin/env python3
"""Runs the examples of the documents and compares what they print.

    checked_blocks.py KIND PROGRAM DOCUMENT...

KIND is `fake` (PROGRAM is the program linked with the fake tool interface,
each block naming the catalog it runs with), `mpich` or `openmpi` (PROGRAM
is the program of that library's build). Each document's blocks of that
kind are run; a block that shows commands and their output but carries no
marker fails whatever KIND, so that no example escapes the check, and so
does a link to a file or heading that is not there. The
marker is described in doc/guide.md, "Examples the tests keep true".
"""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MARKER = re.compile(r"^<!-- checked: (fake|real) (\S+)((?: [a-z]+=\S+)*) -->$")
TIME = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")
VERSION = re.compile(r"\b\d+\.\d+(?:\.\d+)?(?:[a-z]\d*)?\b")
# No run may hang the test command: an example takes well under a second.
TIMEOUT = 60
# What srun says of a job that waits for the CPUs the step before it still
# holds: Slurm's own progress, not the example's.
SRUN_PROGRESS = re.compile(r"^srun: job \d+ (queued and waiting for resources|has been allocated resources)$")


class Block:
    def __init__(self, document, line, kind, target, options, lines):
        self.document, self.line = document, line
        self.kind, self.target, self.options = kind, target, options
        self.lines = lines

    def where(self):
        return f"{self.document}:{self.line}"

    def steps(self):
        """The block as (command, expected output lines) pairs."""
        steps = []
        for text in self.lines:
            if text.startswith("$ "):
                steps.append((text[2:], []))
            elif not steps:
                raise ValueError(f"{self.where()}: output before the first '$ ' line")
            else:
                steps[-1][1].append(text)
        return steps


def blocks(document):
    """Every fenced block with its marker, and the unmarked ones that show
    commands with output (returned with kind None)."""
    with open(document, encoding="utf-8") as stream:
        lines = stream.read().split("\n")
    found, i = [], 0
    while i < len(lines):
        fence = re.match(r"`{3,}", lines[i])
        if not fence:
            i += 1
            continue
        # A block closes at a fence at least as long as its own, so that a
        # block may show another (the guide's example of a marker).
        closing = re.compile("`{%d,}\\s*$" % len(fence.group(0)))
        start = i
        end = start + 1
        while end < len(lines) and not closing.match(lines[end]):
            end += 1
        body = lines[start + 1:end]
        marker = MARKER.match(lines[start - 1]) if start > 0 else None
        if marker:
            options = dict(word.split("=", 1) for word in marker.group(3).split())
            found.append(Block(document, start + 1, marker.group(1), marker.group(2), options, body))
        elif lines[start - 1].startswith("<!-- checked"):
            raise ValueError(f"{document}:{start}: malformed marker: {lines[start - 1]}")
        elif body and body[0].startswith("<!-- checked"):
            pass  # a block that shows the marker itself, as the guide does
        elif any(t.startswith("$ ") for t in body) and any(not t.startswith("$ ") for t in body):
            found.append(Block(document, start + 1, None, None, {}, body))
        i = end + 1
    return found


def anchors(document):
    """The anchors of a document's headings, as GitHub makes them."""
    with open(document, encoding="utf-8") as stream:
        text = re.sub(r"^(`{3,}).*?^\1", "", stream.read(), flags=re.M | re.S)
    return {re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
            for heading in re.findall(r"^#+ (.*)$", text, flags=re.M)}


def broken_links(document):
    """Links to another file of the tree, or to a heading, that lead nowhere."""
    with open(document, encoding="utf-8") as stream:
        text = stream.read()
    failures = []
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        path = os.path.normpath(os.path.join(os.path.dirname(document), path)) if path else document
        if not os.path.exists(path):
            failures.append(f"{document}: the link ({target}) names no file")
        elif anchor and path.endswith(".md") and anchor not in anchors(path):
            failures.append(f"{document}: the link ({target}) names no heading of {path}")
    return failures


def mask(text, block, actual, home):
    """The text with what the block calls volatile made equal on both sides."""
    if actual:
        host = block.options.get("host")
        if host:
            text = re.sub(rf"\b{re.escape(socket.gethostname())}\b", host, text)
        if "home" in block.options:
            text = text.replace(home, block.options["home"])
    masks = block.options.get("mask", "").split(",")
    if "time" in masks:
        text = TIME.sub("TIME", text)
    if "version" in masks:
        text = VERSION.sub("VERSION", text)
    return text


def matches(expected, actual):
    """Whether the actual lines are the expected ones, a line `...` standing
    for any number of lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[n:]) for n in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and matches(expected[1:], actual[1:])


def environment(kind, program, block, scratch):
    bin_dir = os.path.join(scratch, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    link = os.path.join(bin_dir, "nevi_info")
    if not os.path.lexists(link):
        os.symlink(program, link)
    home = os.path.join(scratch, "home")
    os.makedirs(home, exist_ok=True)
    env = {"PATH": f"{bin_dir}:/usr/local/bin:/usr/bin:/bin", "HOME": home, "LC_ALL": "C",
           "TMPDIR": scratch}
    if kind == "fake":
        env["NEVI_FAKE_CATALOG"] = os.path.join(HERE, block.target + ".catalog")
    if block.options.get("slurm") == "yes":
        # The cluster the tests started (scripts/slurm_cluster.sh), which
        # CTest names; a block that needs one fails without it.
        conf = os.environ.get("SLURM_CONF")
        if not conf or not os.path.isfile(conf):
            raise ValueError("the block runs under Slurm, and SLURM_CONF names no cluster")
        env["SLURM_CONF"] = conf
    if kind == "openmpi" and os.geteuid() == 0:
        # The launcher refuses root otherwise; these name no setting of the library.
        env.update(OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1")
    return env, home


def run_block(kind, program, block):
    scratch = tempfile.mkdtemp(prefix="nevi_docs_")
    failures = []
    try:
        env, home = environment(kind, program, block, scratch)
        work = os.path.join(scratch, "work")
        os.makedirs(work)
        for command, expected in block.steps():
            done = subprocess.run(["bash", "-c", command], cwd=work, env=env, timeout=TIMEOUT,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            # What a terminal shows of a run that writes both: its output, then
            # its diagnostics (the program's output is written at its end).
            shown = (done.stdout + done.stderr).decode("utf-8", "replace")
            actual = mask(shown, block, True, home).split("\n")
            if actual[-1] == "":
                actual.pop()
            if "slurm" in block.options:
                actual = [line for line in actual if not SRUN_PROGRESS.match(line)]
            want = [mask(line, block, False, home) for line in expected]
            if not matches(want, actual):
                failures.append(f"{block.where()}: `{command}` printed\n"
                                + "\n".join("    " + line for line in actual)
                                + "\n  instead of\n" + "\n".join("    " + line for line in want))
                break
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return failures


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("fake", "mpich", "openmpi"):
        sys.exit(__doc__)
    kind, program, documents = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3:]
    failures, ran = [], 0
    for document in documents:
        failures += broken_links(document)
        try:
            found = blocks(document)
        except ValueError as error:
            failures.append(str(error))
            continue
        for block in found:
            if block.kind is None:
                failures.append(f"{block.where()}: a block that shows commands and output carries"
                                " no '<!-- checked: ... -->' marker")
                continue
            if block.kind == "real" and block.target not in ("mpich", "openmpi"):
                failures.append(f"{block.where()}: no such library: {block.target}")
                continue
            if block.kind == "fake" and not os.path.isfile(os.path.join(HERE, block.target + ".catalog")):
                failures.append(f"{block.where()}: no catalog tests/docs/{block.target}.catalog")
                continue
            if (block.kind == "fake") != (kind == "fake") or (kind != "fake" and block.target != kind):
                continue
            if block.options.get("slurm") == "yes" and shutil.which("srun") is None:
                print(f"SKIP: {block.where()}: Slurm is not installed (Debian packages slurm-wlm and munge)")
                continue
            try:
                failures += run_block(kind, program, block)
            except (ValueError, subprocess.TimeoutExpired) as error:
                failures.append(f"{block.where()}: {error}")
            ran += 1
    for failure in failures:
        print("FAIL: " + failure)
    print(f"{ran} {kind} blocks run, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
