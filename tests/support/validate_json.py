# SPDX-License-Identifier: MIT
"""validate_json.py SCHEMA FILE...: each file against the JSON Schema, with
Debian's python3-jsonschema. Status 0 when all are valid, 1 with the reasons
when one is not, 77 when jsonschema is missing."""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed")
    sys.exit(77)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    failed = False
    for path in sys.argv[2:]:
        # Strictly UTF-8, and strictly JSON: no NaN, no duplicate keys.
        with open(path, "rb") as f:
            text = f.read().decode("utf-8")

        def no_duplicates(pairs):
            keys = [k for k, _ in pairs]
            if len(keys) != len(set(keys)):
                raise ValueError("a key twice")
            return dict(pairs)

        def no_constant(name):
            raise ValueError("not JSON: " + name)

        try:
            document = json.loads(text, object_pairs_hook=no_duplicates, parse_constant=no_constant)
        except ValueError as error:
            print("%s: %s" % (path, error))
            failed = True
            continue
        for error in validator.iter_errors(document):
            print("%s: %s at %s" % (path, error.message, "/".join(str(p) for p in error.absolute_path)))
            failed = True
    sys.exit(1 if failed else 0)


main()
