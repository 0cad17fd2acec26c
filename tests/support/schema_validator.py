#!/usr/bin/python3
"""Checks that each FILE holds exactly one JSON document valid against SCHEMA.

Usage: schema_validator.py SCHEMA FILE...

Stricter than a plain parse, as a consumer of the program's output may be:
the bytes must be UTF-8, no string may hold a lone surrogate, no object may
name a member twice, and NaN or Infinity are not numbers. Then the document
is validated with the draft 2020-12 rules the schema declares. Every finding
is printed, one a line, as FILE: /POINTER: MESSAGE; the status is 1 when
there is any, else 0.
"""

import json
import sys

import jsonschema


def unique_members(pairs):
    names = [name for name, _ in pairs]
    for name in names:
        if names.count(name) > 1:
            raise ValueError(f"member {name!r} appears {names.count(name)} times")
    return dict(pairs)


def refuse_constant(word):
    raise ValueError(f"{word} is not a JSON number")


def lone_surrogates(node, pointer=""):
    """Pointers to the strings (and member names) holding a lone surrogate."""
    found = []
    if isinstance(node, str):
        try:
            node.encode("utf-8")
        except UnicodeEncodeError:
            found.append(pointer)
    elif isinstance(node, list):
        for i, item in enumerate(node):
            found += lone_surrogates(item, f"{pointer}/{i}")
    elif isinstance(node, dict):
        for name, item in node.items():
            found += lone_surrogates(name, f"{pointer} (member name)")
            found += lone_surrogates(item, f"{pointer}/{name}")
    return found


def findings(validator, path):
    with open(path, "rb") as file:
        data = file.read()
    try:
        document = json.loads(data.decode("utf-8"), object_pairs_hook=unique_members,
                              parse_constant=refuse_constant)
    except (UnicodeDecodeError, ValueError) as error:
        return [f"not one JSON document: {error}"]
    result = [f"{pointer}: a lone surrogate" for pointer in lone_surrogates(document)]
    for error in sorted(validator.iter_errors(document), key=lambda e: list(map(str, e.path))):
        pointer = "".join(f"/{part}" for part in error.absolute_path)
        result.append(f"{pointer or '(document)'}: {error.message}")
    return result


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    status = 0
    for path in sys.argv[2:]:
        for finding in findings(validator, path):
            print(f"{path}: {finding}")
            status = 1
    sys.exit(status)


if __name__ == "__main__":
    main()
