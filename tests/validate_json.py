#!/usr/bin/env python3
"""Validates d88info JSON documents against the shipped schema: validate_json.py [--as-shipped] SCHEMA DOC...

Exits 0 when every document is valid, 1 with the errors on standard error otherwise. The schema
itself is checked against draft 2020-12 first, so that a mistake in it cannot pass everything.

The shipped schema lets a reader pass over members it does not know. The tests hold d88info to
more: every member it writes is declared, so by default each object of the schema that declares
its members is closed (additionalProperties false) in a copy; --as-shipped validates against the
schema as it is. A DOC that does not begin with a line holding "{" alone is JSON Lines: one
document a line.
"""
import copy
import json
import sys

import jsonschema


def closed(schema):
    """A copy of `schema` in which every object that declares its members allows no other."""
    schema = copy.deepcopy(schema)

    def close(node):
        if isinstance(node, dict):
            if "properties" in node:
                node["additionalProperties"] = False
            for value in node.values():
                close(value)
        elif isinstance(node, list):
            for value in node:
                close(value)

    close(schema)
    return schema


def documents(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if text.startswith("{\n"):
        return [("", json.loads(text))]
    return [(f":{number}", json.loads(line)) for number, line in enumerate(text.splitlines(), 1)]


def main(argv):
    args = argv[1:]
    as_shipped = args[:1] == ["--as-shipped"]
    if as_shipped:
        args = args[1:]
    if len(args) < 2:
        print(__doc__.splitlines()[0], file=sys.stderr)
        return 1
    with open(args[0], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema if as_shipped else closed(schema))
    failed = False
    for path in args[1:]:
        for where, document in documents(path):
            for error in sorted(validator.iter_errors(document), key=lambda e: list(e.path)):
                pointer = "".join("/" + str(part) for part in error.path)
                print(f"{path}{where}: {pointer or '/'}: {error.message}", file=sys.stderr)
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
