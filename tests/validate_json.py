#!/usr/bin/env python3
"""Validates d88info JSON documents against the shipped schema: validate_json.py SCHEMA DOC...

Exits 0 when every document is valid, 1 with the errors on standard error otherwise. The schema
itself is checked against draft 2020-12 first, so that a mistake in it cannot pass everything.
"""
import json
import sys

import jsonschema


def main(argv):
    if len(argv) < 3:
        print(__doc__.splitlines()[0], file=sys.stderr)
        return 1
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for path in argv[2:]:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
        for error in sorted(validator.iter_errors(document), key=lambda e: list(e.path)):
            pointer = "".join("/" + str(part) for part in error.path)
            print(f"{path}: {pointer or '/'}: {error.message}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
